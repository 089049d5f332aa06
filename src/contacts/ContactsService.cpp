#include "contacts/ContactsService.hpp"

#include "contacts/ContactLabels.hpp"
#include "contacts/ContactMatcher.hpp"
#include "contacts/ContactMerger.hpp"
#include "contacts/VCardCodec.hpp"
#include "contacts/VCardMapping.hpp"

#include <algorithm>
#include <unordered_set>

namespace quillaby::ContactsService {

namespace {

Access mapAuthorization(AddressBookAccess::Authorization a) {
    switch (a) {
    case AddressBookAccess::Authorization::notDetermined:
        return Access::notDetermined;
    case AddressBookAccess::Authorization::denied:
        return Access::denied;
    case AddressBookAccess::Authorization::authorized:
        return Access::granted;
    }
    return Access::granted; // a state added later counts as granted
}

std::vector<ContactRecord::Labeled> labeled(const VCard& card, VCardMapping::List field) {
    std::vector<ContactRecord::Labeled> out;
    for (auto i : VCardMapping::items(card, field)) {
        out.push_back({labelText(ContactLabels::stored(card, card.properties[i])),
                       VCardMapping::value(card, i)});
    }
    return out;
}

using VCardMapping::List;
using VCardMapping::Single;
using VCardMapping::Text;

// The merge order of the writer: name texts, birthdays, the other texts,
// the picture, then the list fields.
constexpr Text kFirstTexts[] = {Text::givenName, Text::middleName,   Text::familyName,
                                Text::nickname,  Text::organization, Text::department,
                                Text::jobTitle};
constexpr Text kLaterTexts[] = {Text::namePrefix,
                                Text::nameSuffix,
                                Text::previousFamilyName,
                                Text::phoneticGivenName,
                                Text::phoneticMiddleName,
                                Text::phoneticFamilyName,
                                Text::phoneticOrganizationName};
constexpr List kAddMissingLists[] = {List::dates, List::socialProfiles, List::instantMessages,
                                     List::relations};
constexpr List kKeyedLists[] = {List::phones, List::emails, List::postalAddresses, List::urls};

// Appends each of the other's values of `field` whose key the target lacks.
void copyList(VCard& target, const VCard& other, List field,
              std::unordered_set<std::string>& keys) {
    for (auto i : VCardMapping::items(other, field)) {
        if (keys.insert(VCardMapping::key(other, field, i)).second) {
            VCardMapping::append(target, other, i);
        }
    }
}

std::unordered_set<std::string> keysOf(const VCard& card, List field) {
    std::unordered_set<std::string> keys;
    for (auto i : VCardMapping::items(card, field)) {
        keys.insert(VCardMapping::key(card, field, i));
    }
    return keys;
}

} // namespace

Access currentAccess(const AddressBookAccess& access) {
    return mapAuthorization(access.authorization());
}

void requestAccess(AddressBookAccess& access, std::function<void(Access)> done) {
    access.request([&access, done = std::move(done)](Status status, bool allowed) {
        if (!status.ok() || !allowed) {
            done(Access::denied);
            return;
        }
        done(mapAuthorization(access.authorization()));
    });
}

Status fetchAll(ContactStore& store, std::vector<ContactRecord>& out) {
    out.clear();
    std::vector<ContactStore::Contact> contacts;
    auto status = store.readAll(contacts);
    if (!status.ok()) {
        return status;
    }
    out.reserve(contacts.size());
    for (const auto& c : contacts) {
        out.push_back(record(c));
    }
    return status;
}

ContactRecord record(const ContactStore::Contact& contact) {
    const auto& card = contact.card;
    ContactRecord r;
    r.id = contact.id;
    r.givenName = VCardMapping::text(card, Text::givenName);
    r.familyName = VCardMapping::text(card, Text::familyName);
    r.organization = VCardMapping::text(card, Text::organization);
    auto fn = card.find("FN");
    if (r.givenName.empty() && r.familyName.empty() && fn != std::string::npos) {
        // 4.0 lets a card carry only its formatted name (and some writers
        // leave N empty); an organisation's card repeats the organisation
        // there and stays without a person name.
        auto formatted = VCardCodec::text(card.properties[fn]);
        if (formatted != r.organization) {
            r.givenName = formatted;
        }
    }
    r.phones = labeled(card, List::phones);
    r.emails = labeled(card, List::emails);
    return r;
}

std::string labelText(std::string_view storedLabel) {
    return ContactLabels::displayText(storedLabel);
}

std::string addressKey(const PostalAddress& a) {
    // Apple keeps the PO box and extended address in the street; so do we.
    std::string street = a.poBox + " " + a.extended + " " + a.street;
    return ContactMatcher::normName(street) + "|" + ContactMatcher::normName(a.city) + "|" +
           ContactMatcher::normName(a.postalCode) + "|" + ContactMatcher::normName(a.country);
}

Status merge(ContactStore& store, const std::vector<ContactRecord>& members) {
    auto plan = ContactMerger::plan(members);
    if (!plan) {
        return Status::okStatus();
    }
    std::string keptID;
    for (const auto& m : members) {
        if (std::find(plan->removeIDs.begin(), plan->removeIDs.end(), m.id) ==
            plan->removeIDs.end()) {
            keptID = m.id;
            break;
        }
    }
    std::vector<std::string> ids{keptID};
    ids.insert(ids.end(), plan->removeIDs.begin(), plan->removeIDs.end());
    std::vector<ContactStore::Contact> read;
    auto status = store.read(ids, read);
    if (!status.ok()) {
        return status;
    }
    auto kept = std::find_if(read.begin(), read.end(),
                             [&](const ContactStore::Contact& c) { return c.id == keptID; });
    if (keptID.empty() || kept == read.end()) {
        return MergeError::status();
    }
    ContactStore::Contact target = *kept;
    std::vector<const ContactStore::Contact*> others;
    for (const auto& c : read) {
        if (c.id != keptID) {
            others.push_back(&c);
        }
    }

    std::unordered_set<std::string> keyed[std::size(kKeyedLists)];
    for (std::size_t k = 0; k < std::size(kKeyedLists); ++k) {
        keyed[k] = keysOf(target.card, kKeyedLists[k]);
    }
    for (const auto* other : others) {
        const auto& from = other->card;
        auto& to = target.card;
        auto fillTexts = [&](const auto& fields) {
            for (auto field : fields) {
                if (VCardMapping::text(to, field).empty()) {
                    auto v = VCardMapping::text(from, field);
                    if (!v.empty()) {
                        VCardMapping::setText(to, field, v);
                    }
                }
            }
        };
        fillTexts(kFirstTexts);
        for (auto field : {Single::birthday, Single::nonGregorianBirthday}) {
            if (VCardMapping::single(to, field) == std::string::npos) {
                VCardMapping::addSingle(to, from, field);
            }
        }
        fillTexts(kLaterTexts);
        if (VCardMapping::single(to, Single::picture) == std::string::npos) {
            VCardMapping::addSingle(to, from, Single::picture);
        }
        for (auto field : kAddMissingLists) {
            auto keys = keysOf(to, field);
            copyList(to, from, field, keys);
        }
        for (std::size_t k = 0; k < std::size(kKeyedLists); ++k) {
            copyList(to, from, kKeyedLists[k], keyed[k]);
        }
    }
    std::vector<std::string> removals;
    for (const auto* other : others) {
        removals.push_back(other->id);
    }
    return store.save(target, removals);
}

} // namespace quillaby::ContactsService
