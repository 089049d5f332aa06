// ContactStore: one address book as the merge feature needs it: read every
// contact, read some by identifier, and save one merge (update one contact,
// delete others) as one unit. Three implementations, private to their .cpp:
// a vdir (a folder of .vcf files, one contact each, identifier = file name),
// a single .vcf file (identifier = UID, or a hash of the card's bytes when it
// has none or shares it) and an in-memory store for tests.
//
// A store handle is used from one thread at a time; open a new handle per
// operation (they are cheap). Two processes merging in one vdir at the same
// time are not guarded against.
#pragma once

#include "contacts/VCard.hpp"
#include "core/Status.hpp"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace quillaby {

class ContactStore {
public:
    // One stored contact: the store's identifier and the parsed card.
    struct Contact {
        std::string id;
        VCard card;

        bool operator==(const Contact&) const = default;
    };

    // What an in-memory store holds, shared with the test that drives it.
    // `failAt` names the operation that fails next ("readAll", "read",
    // "save"); it fails with `failure`, changes nothing and clears `failAt`.
    struct Memory {
        std::vector<Contact> contacts;
        std::string failAt;
        Status failure = Status::ioError("The address book could not be written.");
        int saves = 0; // successful saves
    };

    // Test hook of the file stores: called before each step of a save with
    // the step's name; a non-OK status makes that step fail. Lets tests fail
    // or slow down every step.
    using StepHook = std::function<Status(std::string_view step)>;

    virtual ~ContactStore() = default;

    // Every contact once, in the store's order (file names in text order for
    // a vdir, card order for a file). Files that hold no card are skipped.
    virtual Status readAll(std::vector<Contact>& out) = 0;

    // The contacts among `ids` that still exist, in the store's order.
    // Identifiers that name nothing (or, for a vdir, are not a plain file
    // name inside it) are left out; that is not an error.
    virtual Status read(const std::vector<std::string>& ids, std::vector<Contact>& out) = 0;

    // Replaces the stored `update.id` with `update.card` and deletes every
    // contact of `deleteIDs` that still exists, all together or not at all.
    // Fails (changing nothing) when `update.id` no longer exists.
    virtual Status save(const Contact& update, const std::vector<std::string>& deleteIDs) = 0;
};

// Opens a vdir. Finishes or rolls back a merge that was interrupted
// (a leftover journal) before returning, so the folder is never seen half
// merged. Fails when the folder cannot be read or recovery fails.
Status openVdirContactStore(const std::string& folder, std::unique_ptr<ContactStore>& out,
                            ContactStore::StepHook hook = {});

// Opens a single .vcf file; a save rewrites it atomically (temporary file,
// fsync, rename).
Status openVcfFileContactStore(const std::string& file, std::unique_ptr<ContactStore>& out,
                               ContactStore::StepHook hook = {});

std::unique_ptr<ContactStore> newInMemoryContactStore(std::shared_ptr<ContactStore::Memory> memory);

} // namespace quillaby
