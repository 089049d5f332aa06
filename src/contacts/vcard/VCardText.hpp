// VCardText: the byte-level codings a vCard value can carry: UTF-8 checks,
// charset conversion, quoted-printable, base64 and the backslash escapes of
// text values. Pure functions, safe from any thread; none of them throws or
// reads past its input, whatever the bytes.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillaby::VCardText {

bool isValidUtf8(std::string_view bytes);

// The text with every byte that is not part of a valid UTF-8 sequence
// replaced by U+FFFD.
std::string sanitizeUtf8(std::string_view bytes);

// Bytes in a named charset as UTF-8: every charset iconv knows (Shift_JIS,
// Windows-1251, GB2312, Big5, EUC-KR, ISO-2022-JP, KOI8-R…, read as the
// superset phones and Windows actually write). With an empty charset, text
// that is not valid UTF-8 is taken as Windows-1252 (the common legacy case).
// nullopt when the charset is unknown or the bytes are not text in it.
std::optional<std::string> decode(std::string_view bytes, std::string_view charset);
// Whether a charset names UTF-8 or its subset US-ASCII.
bool isUtf8Charset(std::string_view charset);

// decode(), or for bytes it cannot decode their valid UTF-8 sequences with
// U+FFFD for the rest: only the shown text marks the loss, the stored bytes
// are left alone.
std::string toUtf8(std::string_view bytes, std::string_view charset);

// "=XX" triplets decoded; a lone or malformed "=" is kept as it is, except a
// last one, a soft break that ended the value.
std::string decodeQuotedPrintable(std::string_view text);
// Every byte outside printable ASCII, "=", and (when `allSpace`) space and
// tab as "=XX".
std::string encodeQuotedPrintable(std::string_view bytes, bool allSpace = false);

// Decodes base64, ignoring white space and stopping at the first "=" or
// byte outside the alphabet.
std::string decodeBase64(std::string_view text);
std::string encodeBase64(std::string_view bytes);

// Text value escapes: "\n" and "\N" give a line break, "\\" "\," "\;" "\:"
// the character; any other backslash stays.
std::string unescape(std::string_view text);
// Backslash, comma, semicolon and line breaks escaped (line breaks as "\n").
// 2.1 escapes only semicolons and backslashes; the caller encodes breaks.
std::string escape(std::string_view text, bool v21 = false);

// Splits at every `sep` that is not escaped by a backslash; the pieces keep
// their escapes.
std::vector<std::string> split(std::string_view text, char sep);

} // namespace quillaby::VCardText
