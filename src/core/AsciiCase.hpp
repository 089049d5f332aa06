// AsciiCase: lower-casing of the ASCII letters A-Z alone, for file
// extensions, vCard names and parameters and other words that are ASCII by
// definition. Unlike std::tolower it never asks the locale (a cost on every
// byte, and rules that differ in some languages) and leaves every other byte
// as it is, so UTF-8 text passes unharmed. Pure; header-only.
#pragma once

#include <string>
#include <string_view>

namespace quillaby {

constexpr char asciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

inline std::string asciiLower(std::string_view s) {
    std::string out(s);
    for (char& c : out) {
        c = asciiLower(c);
    }
    return out;
}

} // namespace quillaby
