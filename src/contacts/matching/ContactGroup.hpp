// ContactGroup: contacts judged to be one person, with the reasons that
// joined them. A plain value; equality covers members and reasons.
#pragma once

#include "contacts/ContactRecord.hpp"

#include <string>
#include <vector>

namespace quillaby {

struct ContactGroup {
    std::vector<ContactRecord> members; // two or more, in input order
    std::vector<std::string> reasons;   // "Same name", "Same phone number", "Same e-mail"

    // The members' ids joined with "|", in member order.
    std::string id() const;

    // True when the members that have a name key hold more than one distinct
    // name key; members without one are ignored.
    bool namesDiffer() const;

    bool operator==(const ContactGroup&) const = default;
};

} // namespace quillaby
