// The vdir store: a folder of .vcf files, one contact each, the file name
// being the contact's identifier.
//
// A save holds the book's lock (BookLock on ".quillaby.lock") from start to
// end and is made all-or-nothing with a journal in the folder (hidden files,
// which vdir readers skip):
//   1. the rewritten kept contact is written to ".quillaby-merge.new", and a
//      copy of every file the save replaces or removes to a backup
//      ".quillaby-merge.bakN" (with the file's modification time), all flushed;
//   2. the journal, naming each file with its size and modification time
//      before the save and those of the new file, is written, flushed and
//      renamed into place: from here a failure rolls back;
//   3. the old kept file is put aside (the Trash) or replaced, the new file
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
#include "contacts/stores/SafeFile.hpp"
#include "contacts/stores/VdirReader.hpp"
#include "contacts/vcard/VCardCodec.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <optional>
#include <set>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace quillaby {

namespace {

using SafeFile::Stamp;

bool isContactFile(std::string_view name) {
    return VdirReader::isContactFile(name);
}

constexpr std::string_view kPrefix = ".quillaby-merge.";
constexpr const char* kLock = ".quillaby.lock";
constexpr const char* kJournal = ".quillaby-merge.journal";
constexpr const char* kJournalTemp = ".quillaby-merge.journal.tmp";
constexpr const char* kStaged = ".quillaby-merge.new";
constexpr std::string_view kJournalHeaderV1 = "quillaby-merge 1";
constexpr std::string_view kJournalHeader = "quillaby-merge 2";
// A backup that could not go back to its name keeps it with this ending,
// which no vCard reader takes for a contact.
constexpr std::string_view kSetAsideSuffix = ".quillaby-backup";

std::string backupName(std::size_t k) {
    return std::string(kPrefix) + "bak" + std::to_string(k);
}

std::string hex(std::string_view bytes) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

bool unhex(std::string_view text, std::string& out) {
    if (text.size() % 2) {
        return false;
    }
    out.clear();
    auto value = [](char c) {
        return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
    };
    for (std::size_t i = 0; i < text.size(); i += 2) {
        int hi = value(text[i]);
        int lo = value(text[i + 1]);
        if (hi < 0 || lo < 0) {
            return false;
        }
        out += static_cast<char>(hi * 16 + lo);
    }
    return true;
}

// The journal: the files a save touches (the kept one first) with their
// stamps before it, and the stamp of the new kept file. Version 1 journals
// (older builds) have no stamps.
struct Journal {
    struct Entry {
        std::string name;
        std::optional<Stamp> before;
    };
    std::vector<Entry> entries;
    std::optional<Stamp> staged;

    std::string text() const {
        auto stampText = [](const std::optional<Stamp>& s) {
            return s ? std::to_string(s->size) + " " + std::to_string(s->mtimeNs)
                     : std::string("- -");
        };
        std::string out = std::string(kJournalHeader) + "\nnew " + stampText(staged) + "\n";
        for (const auto& e : entries) {
            out += hex(e.name) + " " + stampText(e.before) + "\n";
        }
        return out + "end\n";
    }

    static bool parseStamp(std::string_view size, std::string_view mtime,
                           std::optional<Stamp>& out) {
        if (size == "-" && mtime == "-") {
            out.reset();
            return true;
        }
        try {
            std::size_t used = 0;
            Stamp s;
            s.size = std::stoll(std::string(size), &used);
            if (used != size.size()) {
                return false;
            }
            s.mtimeNs = std::stoll(std::string(mtime), &used);
            if (used != mtime.size()) {
                return false;
            }
            out = s;
            return true;
        } catch (...) {
            return false;
        }
    }

