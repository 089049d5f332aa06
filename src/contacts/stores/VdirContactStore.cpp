// The vdir store: a folder of .vcf files, one contact each, the file name
// being the contact's identifier.
//
// A save holds the book's lock (BookLock) from start to end and is made
// all-or-nothing with a journal in the folder (hidden files, which vdir
// readers skip), however many merges it holds:
//   1. each rewritten kept contact is written to ".quillaby-merge.newK", and
//      every file the save replaces or removes gets a backup
//      ".quillaby-merge.bakK" (a hard link, else a copy with the file's
//      modification time); all are flushed at once and each new text is
//      read back and checked;
//   2. the journal (VdirJournal), naming each file with what it was before
//      the save and what its new text is, is written, flushed and renamed
//      into place: from here a failure rolls back;
//   3. each old kept file is put aside (the Trash) or replaced, its new file
//      takes its name, each removed file is put aside or deleted; the folder
//      is flushed;
//   4. the journal is removed (the commit point) and the backups deleted.
// A journal found with the lock free is a dead writer's: it is rolled back,
// each backup returning to its name unless the file there was changed since
// the save (then the newer file stays and the backup is put aside). Leftover
// hidden files without a journal are the remains of a committed or
// abandoned save and are deleted. A read-only folder is read as the rollback
// would leave it.
#include "contacts/stores/BookLock.hpp"
#include "contacts/stores/ContactStore.hpp"
#include "contacts/stores/ReadBack.hpp"
#include "contacts/stores/SafeFile.hpp"
#include "contacts/stores/StoreFaults.hpp"
#include "contacts/stores/VdirJournal.hpp"
#include "contacts/stores/VdirReader.hpp"
#include "contacts/vcard/VCardCodec.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <set>
#include <unistd.h>

namespace quillaby {

namespace {

bool isContactFile(std::string_view name) {
    return VdirReader::isContactFile(name);
}

// A backup that could not go back to its name keeps it with this ending,
// which no vCard reader takes for a contact.
constexpr std::string_view kSetAsideSuffix = ".quillaby-backup";

// What the rollback does with one backup.
enum class Undo {
    none,     // no backup (never made, or already back)
    restore,  // the backup goes back to its name
    drop,     // the file is still the one the backup copies
    conflict, // the file was changed since: it stays, the backup is put aside
};

class VdirContactStore final : public ContactStore {
public:
    VdirContactStore(std::string folder, Options options, StoreFaults faults)
        : folder_(std::move(folder)), options_(std::move(options)), faults_(std::move(faults)),
          reader_(folder_, options_.maxFileBytes) {}

    // Called once by the opener.
    Status open() {
        readOnly_ = ::access(folder_.c_str(), W_OK) != 0;
        auto status = BookLock::fileFor(folder_, {}, lockFile_);
        if (!status.ok()) {
            return status;
        }
        bool ours = false;
        status = anyOfOurs(ours);
        if (!status.ok() || !ours) {
            return status;
        }
        if (readOnly_) {
            std::string text;
            status = SafeFile::read(path(VdirJournal::kFile), text);
            if (status.code() == Status::Code::notFound) {
                return Status::okStatus(); // remains of a finished save: harmless
            }
            VdirJournal journal;
            if (!status.ok() || !journal.parse(text)) {
                return Status::invalid("The merge journal in " + folder_ + " is damaged.");
            }
            notices_.push_back("An interrupted merge in " + folder_ +
                               " could not be undone because the folder is read-only; the "
                               "contacts are shown as they were before it.");
            return Status::okStatus();
        }
        BookLock lock;
        status = lock.take(lockFile_, BookLock::Mode::exclusive, options_.lockWait);
        if (!status.ok()) {
            return status;
        }
        return recoverLocked();
    }

    Status readAll(std::vector<Contact>& out) override {
        return readEvery(out, [this](const auto& names, const auto& overlay, const auto&,
                                     auto& contacts, auto& skipped) {
            return reader_.contacts(names, overlay, contacts, skipped);
        });
    }

    Status readRecords(std::vector<ContactRecord>& out) override {
        return readEvery(out, [this](const auto& names, const auto& overlay, const auto& regular,
                                     auto& records, auto& skipped) {
            return reader_.records(names, overlay, regular, records, skipped);
        });
    }

