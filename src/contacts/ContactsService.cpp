#include "contacts/ContactsService.hpp"

#include "contacts/ContactLabels.hpp"
#include "contacts/matching/ContactMatcher.hpp"
#include "contacts/merge/ContactMerger.hpp"
#include "contacts/vcard/VCardCodec.hpp"
#include "contacts/vcard/VCardMapping.hpp"
#include "contacts/vcard/VCardRecords.hpp"

#include <algorithm>
#include <span>
#include <unordered_map>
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
void copyList(VCard& target, const VCard& other, List field, std::unordered_set<std::string>& keys,
              std::size_t& nextGroup) {
    for (auto i : VCardMapping::items(other, field)) {
        if (keys.insert(VCardMapping::key(other, field, i)).second) {
            VCardMapping::append(target, other, i, &nextGroup);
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

std::string upper(std::string_view name) {
    std::string out(name);
    for (char& c : out) {
        c = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    }
    return out;
}

// X- properties that say what the card itself is, never taken from another.
bool isIdentity(std::string_view upperName) {
    return upperName == "X-ABUID" || upperName == "X-ABSHOWAS";
}

std::string dateDigits(std::string_view value) {
    std::string out;
    for (char c : value) {
        if (c >= '0' && c <= '9') {
            out += c;
        }
    }
    return out;
}

// What the kept card already holds of the fields the merge copies, kept up
// to date as values are added, so that each other card is read once and the
// growing kept card is never scanned again: merging one large group stays
// linear in its size.
struct Target {
    VCard& card;
    bool texts[static_cast<int>(Text::phoneticOrganizationName) + 1] = {};
    bool singles[3] = {};
    std::unordered_set<std::string> listKeys[8];
    ContactMatcher::PhoneSet phones;
    std::size_t nextGroup;
    std::unordered_set<std::string> categories; // normalised
    std::vector<std::string> newCategories;     // written once, by finish()
    std::unordered_set<std::string> xNames;     // upper-cased, ungrouped
    std::unordered_set<std::string> orgs;       // normalised organisation names
    int orgCount = 0;
    std::unordered_set<std::string> birthdays; // digits of the date
    int birthdayCount = 0;

    explicit Target(VCard& c) : card(c), nextGroup(VCardMapping::freshGroupNumber(c)) {
        for (int t = 0; t < static_cast<int>(std::size(texts)); ++t) {
            texts[t] = !VCardMapping::text(card, static_cast<Text>(t)).empty();
        }
        for (auto field : {Single::birthday, Single::nonGregorianBirthday, Single::picture}) {
            singles[static_cast<int>(field)] =
                VCardMapping::single(card, field) != std::string::npos;
        }
        for (int l = 0; l < 8; ++l) {
            listKeys[l] = keysOf(card, static_cast<List>(l));
        }
        for (auto i : VCardMapping::items(card, List::phones)) {
            phones.insert(VCardMapping::value(card, i));
        }
        for (const auto& c : VCardMapping::categories(card)) {
            categories.insert(ContactMatcher::normName(c));
        }
        for (const auto& p : card.properties) {
            noteExtra(p);
        }
    }

    void noteExtra(const VCard::Property& p) {
        const auto name = upper(p.name);
        if (p.group.empty() && name.starts_with("X-")) {
            xNames.insert(name);
        }
        if (name == "ORG") {
            ++orgCount;
            auto parts = VCardCodec::components(p);
            orgs.insert(ContactMatcher::normName(parts.empty() ? "" : parts.front()));
        }
        if (name == "BDAY") {
            ++birthdayCount;
            birthdays.insert(dateDigits(VCardCodec::text(p)));
        }
    }

    void fillTexts(const VCard& from, std::span<const Text> fields) {
        for (auto field : fields) {
            auto& filled = texts[static_cast<int>(field)];
            if (!filled) {
                auto v = VCardMapping::text(from, field);
                if (!v.empty()) {
                    VCardMapping::setText(card, field, v);
                    filled = true;
                    if (field == Text::organization || field == Text::department) {
                        orgCount = std::max(orgCount, 1); // ORG made when missing
                    }
                    if (field == Text::organization) {
                        orgs.insert(ContactMatcher::normName(v));
                    }
                }
            }
        }
    }

    void fillSingle(const VCard& from, Single field) {
        auto& has = singles[static_cast<int>(field)];
        if (!has && VCardMapping::single(from, field) != std::string::npos) {
            VCardMapping::addSingle(card, from, field);
            noteExtra(card.properties.back());
            has = true;
        }
    }

    void addList(const VCard& from, List field) {
        if (field != List::phones) {
            copyList(card, from, field, listKeys[static_cast<int>(field)], nextGroup);
            return;
        }
        // Numbers of other countries with the same last digits are new.
        for (auto i : VCardMapping::items(from, field)) {
            if (phones.insert(VCardMapping::value(from, i))) {
                VCardMapping::append(card, from, i, &nextGroup);
            }
        }
    }

    void finish() { VCardMapping::addCategories(card, newCategories); }

    void add(const VCard& from, const VCard::Property& p) {
        card.properties.push_back(VCardCodec::convert(p, from.version, card.version));
        noteExtra(card.properties.back());
    }

    // Beyond the fields of the table: the other card's categories join the
    // kept card's; an X- property the kept card lacks is copied; an
    // organisation or birthday that differs from the kept card's becomes its
    // second one while it has no second one yet (readers show the first).
    void keepExtras(const VCard& from) {
        for (auto& c : VCardMapping::categories(from)) {
            if (categories.insert(ContactMatcher::normName(c)).second) {
                newCategories.push_back(std::move(c));
            }
        }
        for (const auto& p : from.properties) {
            const auto name = upper(p.name);
            if (p.group.empty() && name.starts_with("X-") && !isIdentity(name) &&
                !xNames.contains(name) && !VCardMapping::isMapped(p)) {
                add(from, p);
            }
        }
        if (const auto i = from.find("ORG"); i != std::string::npos && orgCount == 1) {
            auto parts = VCardCodec::components(from.properties[i]);
            auto org = ContactMatcher::normName(parts.empty() ? "" : parts.front());
            if (!org.empty() && !orgs.contains(org)) {
                add(from, from.properties[i]);
            }
        }
        if (const auto i = VCardMapping::single(from, Single::birthday);
            i != std::string::npos && birthdayCount == 1) {
            auto date = dateDigits(VCardCodec::text(from.properties[i]));
            if (!date.empty() && !birthdays.contains(date)) {
                add(from, from.properties[i]);
            }
        }
    }
};

// A card that says it stands for an organisation: KIND:org (4.0) or the
// X-ABShowAs:COMPANY that common phone and desktop address books write.
bool saysOrganisation(const VCard& card) {
    for (const auto& p : card.properties) {
        if (VCard::sameName(p.name, "KIND") || VCard::sameName(p.name, "X-ABSHOWAS")) {
            const auto v = VCardCodec::text(p);
            if (VCard::sameName(v, "org") || VCard::sameName(v, "organization") ||
                VCard::sameName(v, "company")) {
                return true;
            }
        }
    }
    return false;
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
    auto status = store.readRecords(out);
    if (!status.ok()) {
        out.clear();
    }
    return status;
}

ContactRecord record(const ContactStore::Contact& contact) {
    return record(contact.id, contact.card);
}

ContactRecord record(std::string id, const VCard& card) {
    VCardRecords::Fields f;
    f.organization = VCardMapping::text(card, Text::organization);
    f.phones = labeled(card, List::phones);
    f.emails = labeled(card, List::emails);
    f.organisationCard = saysOrganisation(card);
    if (!f.organisationCard) {
        f.givenName = VCardMapping::text(card, Text::givenName);
        f.familyName = VCardMapping::text(card, Text::familyName);
        if (const auto fn = card.find("FN"); fn != std::string::npos) {
            f.formattedName = VCardCodec::text(card.properties[fn]);
        }
    }
    return VCardRecords::record(std::move(id), std::move(f));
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

namespace {

// The kept card with what it lacks from the others, in the writer's order.
VCard mergedCard(const VCard& kept, const std::vector<const ContactStore::Contact*>& others) {
    VCard card = kept;
    Target to(card);
    for (const auto* other : others) {
        const auto& from = other->card;
        to.fillTexts(from, kFirstTexts);
        to.fillSingle(from, Single::birthday);
        to.fillSingle(from, Single::nonGregorianBirthday);
        to.fillTexts(from, kLaterTexts);
        to.fillSingle(from, Single::picture);
        for (auto field : kAddMissingLists) {
            to.addList(from, field);
        }
        for (auto field : kKeyedLists) {
            to.addList(from, field);
        }
        to.keepExtras(from);
    }
    to.finish();
    return card;
}

} // namespace

MergeOutcome mergeGroups(ContactStore& store,
                         const std::vector<std::vector<ContactRecord>>& groups) {
    MergeOutcome outcome;
    const auto fail = [&](int groupCount, const Status& why) {
        outcome.failed += groupCount;
        if (outcome.status.ok()) {
            outcome.status = why;
        }
    };
    // The plans, and every contact they name read in one go.
    struct Planned {
        std::string keptID;
        std::vector<std::string> removeIDs;
    };
    std::vector<Planned> planned;
    std::vector<std::string> ids;
    for (const auto& members : groups) {
        auto plan = ContactMerger::plan(members);
        if (!plan) {
            continue;
        }
        const std::unordered_set<std::string> removed(plan->removeIDs.begin(),
                                                      plan->removeIDs.end());
        std::string keptID;
        for (const auto& m : members) {
            if (!removed.contains(m.id)) {
                keptID = m.id;
                break;
            }
        }
        ids.push_back(keptID);
        ids.insert(ids.end(), plan->removeIDs.begin(), plan->removeIDs.end());
        planned.push_back({std::move(keptID), std::move(plan->removeIDs)});
    }
    if (planned.empty()) {
        return outcome;
    }
    std::vector<ContactStore::Contact> read;
    auto status = store.read(ids, read);
    if (!status.ok()) {
        fail(static_cast<int>(planned.size()), status);
        return outcome;
    }
    std::unordered_map<std::string, const ContactStore::Contact*> byID;
    for (const auto& c : read) {
        byID.emplace(c.id, &c);
    }

    std::vector<ContactStore::Change> changes;
    std::unordered_set<std::string> taken; // named by a group before
    int removing = 0;
    for (const auto& p : planned) {
        const auto kept = byID.find(p.keptID);
        const bool overlaps = std::any_of(p.removeIDs.begin(), p.removeIDs.end(),
                                          [&](const auto& id) { return taken.contains(id); });
        if (p.keptID.empty() || kept == byID.end() || taken.contains(p.keptID) || overlaps) {
            fail(1, MergeError::status());
            continue;
        }
        taken.insert(p.keptID);
        taken.insert(p.removeIDs.begin(), p.removeIDs.end());
        std::vector<const ContactStore::Contact*> others;
        std::vector<std::string> removals;
        for (const auto& id : p.removeIDs) {
            if (const auto other = byID.find(id); other != byID.end() && id != p.keptID) {
                others.push_back(other->second);
                removals.push_back(id);
            }
        }
        changes.push_back(
            {{p.keptID, mergedCard(kept->second->card, others)}, std::move(removals)});
        removing += static_cast<int>(p.removeIDs.size());
    }
    if (changes.empty()) {
        return outcome;
    }
    status = store.save(changes);
    if (!status.ok()) {
        fail(static_cast<int>(changes.size()), status);
        return outcome;
    }
    outcome.removed = removing;
    return outcome;
}

Status merge(ContactStore& store, const std::vector<ContactRecord>& members) {
    return mergeGroups(store, {members}).status;
}

} // namespace quillaby::ContactsService