    // False for a damaged or unknown journal.
    bool parse(const std::string& text) {
        entries.clear();
        staged.reset();
        std::vector<std::string_view> lines;
        for (std::size_t start = 0; start < text.size();) {
            auto nl = text.find('\n', start);
            if (nl == std::string::npos) {
                break; // a line without its end was never finished
            }
            lines.emplace_back(text.data() + start, nl - start);
            start = nl + 1;
        }
        if (lines.empty() || (lines[0] != kJournalHeader && lines[0] != kJournalHeaderV1)) {
            return false;
        }
        const bool v1 = lines[0] == kJournalHeaderV1;
        for (std::size_t i = 1; i < lines.size(); ++i) {
            const auto line = lines[i];
            if (line == "end") {
                return !entries.empty();
            }
            std::vector<std::string_view> words;
            for (std::size_t at = 0; at <= line.size();) {
                auto space = line.find(' ', at);
                words.push_back(
                    line.substr(at, space == std::string_view::npos ? line.npos : space - at));
                if (space == std::string_view::npos) {
                    break;
                }
                at = space + 1;
            }
            if (!v1 && i == 1) {
                if (words.size() != 3 || words[0] != "new" ||
                    !parseStamp(words[1], words[2], staged)) {
                    return false;
                }
                continue;
            }
            Entry e;
            if (words.size() != (v1 ? 1u : 3u) || !unhex(words[0], e.name) ||
                !SafeFile::isLeafName(e.name) ||
                (!v1 && !parseStamp(words[1], words[2], e.before))) {
                return false;
            }
            entries.push_back(std::move(e));
        }
        return false;
    }
};

// What the rollback does with one backup.
enum class Undo {
    none,     // no backup (never made, or already back)
    restore,  // the backup goes back to its name
    drop,     // the file is still the one the backup copies
    conflict, // the file was changed since: it stays, the backup is put aside
};

class VdirContactStore final : public ContactStore {
public:
    VdirContactStore(std::string folder, Options options)
        : folder_(std::move(folder)), options_(std::move(options)),
          reader_(folder_, options_.maxFileBytes) {}