    Status read(const std::vector<std::string>& ids, std::vector<Contact>& out) override {
        out.clear();
        BookLock lock;
        VdirReader::Overlay overlay;
        auto status = lockForReading(lock, overlay);
        if (!status.ok()) {
            return status;
        }
        std::set<std::string> unique;
        for (const auto& id : ids) {
            if (SafeFile::isLeafName(id) && isContactFile(id)) {
                unique.insert(id);
            }
        }
        VdirReader::Skipped ignored;
        return reader_.contacts({unique.begin(), unique.end()}, overlay, out, ignored);
    }

    Status save(const std::vector<Change>& changes) override {
        if (readOnly_) {
            return Status::denied("The address book " + folder_ + " is read-only.");
        }
        if (changes.empty()) {
            return Status::okStatus();
        }
        BookLock lock;
        auto status = lock.take(lockFile_, BookLock::Mode::exclusive, options_.lockWait);
        if (!status.ok()) {
            return status;
        }
        if (!lock.held()) {
            return Status::denied("The address book " + folder_ + " cannot be locked.");
        }
        status = recoverLocked(); // a writer that died since this store was opened
        if (!status.ok()) {
            return status;
        }
        VdirJournal journal;
        Texts texts;
        status = plan(changes, journal, texts);
        if (!status.ok()) {
            return status;
        }
        status = stage(journal, texts);
        if (!status.ok()) {
            removeLeftovers();
            return status;
        }
        const std::string text = journal.text();
        status = step("journal");
        if (status.ok()) {
            status = SafeFile::writeNew(path(VdirJournal::kTemp), text, 0600);
        }
        if (status.ok()) {
            status = SafeFile::rename(path(VdirJournal::kTemp), path(VdirJournal::kFile));
        }
        if (status.ok()) {
            status = SafeFile::syncFolder(folder_);
        }
        if (!status.ok()) {
            if (SafeFile::exists(path(VdirJournal::kFile))) {
                rollBack(journal);
            }
            removeLeftovers();
            return status;
        }

        status = apply(journal);
        if (!status.ok()) {
            rollBack(journal);
            return status;
        }
        // Commit: once the journal is gone the merge stands.
        status = step("commit");
        if (status.ok()) {
            status = SafeFile::remove(path(VdirJournal::kFile));
        }
        if (status.ok()) {
            status = SafeFile::syncFolder(folder_);
        }
        if (!status.ok()) {
            rollBack(journal);
            return status;
        }
        if (step("cleanup").ok()) {
            removeLeftovers();
        }
        return Status::okStatus();
    }

    std::vector<std::string> notices() const override { return notices_; }

private:
    // The texts of a save, by journal entry: each file as it was, and the
    // new document of each kept file.
    struct Texts {
        std::vector<std::string> before;
        std::vector<VCardDocument> after; // empty for a removed file
    };

    std::string path(std::string_view leaf) const { return SafeFile::join(folder_, leaf); }

    Status step(std::string_view name) const {
        return faults_ ? faults_(name) : Status::okStatus();
    }

    // Puts a file aside through the sink, or deletes it when there is none.
    Status discard(const std::string& name) {
        return options_.putAside ? options_.putAside(path(name)) : SafeFile::remove(path(name));
    }

    // Reads every file the changes touch: the kept files first, in order,
    // then the removed ones.
    Status plan(const std::vector<Change>& changes, VdirJournal& journal, Texts& texts) const {
        std::set<std::string> seen;
        for (const auto& change : changes) {
            const auto& id = change.update.id;
            if (!SafeFile::isLeafName(id) || !isContactFile(id) ||
                !SafeFile::isRegularFile(path(id))) {
                return Status::notFound("The contact to keep no longer exists.");
            }
            if (!seen.insert(id).second) {
                return Status::invalid("Two merges name the contact " + id + ".");
            }
            std::string original;
            SafeFile::Stamp stamp;
            auto status = SafeFile::read(path(id), original, &stamp);
            if (!status.ok()) {
                return status;
            }
            auto doc = VCardCodec::parse(original);
            if (doc.cards.empty()) {
                return Status::notFound("The contact to keep no longer exists.");
            }
            doc.cards.front() = change.update.card;
            journal.entries.push_back(
                {id, VdirJournal::Version{stamp, SafeFile::digest(original)}, true, {}});
            texts.before.push_back(std::move(original));
            texts.after.push_back(std::move(doc));
        }
        for (const auto& change : changes) {
            for (const auto& id : change.removeIDs) {
                if (!SafeFile::isLeafName(id) || !isContactFile(id) || !seen.insert(id).second ||
                    !SafeFile::isRegularFile(path(id))) {
                    continue; // gone already, kept, or never one of ours
                }
                std::string other;
                SafeFile::Stamp stamp;
                if (!SafeFile::read(path(id), other, &stamp).ok()) {
                    continue; // gone meanwhile
                }
                if (VCardCodec::parse(other).cards.size() > 1) {
                    return Status::invalid("The file " + id + " holds more than one contact.");
                }
                journal.entries.push_back(
                    {id, VdirJournal::Version{stamp, SafeFile::digest(other)}, false, {}});
                texts.before.push_back(std::move(other));
                texts.after.emplace_back();
            }
        }
        return Status::okStatus();
    }

