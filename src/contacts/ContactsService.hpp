// ContactsService: the address-book operations of the duplicate-contacts
// feature: the permission, reading every contact into ContactRecords, and
// merging one group inside the address book. Stateless; every operation
// works on the services it is given. fetchAll and merge block on files and
// belong on a background thread; the rest is cheap.
#pragma once

#include "contacts/AddressBookAccess.hpp"
#include "contacts/ContactRecord.hpp"
#include "contacts/stores/ContactStore.hpp"
#include "core/Status.hpp"

#include <functional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace quillaby::ContactsService {

// Permission to use the address book, in this order.
enum class Access { notDetermined, denied, granted };

// The group no longer matches the address book. Merges fail with status()
// (Code::failed and the text below) so callers can tell it from store errors.
struct MergeError {
    static constexpr std::string_view description =
        "These contacts changed since they were found. Choose Look again and try once more.";
    static Status status() { return Status::failed(std::string(description)); }
    static bool is(const Status& s) { return s == status(); }
};

// The parts of a postal address (vCard ADR) that the merge compares, and the rest.
struct PostalAddress {
    std::string poBox;
    std::string extended;
    std::string street;
    std::string city;
    std::string state;
    std::string postalCode;
    std::string country;

    bool operator==(const PostalAddress&) const = default;
};

// The store's authorisation mapped to Access, without prompting.
Access currentAccess(const AddressBookAccess& access);

// Asks the user (the chooser may show); never fails: a refusal or an error
// gives denied; a yes is checked again (a chosen book that cannot be read
// gives denied). `done` is called once, possibly before this returns.
void requestAccess(AddressBookAccess& access, std::function<void(Access)> done);

// Every contact of the store as records (ContactStore::readRecords), in the
// store's order; on a store error `out` is left empty and the store's
// status returned unchanged.
Status fetchAll(ContactStore& store, std::vector<ContactRecord>& out);

// One stored contact as a record: N's given and family name (a card whose N
// gives neither shows its FN as the given name), ORG's first part, TEL and EMAIL with
// their display labels. Cannot fail.
ContactRecord record(const ContactStore::Contact& contact);
ContactRecord record(std::string id, const VCard& card);

// The display text of a stored label (see ContactLabels).
std::string labelText(std::string_view storedLabel);

// Normalised street, city, postal code and country joined with "|"; state
// and the other parts take no part.
std::string addressKey(const PostalAddress& address);

// Appends to `to` every value of `from` whose key is not yet among the keys
// of `to` (which grows as values are added, so a repeated value is added once).
template <class T, class Key>
void addMissing(const std::vector<T>& from, std::vector<T>& to, Key key) {
    std::unordered_set<std::string> keys;
    for (const auto& value : to) {
        keys.insert(key(value));
    }
    for (const auto& value : from) {
        if (keys.insert(key(value)).second) {
            to.push_back(value);
        }
    }
}

// What merging several groups did.
struct MergeOutcome {
    int removed = 0; // contacts removed
    int failed = 0;  // groups left as they were
    Status status;   // why the first group that failed did; ok when none did
    // What the user should know of the merges saved: a value held once that
    // another card gave differently, a line left in a removed card because
    // its name is not valid.
    std::vector<std::string> notices;
};

// Merges the groups inside the store as one change of the book (one
// ContactStore::save): for each group keeps the member the planner keeps and
// copies into it what it lacks from the others (read afresh, all at once).
// A group of fewer than two members is skipped. A group whose kept contact
// is gone, or that names a contact of an earlier group, fails with
// MergeError::status() and is left out; the others still merge. A store
// error fails every group, is returned unchanged and leaves the store as it
// was.
MergeOutcome mergeGroups(ContactStore& store,
                         const std::vector<std::vector<ContactRecord>>& groups);

// One group: the status of mergeGroups with it alone; `notices`, when
// given, gets the outcome's notices.
Status merge(ContactStore& store, const std::vector<ContactRecord>& members,
             std::vector<std::string>* notices = nullptr);

} // namespace quillaby::ContactsService
