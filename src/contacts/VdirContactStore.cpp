// The vdir store: a folder of .vcf files, one contact each, the file name
// being the contact's identifier.
//
// A save is made all-or-nothing with a journal in the folder (hidden files,
// which vdir readers skip):
//   1. the rewritten kept contact is written to ".quillaby-merge.new" and flushed;
//   2. the journal naming the kept file and the files to remove is written,
//      flushed and renamed into place: from here a failure rolls back;
//   3. the kept file is renamed to a backup, the new file takes its name, each
//      removed file is renamed to a backup; the folder is flushed;
//   4. the journal is removed (the commit point) and the backups deleted.
// Opening the store with a journal present rolls the interrupted save back
// (every backup returns to its name); leftover hidden files without a journal
// are the remains of a committed save and are deleted.
#include "contacts/ContactStore.hpp"
#include "contacts/SafeFile.hpp"
#include "contacts/VCardCodec.hpp"

#include <algorithm>
#include <dirent.h>
#include <set>

namespace quillaby {

namespace {

// Every hidden file a save creates starts with this prefix; removeLeftovers deletes anything
// carrying it except the journal itself, which also covers the journal's temporary file and the
// staged file.
constexpr std::string_view kPrefix = ".quillaby-merge.";
constexpr const char* kJournal = ".quillaby-merge.journal";
constexpr const char* kJournalTemp = ".quillaby-merge.journal.tmp";
constexpr const char* kStaged = ".quillaby-merge.new";
// rollBack accepts a journal only when its first line equals this header, followed by the hex kept
// name, one hex line per removed file, and "end".
constexpr std::string_view kJournalHeader = "quillaby-merge 1";

// Backup 0 always holds the kept file and backup k+1 holds removals[k], the same order the names
// appear in the journal, so rollBack can pair the k-th journal name with backupName(k).
std::string backupName(std::size_t k) {
    return std::string(kPrefix) + "bak" + std::to_string(k);
}

// Two lowercase hex digits per byte, so any file name fits on one journal line without a newline;
// "a.vcf" becomes "612e766366".
std::string hex(std::string_view bytes) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// Inverse of hex: rejects an odd length and any character outside 0-9 and lowercase a-f, so
// uppercase hex counts as damage.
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

// Names starting with a dot never count, which keeps the journal, staged file and backups out of
// every listing; the name must also be longer than its extension.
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

class VdirContactStore final : public ContactStore {
public:
    VdirContactStore(std::string folder, StepHook hook)
        : folder_(std::move(folder)), hook_(std::move(hook)) {}

    // A readable journal means a save was interrupted after its journal was in place, so it is
    // rolled back; any read error other than notFound is returned unchanged; with no journal, only
    // stray hidden files remain to delete.
    Status recover() {
        std::string journal;
        auto status = SafeFile::read(path(kJournal), journal);
        if (status.ok()) {
            return rollBack(journal);
        }
        if (status.code() != Status::Code::notFound) {
            return status;
        }
        return removeLeftovers();
    }

    Status readAll(std::vector<Contact>& out) override {
        out.clear();
        std::vector<std::string> names;
        auto status = list(names);
        if (!status.ok()) {
            return status;
        }
        // Names come from list sorted, so contacts are returned in file-name order.
        return load(names, out);
    }

    Status read(const std::vector<std::string>& ids, std::vector<Contact>& out) override {
        out.clear();
        std::set<std::string> unique;
        for (const auto& id : ids) {
            // Identifiers that are not plain contact file names are dropped silently, and the set
            // removes duplicates, so asking for the same id twice yields one contact.
            if (SafeFile::isLeafName(id) && isContactFile(id)) {
                unique.insert(id);
            }
        }
        return load({unique.begin(), unique.end()}, out);
    }

