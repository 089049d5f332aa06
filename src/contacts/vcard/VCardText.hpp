// VCardText: the byte-level codings a vCard value can carry: UTF-8 checks,
// charset conversion, quoted-printable, base64 and the backslash escapes of
// text values. Pure functions, safe from any thread; none of them throws or
// reads past its input, whatever the bytes.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quillaby::VCardText {

bool isValidUtf8(std::string_view bytes);

// The text with every byte that is not part of a valid UTF-8 sequence
// replaced by U+FFFD.
std::string sanitizeUtf8(std::string_view bytes);

// Bytes in a named charset as UTF-8. UTF-8 and US-ASCII are checked,
// ISO-8859-1 and Windows-1252 are converted; with an empty charset, text that
// is not valid UTF-8 is taken as Windows-1252 (the common legacy case).
// Other charsets keep valid UTF-8 sequences and mark the rest with U+FFFD:
// the stored bytes are left alone, only the decoded text shows the loss.
std::string toUtf8(std::string_view bytes, std::string_view charset);

// "=XX" triplets decoded; a lone or malformed "=" is kept as it is.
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
