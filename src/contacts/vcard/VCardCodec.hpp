// VCardCodec: reads .vcf bytes into VCardDocuments and writes them back.
// Reading is tolerant: any bytes give a document (cards that never end are
// closed at the end of the input, lines it cannot parse are kept as they
// are), and writing an unchanged document gives the input bytes again.
// Changed and new properties are written in the card's own version, folded
// at 75 octets without splitting a UTF-8 sequence. Pure functions, safe from
// any thread.
#pragma once

#include "contacts/vcard/VCard.hpp"
#include "contacts/vcard/VCardDocument.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace quillaby::VCardCodec {

// Longest line written, in octets, line ending excluded.
inline constexpr std::size_t kFoldWidth = 75;

VCardDocument parse(std::string_view bytes);

std::string write(const VCard& card);
std::string write(const VCardDocument& document);
// One property as the lines it is written as: its original bytes when it has
// them, else serialised and folded with `lineEnding`.
std::string writeProperty(const VCard::Property& property, std::string_view version,
                          std::string_view lineEnding);

// The value as UTF-8 text with its vCard escapes still in place: quoted-
// printable decoded, the CHARSET converted.
std::string valueText(const VCard::Property& property);
// The value unescaped (a whole text value).
std::string text(const VCard::Property& property);
// The value split at unescaped semicolons, each piece unescaped (N, ADR, ORG).
std::vector<std::string> components(const VCard::Property& property);
// The bytes of an inline binary value: base64 (ENCODING=b / BASE64) or a
// "data:" URI with base64 payload; empty for anything else.
std::string binary(const VCard::Property& property);

// Sets the value from escaped UTF-8 text, in a form the card's version can
// carry (2.1 gets CHARSET=UTF-8 for non-ASCII text and quoted-printable for
// line breaks and long values). Clears `original`.
void setValue(VCard::Property& property, std::string_view escapedUtf8, std::string_view version);
// Sets structured components (unescaped texts) joined with semicolons.
void setComponents(VCard::Property& property, const std::vector<std::string>& parts,
                   std::string_view version);

// A copy of a property from a card of version `from`, re-encoded for a card
// of version `to`. The copy has no original bytes and no group.
VCard::Property convert(const VCard::Property& property, std::string_view from,
                        std::string_view to);

} // namespace quillaby::VCardCodec