    Status save(const Contact& update, const std::vector<std::string>& deleteIDs) override {
        if (!SafeFile::isLeafName(update.id) || !isContactFile(update.id) ||
            !SafeFile::isRegularFile(path(update.id))) {
            return Status::notFound("The contact to keep no longer exists.");
        }
        std::string current;
        auto status = SafeFile::read(path(update.id), current);
        if (!status.ok()) {
            return status;
        }
        auto doc = VCardCodec::parse(current);
        if (doc.cards.empty()) {
            return Status::notFound("The contact to keep no longer exists.");
        }
        // Only the first card is replaced; any further cards in the kept file are written back as
        // they were.
        doc.cards.front() = update.card;
        auto bytes = VCardCodec::write(doc);

        std::vector<std::string> removals;
        // Seeding the set with the kept id keeps it out of the removals even when the caller lists
        // it among the ids to delete.
        std::set<std::string> seen{update.id};
        for (const auto& id : deleteIDs) {
            if (!SafeFile::isLeafName(id) || !isContactFile(id) || !seen.insert(id).second ||
                !SafeFile::isRegularFile(path(id))) {
                continue; // gone already, or never one of ours
            }
            std::string other;
            // Deleting a file with several cards would lose contacts the caller never saw, so the
            // whole save is refused; a file that cannot be read is still queued for removal.
            if (SafeFile::read(path(id), other).ok() && VCardCodec::parse(other).cards.size() > 1) {
                return Status::invalid("The file " + id + " holds more than one contact.");
            }
            removals.push_back(id);
        }

        // Stage: nothing in the folder changes yet.
        status = step("stage");
        if (status.ok()) {
            status =
                SafeFile::writeNew(path(kStaged), bytes, SafeFile::modeOf(path(update.id), 0644));
        }
        if (!status.ok()) {
            SafeFile::remove(path(kStaged));
            return status;
        }
        // Names go in the same order as the backup numbers apply will use: kept file first, then
        // each removal.
        std::string journal = std::string(kJournalHeader) + "\n" + hex(update.id) + "\n";
        for (const auto& id : removals) {
            journal += hex(id) + "\n";
        }
        journal += "end\n";
        status = step("journal");
        if (status.ok()) {
            status = SafeFile::writeNew(path(kJournalTemp), journal, 0600);
        }
        if (status.ok()) {
            status = SafeFile::rename(path(kJournalTemp), path(kJournal));
        }
        if (status.ok()) {
            status = SafeFile::syncFolder(folder_);
        }
        if (!status.ok()) {
            SafeFile::remove(path(kJournalTemp));
            // If the rename succeeded but the folder flush failed, the journal is live; nothing
            // has been renamed yet, so rolling back only removes the journal and the staged file.
            if (SafeFile::exists(path(kJournal))) {
                rollBack(journal);
            }
            SafeFile::remove(path(kStaged));
            return status;
        }

        // Apply with renames only, so that every old file can come back.
        status = apply(update.id, removals);
        if (!status.ok()) {
            // rollBack restores whichever backups apply had already made, so a failure at any
            // rename leaves the folder as before the save.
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
            // The in-memory journal text is used, so the rollback works even if the journal file
            // was already removed but the folder flush failed.
            rollBack(journal);
            return status;
        }
        // The save has already committed here, so cleanup errors are ignored; leftovers are
        // deleted again the next time the store is opened.
        if (step("cleanup").ok()) {
            removeLeftovers();
        }
        return Status::okStatus();
    }

private:
    std::string path(std::string_view leaf) const { return SafeFile::join(folder_, leaf); }

    Status step(std::string_view name) const { return hook_ ? hook_(name) : Status::okStatus(); }

