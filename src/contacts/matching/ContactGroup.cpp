#include "contacts/matching/ContactGroup.hpp"

#include "contacts/matching/ContactMatcher.hpp"

#include <optional>

namespace quillaby {

std::string ContactGroup::id() const {
    std::string joined;
    for (std::size_t i = 0; i < members.size(); ++i) {
        if (i > 0) {
            joined += '|';
        }
        joined += members[i].id;
    }
    return joined;
}

bool ContactGroup::namesDiffer() const {
    std::optional<std::string> first;
    for (const auto& m : members) {
        auto key = ContactMatcher::nameKey(m);
        if (!key) {
            continue;
        }
        if (!first) {
            first = std::move(key);
        } else if (*key != *first) {
            return true;
        }
    }
    return false;
}

} // namespace quillaby
