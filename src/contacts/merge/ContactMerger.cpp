#include "contacts/merge/ContactMerger.hpp"

#include "contacts/matching/ContactMatcher.hpp"

#include <unordered_set>

namespace quillaby::ContactMerger {

namespace {

std::string emailKey(const std::string& value) {
    return ContactMatcher::emailKey(value).value_or(value);
}

// Appends to `to` and `added` every value of `from` whose key is not yet in
// `keys`; the set grows, so a value repeated in `from` is added once.
template <typename Key>
void addMissing(const std::vector<ContactRecord::Labeled>& from,
                std::vector<ContactRecord::Labeled>& to, std::vector<ContactRecord::Labeled>& added,
                std::unordered_set<std::string>& keys, Key key) {
    for (const auto& v : from) {
        if (keys.insert(key(v.value)).second) {
            to.push_back(v);
            added.push_back(v);
        }
    }
}

void fillIfEmpty(std::string& target, const std::string& source) {
    if (target.empty()) {
        target = source;
    }
}

} // namespace

std::optional<Plan> plan(const std::vector<ContactRecord>& members) {
    if (members.size() < 2) {
        return std::nullopt;
    }
    std::size_t kept = 0;
    for (std::size_t i = 1; i < members.size(); ++i) {
        if (members[i].fieldCount() > members[kept].fieldCount()) {
            kept = i;
        }
    }

    Plan p;
    p.merged = members[kept];
    ContactMatcher::PhoneSet phones;
    std::unordered_set<std::string> emails;
    for (const auto& v : p.merged.phones) {
        phones.insert(v.value);
    }
    for (const auto& v : p.merged.emails) {
        emails.insert(emailKey(v.value));
    }

    const std::string& keptID = members[kept].id;
    for (const auto& m : members) {
        if (m.id == keptID) {
            continue;
        }
        // Filled parts are never replaced: when names differ, the kept one wins.
        fillIfEmpty(p.merged.givenName, m.givenName);
        fillIfEmpty(p.merged.familyName, m.familyName);
        fillIfEmpty(p.merged.organization, m.organization);
        // Numbers of other countries with the same last digits are new.
        for (const auto& v : m.phones) {
            if (phones.insert(v.value)) {
                p.merged.phones.push_back(v);
                p.addedPhones.push_back(v);
            }
        }
        addMissing(m.emails, p.merged.emails, p.addedEmails, emails, emailKey);
        p.removeIDs.push_back(m.id);
    }
    return p;
}

} // namespace quillaby::ContactMerger
