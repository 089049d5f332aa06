#include "contacts/ContactsService.hpp"

#include "contacts/ContactLabels.hpp"
#include "contacts/matching/ContactMatcher.hpp"
#include "contacts/merge/ContactMerger.hpp"
#include "contacts/vcard/VCardCodec.hpp"
#include "contacts/vcard/VCardMapping.hpp"
#include "contacts/vcard/VCardRecords.hpp"
#include "contacts/vcard/VCardText.hpp"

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

// Properties the merge never carries from another card: the card's own
// structure and identity, the values that a card holds once (the kept
// card's stay; see singleNotices), and those merged on their own
// (categories, notes).
bool isNotCarried(std::string_view upperName) {
    static const std::unordered_set<std::string_view> names = {
        "BEGIN",      "END",  "VERSION", "UID",        "REV",       "PRODID",
        "N",          "FN",   "KIND",    "GENDER",     "BDAY",      "SORT-STRING",
        "CATEGORIES", "NOTE", "X-ABUID", "X-ABSHOWAS", "X-ABLABEL", "CLIENTPIDMAP"};
    return names.contains(upperName);
}

// The values a card holds once, with the words that name them to the user.
constexpr std::pair<std::string_view, std::string_view> kSingleValued[] = {
    {"BDAY", "Birthday"}, {"GENDER", "Gender"}, {"KIND", "Kind"}, {"FN", "Name"}};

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
    // NAME|valueKey of every property, for the properties carried as they are.
    std::unordered_set<std::string> values;
    std::vector<std::string> notes; // the texts of the kept card's notes, then the added ones
    std::vector<std::string> addedNotes;
    std::vector<std::string>* notices = nullptr;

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
            noteValue(p);
            if (VCard::sameName(p.name, "NOTE")) {
                notes.push_back(VCardCodec::text(p));
            }
        }
    }

    void noteValue(const VCard::Property& p) {
        values.insert(upper(p.name) + "|" + VCardMapping::valueKey(p));
    }

    void fillTexts(const VCard& from, std::span<const Text> fields) {
        for (auto field : fields) {
            auto& filled = texts[static_cast<int>(field)];
            if (!filled) {
                auto v = VCardMapping::text(from, field);
                if (!v.empty()) {
                    VCardMapping::setText(card, field, v);
                    filled = true;
                    for (const auto& p : card.properties) {
                        if (p.original.empty()) {
                            noteValue(p); // the property just set
                        }
                    }
                }
            }
        }
    }

    // A kept card without one of these properties takes the other's as it
    // is: every unit of an ORG, not only the name and department the fields
    // know; a value in a charset that cannot be decoded, with its bytes.
    void fillWhole(const VCard& from) {
        static constexpr std::string_view kWhole[] = {"N",
                                                      "ORG",
                                                      "NICKNAME",
                                                      "TITLE",
                                                      "X-MAIDENNAME",
                                                      "X-PHONETIC-FIRST-NAME",
                                                      "X-PHONETIC-MIDDLE-NAME",
                                                      "X-PHONETIC-LAST-NAME",
                                                      "X-PHONETIC-ORG"};
        for (auto name : kWhole) {
            const auto i = from.find(name);
            if (card.find(name) != std::string::npos || i == std::string::npos ||
                !VCardMapping::hasValidName(from.properties[i])) {
                continue;
            }
            add(from, i);
        }
        for (int t = 0; t < static_cast<int>(std::size(texts)); ++t) {
            texts[t] = texts[t] || !VCardMapping::text(card, static_cast<Text>(t)).empty();
        }
    }

    void fillSingle(const VCard& from, Single field) {
        auto& has = singles[static_cast<int>(field)];
        if (!has && VCardMapping::single(from, field) != std::string::npos) {
            VCardMapping::addSingle(card, from, field);
            noteValue(card.properties.back());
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

    // The other card's notes, each as a paragraph of the kept card's note
    // unless the kept card already says it.
    void addNotes(const VCard& from) {
        for (std::size_t i = 0; i < from.properties.size(); ++i) {
            const auto& p = from.properties[i];
            if (!VCard::sameName(p.name, "NOTE") || !VCardMapping::hasValidName(p)) {
                continue;
            }
            auto text = VCardCodec::text(p);
            const bool blank = text.find_first_not_of(" \t\r\n") == std::string::npos;
            const bool known = std::any_of(notes.begin(), notes.end(), [&](const auto& n) {
                return n.find(text) != std::string::npos;
            });
            if (blank || known) {
                continue;
            }
            notes.push_back(text);
            if (card.find("NOTE") == std::string::npos) {
                add(from, i); // the first note comes over as it was written
            } else {
                addedNotes.push_back(std::move(text));
            }
        }
    }

    void finish() {
        VCardMapping::addCategories(card, newCategories);
        if (addedNotes.empty()) {
            return;
        }
        const auto i = card.find("NOTE");
        std::string joined =
            i == std::string::npos ? std::string() : VCardCodec::text(card.properties[i]);
        for (const auto& n : addedNotes) {
            joined += (joined.empty() ? "" : "\n\n") + n;
        }
        if (i == std::string::npos) {
            VCard::Property note;
            note.name = "NOTE";
            card.properties.push_back(std::move(note));
        }
        auto& note = card.properties[i == std::string::npos ? card.properties.size() - 1 : i];
        VCardCodec::setValue(note, VCardText::escape(joined, card.version == "2.1"), card.version);
    }

    void add(const VCard& from, std::size_t index) {
        const auto before = card.properties.size();
        VCardMapping::append(card, from, index, &nextGroup);
        for (auto k = before; k < card.properties.size(); ++k) {
            noteValue(card.properties[k]);
        }
    }

    // Everything else the other card holds and the kept card lacks is
    // carried as it is (in the kept card's version), so that no value of a
    // removed card is lost: titles, roles, further organisations, labels,
    // pictures, sounds, keys, places, time zones, languages, the other
    // cards' X- properties with their labels. Categories join the kept
    // card's. A line whose name other readers would reject is left in the
    // removed card and named.
    void carryRest(const VCard& from, const std::string& fromName) {
        for (auto& c : VCardMapping::categories(from)) {
            if (categories.insert(ContactMatcher::normName(c)).second) {
                newCategories.push_back(std::move(c));
            }
        }
        for (std::size_t i = 0; i < from.properties.size(); ++i) {
            const auto& p = from.properties[i];
            if (!VCardMapping::hasValidName(p)) {
                if (notices) {
                    const auto line = VCardText::sanitizeUtf8(
                        p.name.empty()
                            ? std::string_view(p.rawValue).substr(0, 40)
                            : std::string_view(p.group.empty() ? p.name : p.group + "." + p.name));
                    notices->push_back("The line \u201c" + line + "\u201d of " + fromName +
                                       " was not copied: other programs cannot read it. It stays "
                                       "in the removed card, in the Trash.");
                }
                continue;
            }
            const auto name = upper(p.name);
            if (isNotCarried(name) || VCardMapping::isListValue(p) ||
                VCardMapping::isCompanion(from, p)) {
                continue;
            }
            if (values.contains(name + "|" + VCardMapping::valueKey(p))) {
                continue;
            }
            add(from, i);
        }
    }

    // A value the kept card holds once and the other card gives differently.
    void singleNotices(const VCard& from) {
        if (!notices) {
            return;
        }
        for (const auto& single : kSingleValued) {
            const std::string_view property = single.first;
            const std::string_view words = single.second;
            const auto theirs = from.find(property);
            if (theirs == std::string::npos) {
                continue;
            }
            const auto mine = card.find(property);
            const auto value = VCardCodec::text(from.properties[theirs]);
            // Dates compare by their digits, names by their words.
            const auto key = [&](const VCard::Property& p) {
                if (property == "BDAY") {
                    std::string digits;
                    for (char c : VCardCodec::text(p)) {
                        digits += c >= '0' && c <= '9' ? std::string(1, c) : "";
                    }
                    return digits;
                }
                return property == "FN" ? ContactMatcher::normName(VCardCodec::text(p))
                                        : VCardMapping::valueKey(p);
            };
            if (mine != std::string::npos && !value.empty() &&
                key(card.properties[mine]) != key(from.properties[theirs])) {
                notices->push_back(std::string(words) + " " + value +
                                   " from another card is not kept.");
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

// The kept card with what it lacks from the others, in the writer's order;
// `notices` gets what the user should know of it (see merge()).
VCard mergedCard(const VCard& kept, const std::vector<const ContactStore::Contact*>& others,
                 std::vector<std::string>* notices) {
    VCard card = kept;
    Target to(card);
    to.notices = notices;
    for (const auto* other : others) {
        const auto& from = other->card;
        to.fillWhole(from);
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
        to.singleNotices(from);
        to.carryRest(from, record(other->id, from).fullName());
        to.addNotes(from);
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
    std::vector<std::string> notices;      // told only once the merges are saved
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
            {{p.keptID, mergedCard(kept->second->card, others, &notices)}, std::move(removals)});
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
    outcome.notices = std::move(notices);
    return outcome;
}

Status merge(ContactStore& store, const std::vector<ContactRecord>& members,
             std::vector<std::string>* notices) {
    auto outcome = mergeGroups(store, {members});
    if (notices) {
        notices->insert(notices->end(), outcome.notices.begin(), outcome.notices.end());
    }
    return outcome.status;
}

} // namespace quillaby::ContactsService
