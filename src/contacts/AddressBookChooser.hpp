// AddressBookChooser: the question that gives the app an address book. It
// offers the books found in khard's and vdirsyncer's configuration and lets
// the user pick one, choose another folder or .vcf file, or refuse. The
// window implements it; tests implement it with a fixed answer. Called on the
// thread that asks for access; may answer later (from the same thread).
#pragma once

#include "contacts/stores/AddressBookLocation.hpp"

#include <functional>
#include <string>
#include <vector>

namespace quillaby {

class AddressBookChooser {
public:
    struct Answer {
        bool allowed = false; // false: the user refused ("Don't Allow")
        std::string path;     // the chosen folder or .vcf file when allowed
        // Nobody answered: the window went away with the question open. Not a
        // refusal, so nothing is remembered.
        bool withdrawn = false;

        bool operator==(const Answer&) const = default;
    };

    virtual ~AddressBookChooser() = default;

    // Shows the choice; calls `done` exactly once with the user's answer.
    virtual void choose(const std::vector<AddressBookLocation>& offered,
                        std::function<void(Answer)> done) = 0;
};

} // namespace quillaby