    // Writes the new texts and the backups (nothing a reader sees changes),
    // flushes them with one call, and reads each new text back: it must
    // hold the cards meant, value for value.
    Status stage(VdirJournal& journal, const Texts& texts) {
        auto status = step("stage");
        for (std::size_t k = 0; status.ok() && k < journal.entries.size(); ++k) {
            const auto& e = journal.entries[k];
            if (e.kept) {
                status = SafeFile::writeNew(
                    path(journal.staged(k)), VCardCodec::write(texts.after[k]),
                    SafeFile::modeOf(path(e.name), 0644), SafeFile::Flush::later);
            }
        }
        if (status.ok()) {
            status = step("backup");
        }
        for (std::size_t k = 0; status.ok() && k < journal.entries.size(); ++k) {
            status = backUp(journal.entries[k], VdirJournal::backup(k), texts.before[k]);
        }
        if (status.ok()) {
            status = SafeFile::syncFileSystem(folder_);
        }
        if (status.ok()) {
            status = step("check");
        }
        for (std::size_t k = 0; status.ok() && k < journal.entries.size(); ++k) {
            auto& e = journal.entries[k];
            if (!e.kept) {
                continue;
            }
            std::string written;
            SafeFile::Stamp stamp;
            status = SafeFile::read(path(journal.staged(k)), written, &stamp);
            if (status.ok()) {
                status = checkReadBack(e.name, texts.after[k], written);
            }
            e.after = VdirJournal::Version{stamp, SafeFile::digest(written)};
        }
        return status;
    }

    // The backup of a file as it was read: a second name for it (nothing to
    // write, and removing it later frees nothing), or a copy where the
    // folder's filesystem has no hard links or the file changed since.
    Status backUp(const VdirJournal::Entry& e, const std::string& backup,
                  const std::string& before) const {
        if (SafeFile::link(path(e.name), path(backup)).ok()) {
            if (SafeFile::stamp(path(backup)) == e.before->stamp) {
                return Status::okStatus();
            }
            SafeFile::remove(path(backup));
        }
        return SafeFile::writeCopy(path(backup), before, SafeFile::modeOf(path(e.name), 0644),
                                   e.before->stamp, SafeFile::Flush::later);
    }

    Status checkReadBack(const std::string& name, const VCardDocument& meant,
                         const std::string& written) const {
        const auto read = VCardCodec::parse(written);
        if (read.cards.size() != meant.cards.size()) {
            return ReadBack::mismatch(
                folder_, name + " holds " + std::to_string(read.cards.size()) +
                             " cards instead of " + std::to_string(meant.cards.size()));
        }
        for (std::size_t i = 0; i < read.cards.size(); ++i) {
            if (!ReadBack::sameValues(meant.cards[i], read.cards[i])) {
                return ReadBack::mismatch(folder_, "a value of " + name + " changed");
            }
        }
        return Status::okStatus();
    }

    Status apply(const VdirJournal& journal) {
        auto status = step("install");
        for (std::size_t k = 0; status.ok() && k < journal.entries.size(); ++k) {
            const auto& e = journal.entries[k];
            if (!e.kept) {
                continue;
            }
            if (options_.putAside) {
                status = options_.putAside(path(e.name)); // the text before the merge
            }
            if (status.ok()) {
                status = SafeFile::rename(path(journal.staged(k)), path(e.name));
            }
        }
        for (std::size_t k = 0; status.ok() && k < journal.entries.size(); ++k) {
            if (!journal.entries[k].kept) {
                status = step("remove");
                if (status.ok()) {
                    status = discard(journal.entries[k].name);
                }
            }
        }
        if (status.ok()) {
            status = step("sync");
        }
        if (status.ok()) {
            status = SafeFile::syncFolder(folder_);
        }
        return status;
    }