    // Called once by the opener.
    Status open() {
        readOnly_ = ::access(folder_.c_str(), W_OK) != 0;
        bool ours = false;
        auto status = anyOfOurs(ours);
        if (!status.ok() || !ours) {
            return status;
        }
        if (readOnly_) {
            std::string text;
            status = SafeFile::read(path(kJournal), text);
            if (status.code() == Status::Code::notFound) {
                return Status::okStatus(); // remains of a finished save: harmless
            }
            Journal journal;
            if (!status.ok() || !journal.parse(text)) {
                return Status::invalid("The merge journal in " + folder_ + " is damaged.");
            }
            notices_.push_back("An interrupted merge in " + folder_ +
                               " could not be undone because the folder is read-only; the "
                               "contacts are shown as they were before it.");
            return Status::okStatus();
        }
        BookLock lock;
        status = lock.take(path(kLock), BookLock::Mode::exclusive, options_.lockWait);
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

    Status save(const Contact& update, const std::vector<std::string>& deleteIDs) override {
        if (readOnly_) {
            return Status::denied("The address book " + folder_ + " is read-only.");
        }
        BookLock lock;
        auto status = lock.take(path(kLock), BookLock::Mode::exclusive, options_.lockWait);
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
        if (!SafeFile::isLeafName(update.id) || !isContactFile(update.id) ||
            !SafeFile::isRegularFile(path(update.id))) {
            return Status::notFound("The contact to keep no longer exists.");
        }
        Journal journal;
        std::vector<std::string> originals(1);
        Stamp keptStamp;
        status = SafeFile::read(path(update.id), originals[0], &keptStamp);
        if (!status.ok()) {
            return status;
        }
        auto doc = VCardCodec::parse(originals[0]);
        if (doc.cards.empty()) {
            return Status::notFound("The contact to keep no longer exists.");
        }
        doc.cards.front() = update.card;
        auto bytes = VCardCodec::write(doc);
        journal.entries.push_back({update.id, keptStamp});

        std::set<std::string> seen{update.id};
        for (const auto& id : deleteIDs) {
            if (!SafeFile::isLeafName(id) || !isContactFile(id) || !seen.insert(id).second ||
                !SafeFile::isRegularFile(path(id))) {
                continue; // gone already, or never one of ours
            }
            std::string other;
            Stamp stamp;
            if (!SafeFile::read(path(id), other, &stamp).ok()) {
                continue; // gone meanwhile
            }
            if (VCardCodec::parse(other).cards.size() > 1) {
                return Status::invalid("The file " + id + " holds more than one contact.");
            }
            journal.entries.push_back({id, stamp});
            originals.push_back(std::move(other));
        }

        // Stage: nothing a reader sees changes yet.
        status = step("stage");
        if (status.ok()) {
            status =
                SafeFile::writeNew(path(kStaged), bytes, SafeFile::modeOf(path(update.id), 0644));
        }
        if (status.ok()) {
            journal.staged = SafeFile::stamp(path(kStaged));
            status = step("backup");
        }
        for (std::size_t k = 0; status.ok() && k < journal.entries.size(); ++k) {
            const auto& e = journal.entries[k];
            status = SafeFile::writeCopy(path(backupName(k)), originals[k],
                                         SafeFile::modeOf(path(e.name), 0644), *e.before);
        }
        if (!status.ok()) {
            removeLeftovers();
            return status;
        }
        const std::string text = journal.text();
        status = step("journal");
        if (status.ok()) {
            status = SafeFile::writeNew(path(kJournalTemp), text, 0600);
        }
        if (status.ok()) {
            status = SafeFile::rename(path(kJournalTemp), path(kJournal));
        }
        if (status.ok()) {
            status = SafeFile::syncFolder(folder_);
        }
        if (!status.ok()) {
            if (SafeFile::exists(path(kJournal))) {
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
            status = SafeFile::remove(path(kJournal));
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
    std::string path(std::string_view leaf) const { return SafeFile::join(folder_, leaf); }

    Status step(std::string_view name) const {
        return options_.hook ? options_.hook(name) : Status::okStatus();
    }

    // Puts a file aside through the sink, or deletes it when there is none.
    Status discard(const std::string& name) {
        return options_.putAside ? options_.putAside(path(name)) : SafeFile::remove(path(name));
    }

    Status apply(const Journal& journal) {
        const std::string& kept = journal.entries.front().name;
        auto status = step("install");
        if (status.ok() && options_.putAside) {
            status = options_.putAside(path(kept)); // the text before the merge
        }
        if (status.ok()) {
            status = SafeFile::rename(path(kStaged), path(kept));
        }
        for (std::size_t k = 1; status.ok() && k < journal.entries.size(); ++k) {
            status = step("remove");
            if (status.ok()) {
                status = discard(journal.entries[k].name);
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

    Undo undoOf(const Journal& journal, std::size_t k) const {
        if (!SafeFile::isRegularFile(path(backupName(k)))) {
            return Undo::none;
        }
        const auto& e = journal.entries[k];
        const auto now = SafeFile::stamp(path(e.name));
        if (!now && !SafeFile::exists(path(e.name))) {
            return Undo::restore;
        }
        if (now && e.before && *now == *e.before) {
            return Undo::drop;
        }
        if (k == 0 && now && journal.staged && *now == *journal.staged) {
            return Undo::restore; // our new file: the merge is undone
        }
        return Undo::conflict;
    }

    // Reads are made under a shared lock; a journal seen then is a dead
    // writer's, so the folder is read as its rollback would leave it.
    Status lockForReading(BookLock& lock, VdirReader::Overlay& overlay) {
        auto status = lock.take(path(kLock), BookLock::Mode::shared, options_.lockWait);
        if (!status.ok()) {
            return status;
        }
        std::string text;
        status = SafeFile::read(path(kJournal), text);
        if (status.code() == Status::Code::notFound) {
            return Status::okStatus();
        }
        Journal journal;
        if (!status.ok() || !journal.parse(text)) {
            return Status::invalid("The merge journal in " + folder_ + " is damaged.");
        }
        for (std::size_t k = 0; k < journal.entries.size(); ++k) {
            if (undoOf(journal, k) == Undo::restore && isContactFile(journal.entries[k].name)) {
                overlay[journal.entries[k].name] = backupName(k);
            }
        }
        return Status::okStatus();
    }

    // With the lock held exclusively: rolls back a journal, clears leftovers.
    Status recoverLocked() {
        std::string text;
        auto status = SafeFile::read(path(kJournal), text);
        if (status.code() == Status::Code::notFound) {
            return removeLeftovers();
        }
        Journal journal;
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
    Status rollBack(const Journal& journal) {
        for (std::size_t k = 0; k < journal.entries.size(); ++k) {
            const std::string& name = journal.entries[k].name;
            const std::string backup = backupName(k);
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
            status = SafeFile::remove(path(kJournal));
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
            if (name.substr(0, kPrefix.size()) == kPrefix && name != kJournal) {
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
            if (std::string_view(entry->d_name).substr(0, kPrefix.size()) == kPrefix) {
                ours = true;
            }
        }
        ::closedir(dir);
        return Status::okStatus();
    }

    // Reads every contact file, as the rollback of a dead writer's journal
    // would leave the folder, with read(reader, names, overlay, regular, out,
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
    VdirReader reader_;
    bool readOnly_ = false;
    std::vector<std::string> notices_;
};

} // namespace

Status openVdirContactStore(const std::string& folder, std::unique_ptr<ContactStore>& out,
                            ContactStore::Options options) {
    out.reset();
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) {
        return Status::ioError("Cannot read the address book folder " + folder);
    }
    ::closedir(dir);
    auto store = std::make_unique<VdirContactStore>(folder, std::move(options));
    auto status = store->open();
    if (!status.ok()) {
        return status;
    }
    out = std::move(store);
    return Status::okStatus();
}

} // namespace quillaby
