// IdentifierText: a reversible way to carry asset identifiers, which on Linux
// are file paths and so any byte sequence, in JSON text, which must be UTF-8.
//
// A valid UTF-8 identifier is written as it is, with one exception: every
// byte that is not part of a well-formed UTF-8 sequence, and every byte of an
// encoded code point in U+10FF80…U+10FFFF, is written as the code point
// U+10FF00 + byte (so byte 0xE9 becomes U+10FFE9). Reading maps each code
// point in U+10FF80…U+10FFFF back to its single byte. unescape(escape(s)) == s
// for every byte string s. Pure; safe from any thread.
#pragma once

#include <string>
#include <string_view>

namespace quillaby::IdentifierText {

// Valid UTF-8 for any input.
std::string escape(std::string_view raw);
// The original bytes of an escaped text.
std::string unescape(std::string_view text);

} // namespace quillaby::IdentifierText