    // The file now at an entry's name is compared with what the journal
    // says it was, by stamp and, where recorded, by content: an edit that
    // kept the size and modification time is still an edit.
    Undo undoOf(const VdirJournal& journal, std::size_t k) const {
        if (!SafeFile::isRegularFile(path(VdirJournal::backup(k)))) {
            return Undo::none;
        }
        const auto& e = journal.entries[k];
        const auto now = SafeFile::stamp(path(e.name));
        if (!now && !SafeFile::exists(path(e.name))) {
            return Undo::restore;
        }
        if (!now) {
            return Undo::conflict;
        }
        std::optional<std::string> bytes;
        const auto current = [&]() -> const std::string& {
            if (!bytes) {
                bytes.emplace();
                if (!SafeFile::read(path(e.name), *bytes).ok()) {
                    bytes = std::string("\0unreadable", 11); // matches no digest of a file read
                }
            }
            return *bytes;
        };
        if (e.before && e.before->is(*now, current)) {
            return Undo::drop;
        }
        if (e.kept && e.after && e.after->is(*now, current)) {
            return Undo::restore; // our new file: the merge is undone
        }
        return Undo::conflict;
    }

    // Reads are made under a shared lock; a journal seen then is a dead
    // writer's, so the folder is read as its rollback would leave it.
    Status lockForReading(BookLock& lock, VdirReader::Overlay& overlay) {
        auto status = lock.take(lockFile_, BookLock::Mode::shared, options_.lockWait);
        if (!status.ok()) {
            return status;
        }
        std::string text;
        status = SafeFile::read(path(VdirJournal::kFile), text);
        if (status.code() == Status::Code::notFound) {
            return Status::okStatus();
        }
        VdirJournal journal;
        if (!status.ok() || !journal.parse(text)) {
            return Status::invalid("The merge journal in " + folder_ + " is damaged.");
        }
        for (std::size_t k = 0; k < journal.entries.size(); ++k) {
            if (undoOf(journal, k) == Undo::restore && isContactFile(journal.entries[k].name)) {
                overlay[journal.entries[k].name] = VdirJournal::backup(k);
            }
        }
        return Status::okStatus();
    }

    // With the lock held exclusively: rolls back a journal, clears leftovers.
    Status recoverLocked() {
        std::string text;
        auto status = SafeFile::read(path(VdirJournal::kFile), text);
        if (status.code() == Status::Code::notFound) {
            return removeLeftovers();
        }
        VdirJournal journal;
        if (!status.ok() || !journal.parse(text)) {
            return Status::invalid("The merge journal in " + folder_ + " is damaged.");
        }
        status = rollBack(journal);
        if (status.ok()) {
            notices_.push_back("An interrupted merge in " + folder_ + " was undone.");
        }
        return status;
    }

    // Puts every backup back under its name, unless the file there changed
    // since the save, and forgets the save.
    Status rollBack(const VdirJournal& journal) {
        for (std::size_t k = 0; k < journal.entries.size(); ++k) {
            const std::string& name = journal.entries[k].name;
            const std::string backup = VdirJournal::backup(k);
            Status status;
            switch (undoOf(journal, k)) {
            case Undo::none:
                break;
            case Undo::restore:
                status = SafeFile::rename(path(backup), path(name));
                break;
            case Undo::drop:
                status = SafeFile::remove(path(backup));
                break;
            case Undo::conflict:
                status = setAside(backup, name);
                break;
            }
            if (!status.ok()) {
                return status;
            }
        }
        auto status = SafeFile::syncFolder(folder_);
        if (status.ok()) {
            status = SafeFile::remove(path(VdirJournal::kFile));
        }
        if (status.ok()) {
            status = removeLeftovers();
        }
        return status;
    }

