// JsonText: writes any byte string (a Linux file name may hold any byte but
// "/" and NUL) as a JSON string literal that can be turned back into exactly
// those bytes, while staying valid Unicode text that every JSON parser reads.
// Valid UTF-8 is written as it is (quote, backslash and control characters
// escaped). Each byte that is not part of valid UTF-8 is written as the
// escape \u0000 followed by the byte as two lowercase hexadecimal digits:
// byte 0xFF becomes \u0000ff. A path never holds NUL, so the marker cannot be
// confused with a character of the name. To get the bytes back, encode the
// parsed string as UTF-8 and replace every NUL + two hex digits by that byte
// (Python: re.sub(rb"\x00([0-9a-f]{2})", lambda m: bytes([int(m[1], 16)]),
// s.encode())). The lone-surrogate form of PEP 383 was not chosen because
// strict parsers (nlohmann-json among them) reject the whole document.
// Pure; thread-safe.
#pragma once

#include <string>
#include <string_view>

namespace quillaby::JsonText {

// The quoted JSON string literal of bytes.
std::string quoted(std::string_view bytes);

// The length of the valid UTF-8 sequence at the start of text (1 to 4), or 0
// when it does not start with one (overlong forms, surrogates and code points
// above U+10FFFF are invalid).
std::size_t utf8Length(std::string_view text);

} // namespace quillaby::JsonText
