// ContactLabels: the labels of labelled values as stored in a vCard and as
// shown to the user. A stored label is the X-ABLabel of the property's group
// when it has one (Apple's "_$!<Mobile>!$_" forms or a custom text), else its
// TYPE values that name a kind ("cell", "home,fax"…) lower-cased and joined
// with commas; words that only qualify a value (pref, voice, internet…) are
// left out. Pure functions, safe from any thread.
#pragma once

#include "contacts/vcard/VCard.hpp"

#include <string>
#include <string_view>

namespace quillaby::ContactLabels {

// The stored label of one property of `card`; empty when it has none.
std::string stored(const VCard& card, const VCard::Property& property);

// The text shown for a stored label: "mobile", "home", "work", "main",
// "home fax", "work fax", "fax", "other fax", "pager", "other", "iPhone",
// "homepage"…; Apple's "_$!<Name>!$_" forms by their name; a custom label as
// it is; empty for an empty label.
std::string displayText(std::string_view storedLabel);

} // namespace quillaby::ContactLabels
