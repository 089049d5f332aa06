// VCardMapping: where each contact field the merge writer knows lives in a
// vCard, and how to read, key and copy it. The table (fields in the order
// the writer merges them):
//
//   field                        vCard
//   given / middle / family name N parts 2 / 3 / 1
//   name prefix / suffix         N parts 4 / 5
//   nickname                     NICKNAME
//   organisation / department    ORG parts 1 / 2
//   job title                    TITLE
//   birthday                     BDAY (no CALSCALE, or CALSCALE=gregorian)
//   non-Gregorian birthday       X-ALTBDAY (Apple), BDAY with another CALSCALE (4.0)
//   previous family name         X-MAIDENNAME
//   phonetic given / middle /    X-PHONETIC-FIRST-NAME / X-PHONETIC-MIDDLE-NAME /
//     family / organisation      X-PHONETIC-LAST-NAME / X-PHONETIC-ORG
//   picture                      PHOTO with inline data (base64 or a data: URI)
//   dates                        ANNIVERSARY, X-ANNIVERSARY, X-EVOLUTION-ANNIVERSARY
//                                (label "_$!<Anniversary>!$_"), X-ABDATE (Apple's
//                                dated items, labelled by X-ABLabel)
//   social profiles              X-SOCIALPROFILE (Apple), SOCIALPROFILE
//   instant messaging            IMPP; X-AIM, X-ICQ, X-JABBER, X-MSN, X-YAHOO,
//                                X-SKYPE, X-SKYPE-USERNAME, X-GADUGADU,
//                                X-GROUPWISE, X-QQ, X-GOOGLE-TALK
//   relations                    RELATED, X-ABRELATEDNAMES (Apple, labelled by
//                                X-ABLabel), X-EVOLUTION-SPOUSE / -MANAGER /
//                                -ASSISTANT, X-SPOUSE, X-MANAGER, X-ASSISTANT
//   phone numbers                TEL ("tel:" of a 4.0 URI value dropped)
//   e-mail addresses             EMAIL
//   postal addresses             ADR
//   web addresses                URL
//
// A list value is one property plus the X-AB… properties of its group (its
// X-ABLabel); copying it gives the copies a fresh group of the target.
// Besides the table, the writer keeps CATEGORIES (a union), appends notes
// and carries every other property the kept card lacks (see
// ContactsService::merge). Pure functions, safe from any thread.
#pragma once

#include "contacts/vcard/VCard.hpp"

#include <cstddef>
#include <string>
#include <vector>

namespace quillaby::VCardMapping {

enum class Text {
    givenName,
    middleName,
    familyName,
    nickname,
    organization,
    department,
    jobTitle,
    namePrefix,
    nameSuffix,
    previousFamilyName,
    phoneticGivenName,
    phoneticMiddleName,
    phoneticFamilyName,
    phoneticOrganizationName,
};

enum class Single { birthday, nonGregorianBirthday, picture };

enum class List {
    dates,
    socialProfiles,
    instantMessages,
    relations,
    phones,
    emails,
    postalAddresses,
    urls,
};

// The text of a field; empty when the card lacks it.
std::string text(const VCard& card, Text field);
// Sets a field, changing only its part of its property (adding the property
// when the card has none).
void setText(VCard& card, Text field, const std::string& value);

// Index of the property holding a single field, or npos.
std::size_t single(const VCard& card, Single field);
// Adds the source's property of a single field to the target, converted to
// the target's version.
void addSingle(VCard& target, const VCard& source, Single field);

// The indexes of the properties holding a list field, in card order.
std::vector<std::size_t> items(const VCard& card, List field);
// The duplicate key of one list value (see the merge writer's key table).
std::string key(const VCard& card, List field, std::size_t index);
// The value as shown: the number or address as typed.
std::string value(const VCard& card, std::size_t index);
// Appends a copy of the source's list value (and its group's X-AB…
// properties, in a fresh group) to the target. With `nextGroup` (start it at
// freshGroupNumber(target)), groups are numbered from it without rescanning
// the growing target, which keeps merging a large group linear.
void append(VCard& target, const VCard& source, std::size_t index,
            std::size_t* nextGroup = nullptr);
// The N of the first "itemN" group not in use (one past the largest).
std::size_t freshGroupNumber(const VCard& card);

// True for a property that a field of the table above holds, or that
// belongs to a list value's group (its X-ABLabel…).
bool isMapped(const VCard::Property& property);

// True for a property that a list field of the table above holds.
bool isListValue(const VCard::Property& property);
// True for an X-AB… property that describes another property of its group
// (its X-ABLabel), which is copied with it.
bool isCompanion(const VCard& card, const VCard::Property& property);
// Whether the group and name are ones a vCard may carry (letters, digits
// and hyphens); other readers reject a card with any other.
bool hasValidName(const VCard::Property& property);
// What tells two values of one property apart: the decoded bytes of an
// inline binary value, else the text lower-cased with white space runs made
// one space.
std::string valueKey(const VCard::Property& property);

// The categories of every CATEGORIES property, unescaped, in card order.
std::vector<std::string> categories(const VCard& card);
// Adds categories to the card's first CATEGORIES property (one is made
// when there is none); the other properties stay as they are.
void addCategories(VCard& card, const std::vector<std::string>& values);

} // namespace quillaby::VCardMapping
