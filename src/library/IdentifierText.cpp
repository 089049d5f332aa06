#include "library/IdentifierText.hpp"

#include <cstdint>

namespace quillaby::IdentifierText {

namespace {

// The escaped bytes land on the last 128 code points of Unicode, which are
// private use (and two noncharacters), so real names almost never meet them.
constexpr char32_t kEscapeBase = 0x10FF00;

// Length of the well-formed UTF-8 sequence at s[i], or 0 when there is none.
std::size_t sequenceLength(std::string_view s, std::size_t i, char32_t& cp) {
    const auto b = [&](std::size_t k) { return static_cast<std::uint8_t>(s[i + k]); };
    const std::uint8_t b0 = b(0);
    if (b0 < 0x80) {
        cp = b0;
        return 1;
    }
    std::size_t n = 0;
    char32_t lo = 0;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        n = 2, cp = b0 & 0x1F, lo = 0x80;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        n = 3, cp = b0 & 0x0F, lo = 0x800;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        n = 4, cp = b0 & 0x07, lo = 0x10000;
    } else {
        return 0;
    }
    if (i + n > s.size()) {
        return 0;
    }
    for (std::size_t k = 1; k < n; ++k) {
        if ((b(k) & 0xC0) != 0x80) {
            return 0;
        }
        cp = (cp << 6) | (b(k) & 0x3F);
    }
    if (cp < lo || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        return 0;
    }
    return n;
}

void append(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

bool isEscapeCodePoint(char32_t cp) {
    return cp >= kEscapeBase + 0x80 && cp <= 0x10FFFF;
}

} // namespace

std::string escape(std::string_view raw) {
    std::string out;
    out.reserve(raw.size());
    for (std::size_t i = 0; i < raw.size();) {
        char32_t cp = 0;
        const std::size_t n = sequenceLength(raw, i, cp);
        if (n > 0 && !isEscapeCodePoint(cp)) {
            out.append(raw.substr(i, n));
            i += n;
            continue;
        }
        const std::size_t count = n > 0 ? n : 1;
        for (std::size_t k = 0; k < count; ++k) {
            append(out, kEscapeBase + static_cast<std::uint8_t>(raw[i + k]));
        }
        i += count;
    }
    return out;
}

std::string unescape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        char32_t cp = 0;
        const std::size_t n = sequenceLength(text, i, cp);
        if (n > 0 && isEscapeCodePoint(cp)) {
            out += static_cast<char>(cp - kEscapeBase);
        } else {
            // Text that is not UTF-8 cannot come from escape(); keep its bytes.
            out.append(text.substr(i, n > 0 ? n : 1));
        }
        i += n > 0 ? n : 1;
    }
    return out;
}

} // namespace quillaby::IdentifierText