    Status apply(const std::string& keptID, const std::vector<std::string>& removals) {
        // The kept file is moved to backup 0 before the staged file takes its name, so its old
        // contents survive for rollBack; the first failure stops the sequence and leaves the
        // renames made so far for rollBack to undo.
        auto status = step("backup");
        if (status.ok()) {
            status = SafeFile::rename(path(keptID), path(backupName(0)));
        }
        if (status.ok()) {
            status = step("install");
        }
        if (status.ok()) {
            status = SafeFile::rename(path(kStaged), path(keptID));
        }
        for (std::size_t k = 0; status.ok() && k < removals.size(); ++k) {
            status = step("remove");
            if (status.ok()) {
                status = SafeFile::rename(path(removals[k]), path(backupName(k + 1)));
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

    // Puts every backup back under its name and forgets the save.
    Status rollBack(const std::string& journal) {
        std::vector<std::string> names;
        std::size_t start = 0;
        bool complete = false;
        bool header = true;
        // Any malformed line stops parsing before "end" is seen, so a truncated or damaged journal
        // renames nothing and is reported instead.
        while (start < journal.size()) {
            auto nl = journal.find('\n', start);
            if (nl == std::string::npos) {
                break;
            }
            std::string_view line(journal.data() + start, nl - start);
            start = nl + 1;
            if (header) {
                if (line != kJournalHeader) {
                    break;
                }
                header = false;
            } else if (line == "end") {
                complete = true;
                break;
            } else {
                std::string name;
                if (!unhex(line, name) || !SafeFile::isLeafName(name)) {
                    break;
                }
                names.push_back(name);
            }
        }
        if (!complete) {
            return Status::invalid("The merge journal in " + folder_ + " is damaged.");
        }
        // A missing backup means its rename never happened and the file still has its own name.
        // For a journal naming a.vcf then b.vcf, bak0 returns to a.vcf and bak1 to b.vcf.
        for (std::size_t k = 0; k < names.size(); ++k) {
            if (SafeFile::exists(path(backupName(k)))) {
                auto status = SafeFile::rename(path(backupName(k)), path(names[k]));
                if (!status.ok()) {
                    return status;
                }
            }
        }
        // The folder is flushed before the journal is removed, so the restored names are durable
        // before the evidence of the interrupted save disappears.
        auto status = SafeFile::syncFolder(folder_);
        if (status.ok()) {
            status = SafeFile::remove(path(kJournal));
        }
        if (status.ok()) {
            status = removeLeftovers();
        }
        return status;
    }

    // Deletes the hidden files of a finished or abandoned save (never the journal).
    Status removeLeftovers() {
        // Names are collected first and removed only after the directory is closed, so the folder
        // is not changed while it is being read.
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
        // The folder is flushed only when something was actually deleted.
        return leftovers.empty() ? Status::okStatus() : SafeFile::syncFolder(folder_);
    }

    // Names are appended to whatever the vector already holds; readAll passes an empty one.
    Status list(std::vector<std::string>& names) const {
        DIR* dir = ::opendir(folder_.c_str());
        if (!dir) {
            return Status::ioError("Cannot read the address book folder " + folder_);
        }
        while (auto* entry = ::readdir(dir)) {
            std::string_view name = entry->d_name;
            if (isContactFile(name)) {
                names.emplace_back(name);
            }
        }
        ::closedir(dir);
        // Sorting gives a stable order, since readdir returns entries in no defined order.
        std::sort(names.begin(), names.end());
        return Status::okStatus();
    }

    // Each file yields at most one contact, its first card, keyed by the file name; files that
    // parse to no cards are skipped, and the byte buffer is reused across files.
    Status load(const std::vector<std::string>& names, std::vector<Contact>& out) const {
        std::string bytes;
        for (const auto& name : names) {
            if (!SafeFile::isRegularFile(path(name))) {
                continue; // symbolic links could lead out of the folder
            }
            auto status = SafeFile::read(path(name), bytes);
            // A file removed or replaced between listing and reading is skipped rather than
            // failing the whole read.
            if (status.code() == Status::Code::notFound || status.code() == Status::Code::invalid) {
                continue; // gone or replaced by something else meanwhile
            }
            if (!status.ok()) {
                return status;
            }
            auto doc = VCardCodec::parse(bytes);
            if (!doc.cards.empty()) {
                out.push_back({name, std::move(doc.cards.front())});
            }
        }
        return Status::okStatus();
    }

    std::string folder_;
    StepHook hook_;
};

} // namespace

Status openVdirContactStore(const std::string& folder, std::unique_ptr<ContactStore>& out,
                            ContactStore::StepHook hook) {
    out.reset();
    // The folder is opened once only to confirm it is readable before the store is built.
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) {
        return Status::ioError("Cannot read the address book folder " + folder);
    }
    ::closedir(dir);
    auto store = std::make_unique<VdirContactStore>(folder, std::move(hook));
    // Recovery runs before the store is handed out, so an interrupted save is rolled back before
    // any read; on failure out stays empty.
    auto status = store->recover();
    if (!status.ok()) {
        return status;
    }
    out = std::move(store);
    return Status::okStatus();
}

} // namespace quillaby
