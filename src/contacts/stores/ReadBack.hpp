// ReadBack: the check a file store makes before a merged book takes the old
// one's place: the new text, read back from the disk with our own reader,
// must hold exactly the cards the store meant to write. Pure functions, safe
// from any thread.
#pragma once

#include "contacts/vcard/VCard.hpp"
#include "core/Status.hpp"

#include <string>

namespace quillaby::ReadBack {

// Whether `read` carries every value of `written`: the same properties in
// the same order, each with the same group, name (any case), types and
// decoded value.
bool sameValues(const VCard& written, const VCard& read);

// The failure of a book whose new text did not read back as written
// (`what` says how); the store then changes nothing.
Status mismatch(const std::string& book, const std::string& what);

} // namespace quillaby::ReadBack
