// ContactStore: one address book as the merge feature needs it: read every
// contact, read some by identifier, and save merges (each updating one
// contact and deleting others) as one change of the book. Four
// implementations, private to their .cpp: a vdir (a folder of .vcf files, one
// contact each, identifier = file name), a single .vcf file (identifier =
// UID, or a hash of the card's bytes when it has none or shares it), a book
// of Evolution Data Server (identifier = the contact's UID) and an in-memory
// store for tests.
//
// A store handle is used from one thread at a time; open a new handle per
// operation (they are cheap). The file stores take an advisory lock on the
// book (see BookLock): a save holds it exclusively, so two processes never
// change one book at once, and only the journal of a dead writer is ever
// recovered.
#pragma once

#include "contacts/ContactRecord.hpp"
#include "contacts/vcard/VCard.hpp"
#include "core/Status.hpp"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace quillaby {

// The largest address-book file read, in bytes. A real book stays far
// below it (tens of MB even with photos); a file this large would take
// several times its size in memory to read. A larger .vcf book is refused
// with fileTooLargeText(); a larger file of a vdir is left out and named in
// the store's notices.
inline constexpr std::int64_t kMaxBookFileBytes = 256'000'000;

// "256 MB" for a limit of 256'000'000 bytes.
std::string sizeLimitText(std::int64_t limit);
// "This address book file is larger than 256 MB, so it was not read."
std::string fileTooLargeText(std::int64_t limit);

class ContactStore {
public:
    // One stored contact: the store's identifier and the parsed card.
    struct Contact {
        std::string id;
        VCard card;

        bool operator==(const Contact&) const = default;
    };

    // What an in-memory store holds (InMemoryContactStore.hpp, for tests).
    struct Memory;

    // One merge: `update` replaces the stored contact with its id, and every
    // contact of `removeIDs` that still exists (other than an update) goes.
    struct Change {
        Contact update;
        std::vector<std::string> removeIDs;
    };

    // Where a save puts what it replaces or removes, so the user can get it
    // back (the desktop Trash in the app and the companion): moves the file
    // at `path` away and returns ok once it is safe there. A save that has
    // no sink deletes those files as before.
    using PutAside = std::function<Status(const std::string& path)>;

    // How a long read reports and stops: `progress` after each part read
    // (contacts done, of total); `cancelled` asked between parts, and a yes
    // ends the read with Status::cancelled. Either may be empty. Stores that
    // read in one step call neither.
    struct Watch {
        std::function<void(std::int64_t done, std::int64_t total)> progress;
        std::function<bool()> cancelled;
    };

    struct Options {
        Watch watch;
        PutAside putAside;
        // How long an opener waits for another process changing the book.
        std::chrono::milliseconds lockWait{3000};
        // Files larger than this are not read (see kMaxBookFileBytes).
        std::int64_t maxFileBytes = kMaxBookFileBytes;
    };

    virtual ~ContactStore() = default;

    // Every contact once, in the store's order (file names in text order for
    // a vdir, card order for a file). Files that hold no card are skipped
    // (a vdir names them in notices()).
    virtual Status readAll(std::vector<Contact>& out) = 0;

    // Every contact once as a record (ContactsService::record of each card
    // readAll gives, in the same order), for a search. The file stores read
    // records straight from the text, without building the cards.
    virtual Status readRecords(std::vector<ContactRecord>& out);

    // The contacts among `ids` that still exist, in the store's order.
    // Identifiers that name nothing (or, for a vdir, are not a plain file
    // name inside it) are left out; that is not an error.
    virtual Status read(const std::vector<std::string>& ids, std::vector<Contact>& out) = 0;

    // Saves every change as one change of the book, all together or not at
    // all: what the changes replace or remove goes to the put-aside sink
    // once (a single file: one copy of the whole book). Before the new book
    // takes the old one's place it is read back, and it must hold exactly
    // the cards expected (their number, identifiers and every value);
    // otherwise nothing is changed. Fails, changing nothing, when the id of
    // an update no longer exists or two changes name one contact.
    virtual Status save(const std::vector<Change>& changes) = 0;

    // What opening or saving did that the user should hear of: an
    // interrupted merge rolled back, a file edited since kept and its backup
    // put aside, a recovery that a read-only book did not allow, files of a
    // vdir that hold no card. Empty normally.
    virtual std::vector<std::string> notices() const { return {}; }

    // Why this book can be searched but not merged (a book of an account
    // without the right to change it); empty when merges may go ahead.
    virtual std::string readOnlyReason() const { return {}; }
};

// Opens a vdir. Rolls back a merge whose writer died (a leftover journal)
// before returning, so the folder is never seen half merged; a file edited
// since the interruption is kept and the backup put aside. A read-only
// folder is read as the rollback would leave it, and not changed. Fails
// when the folder cannot be read, recovery fails, or another process is
// changing the book for longer than `options.lockWait` (BookLock::busy()).
Status openVdirContactStore(const std::string& folder, std::unique_ptr<ContactStore>& out,
                            ContactStore::Options options = {});

// Opens a single .vcf file and finishes what a dead writer left beside it
// (its temporary file removed, a copy of the book on its way to the sink put
// there); a save rewrites it atomically (temporary file, fsync, rename),
// after putting a copy of the whole file aside when there is a sink.
Status openVcfFileContactStore(const std::string& file, std::unique_ptr<ContactStore>& out,
                               ContactStore::Options options = {});

// Opens the Evolution Data Server address book whose source UID is `uid`
// ("system-address-book" is GNOME's Personal book). Loads the EDS client
// libraries at first use. Fails at once without a session bus or without
// EDS, and when the book is gone or cannot be opened. A save writes the
// removed contacts and the kept ones' earlier cards as one .vcf to
// `options.putAside` before it changes anything.
Status openEdsContactStore(const std::string& uid, std::unique_ptr<ContactStore>& out,
                           ContactStore::Options options = {});

} // namespace quillaby
