// ContactMerger: works out what merging one group of duplicate contacts
// means: which contact is kept, which are removed, and how the kept one reads
// afterwards. Changes nothing; the merge writer takes the kept and removed
// ids from the plan and the contacts screen shows it as a preview. Pure
// functions, safe from any thread.
#pragma once

#include "contacts/ContactRecord.hpp"

#include <optional>
#include <string>
#include <vector>

namespace quillaby::ContactMerger {

struct Plan {
    ContactRecord merged;                            // the kept contact after the merge (its id)
    std::vector<std::string> removeIDs;              // every other member's id, in member order
    std::vector<ContactRecord::Labeled> addedPhones; // gained from the others, in order
    std::vector<ContactRecord::Labeled> addedEmails;

    bool operator==(const Plan&) const = default;
};

// Keeps the member with the most fields (the first on a tie), fills its empty
// name parts from the others in order, and appends every phone and e-mail it
// does not already hold (compared by phone and e-mail key, or as typed when a
// value has no key). No plan for fewer than two members.
std::optional<Plan> plan(const std::vector<ContactRecord>& members);

} // namespace quillaby::ContactMerger
