#include "contacts/ContactRecord.hpp"

#include <functional>
#include <string_view>

namespace quillaby {

namespace {

void combine(std::size_t& seed, std::size_t h) {
    seed ^= h + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
}

void add(std::size_t& seed, std::string_view s) {
    combine(seed, std::hash<std::string_view>{}(s));
}

void add(std::size_t& seed, const std::vector<ContactRecord::Labeled>& list) {
    combine(seed, list.size());
    for (const auto& l : list) {
        combine(seed, hashValue(l));
    }
}

} // namespace

std::string ContactRecord::fullName() const {
    std::string name;
    for (const std::string* part : {&givenName, &familyName}) {
        if (part->empty()) {
            continue;
        }
        if (!name.empty()) {
            name += ' ';
        }
        name += *part;
    }
    if (!name.empty()) {
        return name;
    }
    if (!organization.empty()) {
        return organization;
    }
    if (!phones.empty()) {
        return phones.front().value;
    }
    if (!emails.empty()) {
        return emails.front().value;
    }
    return "No name";
}

int ContactRecord::fieldCount() const {
    int n = 0;
    for (const std::string* part : {&givenName, &familyName, &organization}) {
        n += part->empty() ? 0 : 1;
    }
    return n + static_cast<int>(phones.size()) + static_cast<int>(emails.size());
}

std::size_t hashValue(const ContactRecord::Labeled& labeled) {
    std::size_t seed = 0;
    add(seed, labeled.label);
    add(seed, labeled.value);
    return seed;
}

std::size_t hashValue(const ContactRecord& r) {
    std::size_t seed = 0;
    add(seed, r.id);
    add(seed, r.givenName);
    add(seed, r.familyName);
    add(seed, r.organization);
    add(seed, r.phones);
    add(seed, r.emails);
    return seed;
}

} // namespace quillaby
