// ContactMatcher: decides which contacts are one person saved more than once.
// Names, phone numbers and e-mail addresses become comparison keys; contacts
// that share any key are joined, transitively. Pure functions of their
// arguments, safe from any thread; the address book is never touched.
#pragma once

#include "contacts/matching/ContactGroup.hpp"
#include "contacts/ContactRecord.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace quillaby::ContactMatcher {

inline constexpr std::string_view kSameName = "Same name";
inline constexpr std::string_view kSamePhone = "Same phone number";
inline constexpr std::string_view kSameEmail = "Same e-mail";

// Folds case, accents and width, splits into words of letters and numbers,
// sorts them and joins them with one space: "Mendes, Clára" → "clara mendes".
// Bytes that are not valid UTF-8 separate words. May return the empty text.
std::string normName(std::string_view text);

// The person name key (given and family name in any order), else for a
// contact with no name parts at all "org:" + its organisation; each needs at
// least two user-perceived characters. No key otherwise.
std::optional<std::string> nameKey(const ContactRecord& contact);

// The last ten ASCII digits of a number; no key below seven digits, so short
// service numbers never match.
std::optional<std::string> normPhone(std::string_view number);

// The country calling code a number states explicitly ("+31 …", "0031 …"),
// read with libphonenumber; 0 when it states none. Two numbers with the same
// phone key but different explicit codes are different numbers: they never
// match, while a number without a code matches either.
int countryCode(std::string_view number);

// The phone numbers a contact already holds, so that a merge adds each
// other number once: a number is already there when one with its phone key
// is and their explicit country codes do not differ; a number without a key
// when the same text is.
class PhoneSet {
public:
    // Adds the number; false when it was already there.
    bool insert(std::string_view number);

private:
    std::unordered_map<std::string, std::vector<int>> codes_; // phone key → codes (0: none)
    std::unordered_set<std::string> texts_;
};

// The address trimmed of white space and line breaks and lower-cased; a key
// only when it holds "@" and at least three characters. Shared by the matcher,
// the merge planner and the merge writer.
std::optional<std::string> emailKey(std::string_view address);

// Number of user-perceived characters (extended grapheme clusters) of UTF-8
// text; an invalid byte counts as one.
std::size_t characterCount(std::string_view text);

// Why the members belong together: "Same name", "Same phone number",
// "Same e-mail", in this order, each when two different members share a key
// of that kind.
std::vector<std::string> reasons(const std::vector<ContactRecord>& members);

// Every set of two or more contacts sharing a key (transitively). Groups come
// in the order of their first member in the input, members in input order.
// A record repeating an earlier record's id is left out of the groups.
std::vector<ContactGroup> groups(const std::vector<ContactRecord>& contacts);

} // namespace quillaby::ContactMatcher