    // A backup whose file was changed after the interruption: the newer file
    // stays; the backup takes a name of its own beside it and then goes to
    // the sink when there is one.
    Status setAside(const std::string& backup, const std::string& name) {
        std::string target = name + std::string(kSetAsideSuffix);
        for (int n = 2; SafeFile::exists(path(target)); ++n) {
            target = name + std::string(kSetAsideSuffix) + "-" + std::to_string(n);
        }
        auto status = SafeFile::rename(path(backup), path(target));
        if (!status.ok()) {
            return status;
        }
        if (options_.putAside && options_.putAside(path(target)).ok()) {
            notices_.push_back(name +
                               " was changed after an interrupted merge and was kept; "
                               "its earlier version was moved to the Trash as " +
                               target + ".");
        } else {
            notices_.push_back(name +
                               " was changed after an interrupted merge and was kept; "
                               "its earlier version was kept beside it as " +
                               target + ".");
        }
        return Status::okStatus();
    }

    // Deletes the hidden files of a finished or abandoned save (never the journal).
    Status removeLeftovers() {
        std::vector<std::string> leftovers;
        DIR* dir = ::opendir(folder_.c_str());
        if (!dir) {
            return Status::ioError("Cannot read the address book folder " + folder_);
        }
        while (auto* entry = ::readdir(dir)) {
            std::string_view name = entry->d_name;
            if (name.substr(0, VdirJournal::kPrefix.size()) == VdirJournal::kPrefix &&
                name != VdirJournal::kFile) {
                leftovers.emplace_back(name);
            }
        }
        ::closedir(dir);
        for (const auto& name : leftovers) {
            auto status = SafeFile::remove(path(name));
            if (!status.ok()) {
                return status;
            }
        }
        return leftovers.empty() ? Status::okStatus() : SafeFile::syncFolder(folder_);
    }

    // Whether any hidden file of a save is in the folder.
    Status anyOfOurs(bool& ours) const {
        ours = false;
        DIR* dir = ::opendir(folder_.c_str());
        if (!dir) {
            return Status::ioError("Cannot read the address book folder " + folder_);
        }
        while (auto* entry = ::readdir(dir)) {
            if (std::string_view(entry->d_name).substr(0, VdirJournal::kPrefix.size()) ==
                VdirJournal::kPrefix) {
                ours = true;
            }
        }
        ::closedir(dir);
        return Status::okStatus();
    }

    // Reads every contact file, as the rollback of a dead writer's journal
    // would leave the folder, with read(names, overlay, regular, out,
    // skipped), and notes the files left out.
    template <class T, class Read> Status readEvery(std::vector<T>& out, Read read) {
        out.clear();
        BookLock lock;
        VdirReader::Overlay overlay;
        auto status = lockForReading(lock, overlay);
        if (!status.ok()) {
            return status;
        }
        std::vector<std::string> names;
        std::vector<std::string> regular; // known from the listing, sorted
        status = reader_.list(names, regular);
        if (!status.ok()) {
            return status;
        }
        for (const auto& [name, from] : overlay) {
            names.push_back(name);
        }
        std::sort(names.begin(), names.end());
        names.erase(std::unique(names.begin(), names.end()), names.end());
        VdirReader::Skipped skipped;
        status = read(names, overlay, regular, out, skipped);
        if (status.ok()) {
            for (auto& notice : reader_.notices(skipped)) {
                if (std::find(notices_.begin(), notices_.end(), notice) == notices_.end()) {
                    notices_.push_back(std::move(notice));
                }
            }
        }
        return status;
    }

    std::string folder_;
    Options options_;
    StoreFaults faults_;
    VdirReader reader_;
    std::string lockFile_;
    bool readOnly_ = false;
    std::vector<std::string> notices_;
};

Status openVdir(const std::string& folder, std::unique_ptr<ContactStore>& out,
                ContactStore::Options options, StoreFaults faults) {
    out.reset();
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) {
        return Status::ioError("Cannot read the address book folder " + folder + ": " +
                               std::strerror(errno));
    }
    ::closedir(dir);
    auto store = std::make_unique<VdirContactStore>(folder, std::move(options), std::move(faults));
    auto status = store->open();
    if (!status.ok()) {
        return status;
    }
    out = std::move(store);
    return Status::okStatus();
}

} // namespace

Status openVdirContactStore(const std::string& folder, std::unique_ptr<ContactStore>& out,
                            ContactStore::Options options) {
    return openVdir(folder, out, std::move(options), {});
}

Status openVdirContactStoreWithFaults(const std::string& folder, std::unique_ptr<ContactStore>& out,
                                      ContactStore::Options options, StoreFaults faults) {
    return openVdir(folder, out, std::move(options), std::move(faults));
}

} // namespace quillaby
