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
#include "contacts/OnThreads.hpp"
#include "contacts/stores/SafeFile.hpp"
#include "contacts/vcard/VCardCodec.hpp"
#include "contacts/vcard/VCardRecords.hpp"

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
// Reading a book uses up to this many threads, each for at least this many
// files (below that a thread costs more than it saves).
constexpr std::size_t kMaxReaders = 4;
constexpr std::size_t kFilesPerReader = 512;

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

bool isContactFile(std::string_view name) {
    if (name.empty() || name.front() == '.') {
        return false;
    }
    auto endsWith = [&](std::string_view ext) {
        return name.size() > ext.size() &&
               VCard::sameName(name.substr(name.size() - ext.size()), ext);
    };
    return endsWith(".vcf") || endsWith(".vcard");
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
        : folder_(std::move(folder)), options_(std::move(options)) {}

    // Called once by the opener.
    Status open() {
        readOnly_ = ::access(folder_.c_str(), W_OK) != 0;
        bool ours = false;
        auto status = scan(nullptr, &ours);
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
        return readEvery(out, [this](const auto& overlay, const auto&, auto&&... part) {
            return loadRange(overlay, part...);
        });
    }

    Status readRecords(std::vector<ContactRecord>& out) override {
        return readEvery(out, [this](auto&&... part) { return loadRecords(part...); });
    }

    Status read(const std::vector<std::string>& ids, std::vector<Contact>& out) override {
        out.clear();
        BookLock lock;
        std::map<std::string, std::string> overlay;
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
        return load({unique.begin(), unique.end()}, overlay, out);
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
    Status lockForReading(BookLock& lock, std::map<std::string, std::string>& overlay) {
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

    // The contact files of the folder (sorted), and whether any file of a
    // save is there; `regular` gets those the listing says are regular files.
    Status scan(std::vector<std::string>* names, bool* ours,
                std::vector<std::string>* regular = nullptr) const {
        DIR* dir = ::opendir(folder_.c_str());
        if (!dir) {
            return Status::ioError("Cannot read the address book folder " + folder_);
        }
        while (auto* entry = ::readdir(dir)) {
            std::string_view name = entry->d_name;
            if (names && isContactFile(name)) {
                names->emplace_back(name);
                if (regular && entry->d_type == DT_REG) {
                    regular->emplace_back(name);
                }
            }
            if (ours && name.substr(0, kPrefix.size()) == kPrefix) {
                *ours = true;
            }
        }
        ::closedir(dir);
        if (names) {
            std::sort(names->begin(), names->end());
        }
        if (regular) {
            std::sort(regular->begin(), regular->end());
        }
        return Status::okStatus();
    }

    // Reads every contact file, as the rollback of a dead writer's journal
    // would leave the folder, in parts on every core with
    // loadPart(overlay, regular, names, from, to, out, skipped), and notes
    // the files left out.
    template <class T, class LoadPart> Status readEvery(std::vector<T>& out, LoadPart loadPart) {
        out.clear();
        BookLock lock;
        std::map<std::string, std::string> overlay;
        auto status = lockForReading(lock, overlay);
        if (!status.ok()) {
            return status;
        }
        std::vector<std::string> names;
        std::vector<std::string> regular; // known from the listing, sorted
        status = scan(&names, nullptr, &regular);
        if (!status.ok()) {
            return status;
        }
        for (const auto& [name, from] : overlay) {
            names.push_back(name);
        }
        std::sort(names.begin(), names.end());
        names.erase(std::unique(names.begin(), names.end()), names.end());
        Skipped skipped;
        status = inParts<T>(names, out, skipped,
                            [&](auto&&... part) { return loadPart(overlay, regular, part...); });
        if (status.ok()) {
            note(skipped);
        }
        return status;
    }

    // Files left out of a read, for the notices.
    struct Skipped {
        std::vector<std::string> empty;    // hold no card
        std::vector<std::string> tooLarge; // above the size limit

        void add(Skipped&& other) {
            std::move(other.empty.begin(), other.empty.end(), std::back_inserter(empty));
            std::move(other.tooLarge.begin(), other.tooLarge.end(), std::back_inserter(tooLarge));
        }
    };

    // Runs `loadPart(names, from, to, out, skipped)` over parts of `names` on
    // every core (a large book is bound by reading and parsing), keeping the
    // order of `names`.
    template <class T, class LoadPart>
    Status inParts(const std::vector<std::string>& names, std::vector<T>& out, Skipped& skipped,
                   LoadPart loadPart) const {
        const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
        const std::size_t parts =
            std::min<std::size_t>(std::min<std::size_t>(cores, kMaxReaders),
                                  std::max<std::size_t>(1, names.size() / kFilesPerReader));
        std::vector<std::vector<T>> results(parts);
        std::vector<Skipped> skips(parts);
        std::vector<Status> statuses(parts);
        const auto work = [&](std::size_t part) {
            const std::size_t from = names.size() * part / parts;
            const std::size_t to = names.size() * (part + 1) / parts;
            statuses[part] = loadPart(names, from, to, results[part], skips[part]);
        };
        onThreads(parts, work);
        for (std::size_t part = 0; part < parts; ++part) {
            if (!statuses[part].ok()) {
                return statuses[part];
            }
        }
        out.reserve(out.size() + names.size());
        for (auto& r : results) {
            std::move(r.begin(), r.end(), std::back_inserter(out));
        }
        for (auto& s : skips) {
            skipped.add(std::move(s));
        }
        return Status::okStatus();
    }

    // Reads and parses the files, keeping the order of `names`; the files
    // left out are added to `skipped` when it is given.
    Status load(const std::vector<std::string>& names,
                const std::map<std::string, std::string>& overlay, std::vector<Contact>& out,
                Skipped* skipped = nullptr) const {
        Skipped ignored;
        return inParts<Contact>(names, out, skipped ? *skipped : ignored,
                                [&](auto&&... args) { return loadRange(overlay, args...); });
    }

    void note(const Skipped& skipped) {
        const std::string notices[] = {
            fileNotice(skipped.empty, "holds no contact", "hold no contact"),
            fileNotice(skipped.tooLarge, "is larger than " + sizeLimitText(options_.maxFileBytes),
                       "are larger than " + sizeLimitText(options_.maxFileBytes)),
        };
        for (const auto& notice : notices) {
            if (!notice.empty() &&
                std::find(notices_.begin(), notices_.end(), notice) == notices_.end()) {
                notices_.push_back(notice);
            }
        }
    }

    // "2 files in ~/c hold no contact and were left out: a.vcf, b.vcf."; empty
    // for no files.
    std::string fileNotice(const std::vector<std::string>& files, const std::string& one,
                           const std::string& many) const {
        constexpr std::size_t kNamed = 3; // more names would not fit one line
        if (files.empty()) {
            return {};
        }
        std::string text = files.size() == 1
                               ? "1 file in " + folder_ + " " + one + " and was left out: "
                               : std::to_string(files.size()) + " files in " + folder_ + " " +
                                     many + " and were left out: ";
        for (std::size_t i = 0; i < files.size() && i < kNamed; ++i) {
            text += (i ? ", " : "") + files[i];
        }
        return text + (files.size() > kNamed ? ", …" : ".");
    }

    // The folder, open for reading the files of one part.
    struct Folder {
        int fd = -1;
        ~Folder() {
            if (fd >= 0) {
                ::close(fd);
            }
        }
    };

    Status openFolder(Folder& folder) const {
        folder.fd = ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        return folder.fd < 0 ? Status::ioError("Cannot read the address book folder " + folder_)
                             : Status::okStatus();
    }

    Status loadRange(const std::map<std::string, std::string>& overlay,
                     const std::vector<std::string>& names, std::size_t from, std::size_t to,
                     std::vector<Contact>& out, Skipped& skipped) const {
        Folder folder;
        auto status = openFolder(folder);
        if (!status.ok()) {
            return status;
        }
        std::string bytes;
        for (std::size_t i = from; i < to; ++i) {
            const auto& name = names[i];
            const auto over = overlay.find(name);
            const std::string& leaf = over == overlay.end() ? name : over->second;
            if (!SafeFile::isRegularFileAt(folder.fd, leaf)) {
                continue; // symbolic links could lead out of the folder
            }
            SafeFile::Limit limit{options_.maxFileBytes};
            status = SafeFile::readAt(folder.fd, folder_, leaf, bytes, limit);
            if (limit.tooLarge) {
                skipped.tooLarge.push_back(name);
                continue;
            }
            if (status.code() == Status::Code::notFound || status.code() == Status::Code::invalid) {
                continue; // gone or replaced by something else meanwhile
            }
            if (!status.ok()) {
                return status;
            }
            auto doc = VCardCodec::parse(bytes);
            if (!doc.cards.empty()) {
                out.push_back({name, std::move(doc.cards.front())});
            } else {
                skipped.empty.push_back(name);
            }
        }
        return Status::okStatus();
    }

    // What reading one file gave.
    enum class Read { ok, gone, tooLarge };

    // Reads the file `leaf` of the folder into `buffer` (kept between files,
    // so most files cost one open, one read and one close), as
    // SafeFile::readAt does. `bytes` is what was read.
    Status readFile(int folder, const std::string& leaf, std::vector<char>& buffer,
                    std::string_view& bytes, Read& result) const {
        constexpr std::size_t kFirstBuffer = 64 * 1024;
        result = Read::ok;
        // Not blocking: something put in place of a file since the listing
        // (a pipe) cannot hold up the read.
        const int fd =
            ::openat(folder, leaf.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) {
            if (errno == ENOENT) {
                result = Read::gone;
                return Status::okStatus();
            }
            return Status::ioError("Cannot open " + SafeFile::join(folder_, leaf) + ": " +
                                   std::strerror(errno));
        }
        const std::unique_ptr<const int, void (*)(const int*)> closer(
            &fd, [](const int* f) { ::close(*f); });
        if (buffer.size() < kFirstBuffer) {
            buffer.resize(kFirstBuffer);
        }
        std::size_t used = 0;
        bool checked = false;
        for (;;) {
            if (used == buffer.size()) {
                // A large file: is it a file, and one we read?
                struct stat st {};
                if (!checked && (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) {
                    result = Read::gone;
                    return Status::okStatus();
                }
                if ((!checked && st.st_size > options_.maxFileBytes) ||
                    static_cast<long long>(used) > options_.maxFileBytes) {
                    result = Read::tooLarge;
                    return Status::okStatus();
                }
                buffer.resize(std::max(buffer.size() * 2,
                                       checked ? 0 : static_cast<std::size_t>(st.st_size) + 1));
                checked = true;
            }
            const auto n = ::read(fd, buffer.data() + used, buffer.size() - used);
            if (n < 0) {
                if (errno == EINTR) {
                    continue;
                }
                if (errno == EISDIR || errno == EAGAIN) {
                    result = Read::gone; // not a file any more
                    return Status::okStatus();
                }
                return Status::ioError("Cannot read " + SafeFile::join(folder_, leaf) + ": " +
                                       std::strerror(errno));
            }
            if (n == 0) {
                break;
            }
            used += static_cast<std::size_t>(n);
        }
        if (static_cast<long long>(used) > options_.maxFileBytes) {
            result = Read::tooLarge;
        }
        bytes = std::string_view(buffer.data(), used);
        return Status::okStatus();
    }

    // loadRange for a search: records straight from the text.
    Status loadRecords(const std::map<std::string, std::string>& overlay,
                       const std::vector<std::string>& regular,
                       const std::vector<std::string>& names, std::size_t from, std::size_t to,
                       std::vector<ContactRecord>& out, Skipped& skipped) const {
        Folder folder;
        auto status = openFolder(folder);
        if (!status.ok()) {
            return status;
        }
        std::vector<char> buffer;
        VCardRecords::Reader reader;
        std::vector<VCardRecords::Card> cards;
        out.reserve(to - from);
        for (std::size_t i = from; i < to; ++i) {
            const auto& name = names[i];
            const auto over = overlay.find(name);
            const std::string& leaf = over == overlay.end() ? name : over->second;
            // Symbolic links could lead out of the folder; the listing told
            // most files apart already.
            if ((over != overlay.end() ||
                 !std::binary_search(regular.begin(), regular.end(), name)) &&
                !SafeFile::isRegularFileAt(folder.fd, leaf)) {
                continue;
            }
            std::string_view bytes;
            Read result;
            status = readFile(folder.fd, leaf, buffer, bytes, result);
            if (!status.ok()) {
                return status;
            }
            if (result == Read::gone) {
                continue; // gone or replaced by something else meanwhile
            }
            if (result == Read::tooLarge) {
                skipped.tooLarge.push_back(name);
                continue;
            }
            cards.clear();
            reader.read(bytes, cards, 1);
            if (cards.empty()) {
                skipped.empty.push_back(name);
                continue;
            }
            out.push_back(std::move(cards.front().record));
            out.back().id = name;
        }
        return Status::okStatus();
    }

    std::string folder_;
    Options options_;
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
