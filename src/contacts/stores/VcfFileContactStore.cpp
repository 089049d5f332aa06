// The single-file store: every contact is one card of one .vcf file. A card's
// identifier is its UID when the UID is unique in the file; a card without
// one, or sharing it, gets a hash of its bytes (and "#n" for the n-th card
// with the same bytes or UID), stable while the card is unchanged. A save
// rewrites the whole file once, however many merges it holds, through a
// temporary file in the same folder that is flushed, read back and checked,
// and renamed over the original, so readers see the old file or the new one,
// never a mix. Before that rename a copy of the whole file as it was goes to
// the put-aside sink (the Trash), named after the book and the time; the copy
// is made hidden, and a hidden note names it while it has its visible name,
// so a writer that dies there leaves no second book that readers of every
// .vcf in the folder would import. Saves hold the book's lock (BookLock),
// and opening the book removes what a writer that died left beside it.
#include "contacts/matching/KeyTable.hpp"
#include "contacts/stores/BookLock.hpp"
#include "contacts/stores/ContactStore.hpp"
#include "contacts/stores/ReadBack.hpp"
#include "contacts/stores/SafeFile.hpp"
#include "contacts/stores/StoreFaults.hpp"
#include "contacts/vcard/VCardCodec.hpp"
#include "contacts/vcard/VCardRecords.hpp"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <set>
#include <unistd.h>
#include <unordered_map>

namespace quillaby {

namespace {

std::string fnv1a(std::string_view bytes) {
    std::uint64_t h = 14695981039346656037ull;
    for (unsigned char c : bytes) {
        h ^= c;
        h *= 1099511628211ull;
    }
    static constexpr char digits[] = "0123456789abcdef";
    std::string out = "card-";
    for (int shift = 60; shift >= 0; shift -= 4) {
        out += digits[(h >> shift) & 15];
    }
    return out;
}

// True for a text that fnv1a could have made.
bool looksHashed(std::string_view id) {
    return id.size() == 21 && id.substr(0, 5) == "card-" &&
           std::all_of(id.begin() + 5, id.end(),
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// The identifiers of the cards with these UIDs (trailing blanks removed,
// empty when none); `cardBytes(i)` gives the bytes of card i.
template <class Bytes>
std::vector<std::string> identifiers(const std::vector<std::string>& uids, Bytes cardBytes) {
    // How many cards share each UID, counted at the first card with it.
    KeyTable firsts(uids.size());
    std::vector<std::size_t> firstOf(uids.size());
    std::vector<int> uidCount(uids.size());
    for (std::size_t i = 0; i < uids.size(); ++i) {
        if (!uids[i].empty()) {
            firstOf[i] = firsts.ownerOf(uids[i], KeyTable::hashOf(uids[i]), i);
            ++uidCount[firstOf[i]];
        }
    }
    // Identifiers made of unique UIDs differ from one another, and from a
    // hash unless they look like one; only those that may repeat are counted.
    std::unordered_map<std::string, int> used;
    std::vector<std::string> ids;
    ids.reserve(uids.size());
    for (std::size_t i = 0; i < uids.size(); ++i) {
        std::string id =
            !uids[i].empty() && uidCount[firstOf[i]] == 1 ? uids[i] : fnv1a(cardBytes(i));
        const int n = looksHashed(id) ? ++used[id] : 1;
        ids.push_back(n == 1 ? std::move(id) : id + "#" + std::to_string(n));
    }
    return ids;
}

std::vector<std::string> identifiers(const VCardDocument& doc) {
    std::vector<std::string> uids;
    uids.reserve(doc.cards.size());
    for (const auto& card : doc.cards) {
        auto i = card.find("UID");
        std::string uid = i == std::string::npos ? "" : VCardCodec::text(card.properties[i]);
        while (!uid.empty() && (uid.back() == ' ' || uid.back() == '\t')) {
            uid.pop_back();
        }
        uids.push_back(std::move(uid));
    }
    return identifiers(uids, [&](std::size_t i) { return VCardCodec::write(doc.cards[i]); });
}

// "Contacts before merge 2026-12-16 17.05.09.vcf" for "Contacts.vcf".
// A second copy within the same second gets " 2", " 3"… before the ending.
std::string asideName(const std::string& leaf, int n) {
    auto dot = leaf.rfind('.');
    std::string stem = dot == std::string::npos || dot == 0 ? leaf : leaf.substr(0, dot);
    std::string ext = dot == std::string::npos || dot == 0 ? ".vcf" : leaf.substr(dot);
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char when[32];
    std::strftime(when, sizeof when, "%Y-%m-%d %H.%M.%S", &local);
    return stem.substr(0, 150) + " before merge " + when + (n > 1 ? " " + std::to_string(n) : "") +
           ext;
}

class VcfFileContactStore final : public ContactStore {
public:
    VcfFileContactStore(std::string file, Options options, StoreFaults faults)
        : file_(std::move(file)), options_(std::move(options)), faults_(std::move(faults)) {
        auto slash = file_.rfind('/');
        folder_ = slash == std::string::npos ? "." : slash == 0 ? "/" : file_.substr(0, slash);
        leaf_ = slash == std::string::npos ? file_ : file_.substr(slash + 1);
        temp_ = hidden(".quillaby-tmp");
        asideTemp_ = hidden(".quillaby-aside");
        asideNote_ = hidden(".quillaby-aside-name");
    }

    // Finishes what a writer that died left beside the book, when no writer
    // holds the lock.
    Status open() {
        auto status = BookLock::fileFor(folder_, leaf_, lock_);
        if (!status.ok()) {
            return status;
        }
        if (!SafeFile::exists(temp_) && !SafeFile::exists(asideTemp_) &&
            !SafeFile::exists(asideNote_)) {
            return Status::okStatus();
        }
        BookLock lock;
        status = lock.take(lock_, BookLock::Mode::exclusive, options_.lockWait);
        if (!status.ok()) {
            return status;
        }
        if (!lock.held() || ::access(folder_.c_str(), W_OK) != 0) {
            return Status::okStatus(); // read-only: nothing can be removed, nothing to read
        }
        status = finishAside();
        if (!status.ok()) {
            return status;
        }
        SafeFile::remove(asideTemp_);
        if (SafeFile::exists(temp_)) {
            status = SafeFile::remove(temp_);
            if (status.ok()) {
                notices_.push_back("The unfinished copy of an interrupted merge beside " + file_ +
                                   " was removed; the address book was not changed by it.");
            }
        }
        return status;
    }

    std::vector<std::string> notices() const override { return notices_; }

    Status readAll(std::vector<Contact>& out) override {
        out.clear();
        VCardDocument doc;
        std::vector<std::string> ids;
        auto status = load(doc, ids);
        if (!status.ok()) {
            return status;
        }
        for (std::size_t i = 0; i < doc.cards.size(); ++i) {
            out.push_back({ids[i], std::move(doc.cards[i])});
        }
        return status;
    }

    Status readRecords(std::vector<ContactRecord>& out) override {
        out.clear();
        std::string bytes;
        auto status = readFile(bytes);
        if (!status.ok()) {
            return status;
        }
        auto cards = VCardRecords::read(bytes);
        const std::string empty = file_ + " holds text but no contact.";
        if (cards.empty() && bytes.find_first_not_of(" \t\r\n") != std::string::npos &&
            std::find(notices_.begin(), notices_.end(), empty) == notices_.end()) {
            notices_.push_back(empty);
        }
        std::vector<std::string> uids;
        uids.reserve(cards.size());
        for (auto& c : cards) {
            uids.push_back(std::move(c.uid));
        }
        auto ids = identifiers(uids, [&](std::size_t i) {
            return std::string_view(bytes).substr(cards[i].begin, cards[i].end - cards[i].begin);
        });
        out.reserve(cards.size());
        for (std::size_t i = 0; i < cards.size(); ++i) {
            out.push_back(std::move(cards[i].record));
            out.back().id = std::move(ids[i]);
        }
        return status;
    }

    Status read(const std::vector<std::string>& wanted, std::vector<Contact>& out) override {
        std::vector<Contact> all;
        auto status = readAll(all);
        out.clear();
        if (!status.ok()) {
            return status;
        }
        std::set<std::string> set(wanted.begin(), wanted.end());
        for (auto& c : all) {
            if (set.count(c.id)) {
                out.push_back(std::move(c));
            }
        }
        return status;
    }

    Status save(const std::vector<Change>& changes) override {
        if (changes.empty()) {
            return Status::okStatus();
        }
        BookLock lock;
        auto status = lock.take(lock_, BookLock::Mode::exclusive, options_.lockWait);
        if (!status.ok()) {
            return status;
        }
        if (!lock.held()) {
            return Status::denied("The address book " + file_ + " cannot be changed.");
        }
        std::string before;
        status = readFile(before);
        if (!status.ok()) {
            return status;
        }
        VCardDocument doc = VCardCodec::parse(before);
        const std::vector<std::string> ids = identifiers(doc);
        std::unordered_map<std::string, std::size_t> index;
        for (std::size_t i = 0; i < ids.size(); ++i) {
            index.emplace(ids[i], i);
        }
        std::vector<bool> kept(doc.cards.size());
        for (const auto& change : changes) {
            const auto at = index.find(change.update.id);
            if (at == index.end()) {
                return Status::notFound("The contact to keep no longer exists.");
            }
            if (kept[at->second]) {
                return Status::invalid("Two merges name the contact " + change.update.id + ".");
            }
            kept[at->second] = true;
            doc.cards[at->second] = change.update.card;
        }
        std::vector<bool> removed(doc.cards.size());
        for (const auto& change : changes) {
            for (const auto& id : change.removeIDs) {
                const auto at = index.find(id);
                if (at != index.end() && !kept[at->second]) {
                    removed[at->second] = true;
                }
            }
        }
        VCardDocument next;
        next.gaps = {doc.gaps.front()};
        for (std::size_t i = 0; i < doc.cards.size(); ++i) {
            if (removed[i]) {
                next.gaps.back() += doc.gaps[i + 1]; // the text after a removed card stays
            } else {
                next.cards.push_back(std::move(doc.cards[i]));
                next.gaps.push_back(doc.gaps[i + 1]);
            }
        }
        const auto bytes = VCardCodec::write(next);
        const mode_t mode = SafeFile::modeOf(file_, 0644);
        SafeFile::remove(temp_); // the remains of an earlier interrupted save
        SafeFile::remove(asideTemp_);
        status = step("stage");
        if (status.ok()) {
            status = SafeFile::writeNew(temp_, bytes, mode);
        }
        if (status.ok()) {
            status = step("check");
        }
        if (status.ok()) {
            status = checkReadBack(next);
        }
        if (status.ok() && options_.putAside) {
            status = putAside(before, mode);
        }
        if (status.ok()) {
            status = step("install");
        }
        if (status.ok()) {
            status = SafeFile::rename(temp_, file_);
        }
        if (!status.ok()) {
            SafeFile::remove(temp_);
            return status;
        }
        // The new file is in place; a failed flush of the folder only risks
        // the rename on power loss, so it is not reported as a failed merge.
        SafeFile::syncFolder(folder_);
        return Status::okStatus();
    }

private:
    // ".<book>.vcf<ending>" beside the book.
    std::string hidden(std::string_view ending) const {
        return SafeFile::join(folder_, "." + leaf_.substr(0, 200) + std::string(ending));
    }

    Status step(std::string_view name) const {
        return faults_ ? faults_(name) : Status::okStatus();
    }

    // The temporary file, read back from the disk: the same cards as `next`,
    // with the same identifiers and values.
    Status checkReadBack(const VCardDocument& next) const {
        std::string written;
        auto status = SafeFile::read(temp_, written);
        if (!status.ok()) {
            return status;
        }
        const auto read = VCardCodec::parse(written);
        if (read.cards.size() != next.cards.size()) {
            return ReadBack::mismatch(file_, std::to_string(read.cards.size()) +
                                                 " cards instead of " +
                                                 std::to_string(next.cards.size()));
        }
        if (identifiers(read) != identifiers(next)) {
            return ReadBack::mismatch(file_, "the cards' identifiers changed");
        }
        for (std::size_t i = 0; i < read.cards.size(); ++i) {
            if (!ReadBack::sameValues(next.cards[i], read.cards[i])) {
                return ReadBack::mismatch(file_,
                                          "a value of card " + std::to_string(i + 1) + " changed");
            }
        }
        return Status::okStatus();
    }

    // A copy of the whole book before the merge goes to the sink under a
    // name that says what it is. It is written hidden; a hidden note names
    // it for as long as it has its visible name, so the next opening can
    // finish the move if this process dies meanwhile.
    Status putAside(const std::string& before, mode_t mode) {
        auto status = step("aside");
        if (status.ok()) {
            status = SafeFile::writeNew(asideTemp_, before, mode);
        }
        std::string name = asideName(leaf_, 1);
        for (int n = 2; status.ok() && SafeFile::exists(SafeFile::join(folder_, name)); ++n) {
            name = asideName(leaf_, n);
        }
        const std::string aside = SafeFile::join(folder_, name);
        SafeFile::remove(asideNote_);
        if (status.ok()) {
            status = SafeFile::writeNew(asideNote_, name, 0600);
        }
        if (status.ok()) {
            status = SafeFile::rename(asideTemp_, aside);
        }
        if (!status.ok()) {
            SafeFile::remove(asideTemp_);
            SafeFile::remove(asideNote_);
            return status;
        }
        status = options_.putAside(aside);
        if (!status.ok()) {
            SafeFile::remove(aside);
        }
        SafeFile::remove(asideNote_);
        return status;
    }

    // The copy a dead writer was putting aside: still the book as it is (the
    // book is replaced only after the copy is gone), so it goes on to the
    // sink, or is deleted when there is none.
    Status finishAside() {
        std::string name;
        if (!SafeFile::read(asideNote_, name).ok()) {
            return SafeFile::remove(asideNote_);
        }
        const std::string aside = SafeFile::join(folder_, name);
        std::string copy;
        std::string book;
        if (SafeFile::isLeafName(name) && name.find(" before merge ") != std::string::npos &&
            name != leaf_ && SafeFile::read(aside, copy).ok() && readFile(book).ok() &&
            copy == book) {
            const bool toSink = options_.putAside && options_.putAside(aside).ok();
            if (!toSink) {
                SafeFile::remove(aside);
            }
            notices_.push_back("The copy of " + file_ +
                               " that an interrupted merge left beside it " +
                               (toSink ? "was moved to the Trash." : "was removed."));
        }
        return SafeFile::remove(asideNote_);
    }

    // The whole file, unless it is larger than the limit.
    Status readFile(std::string& bytes) const {
        SafeFile::Limit limit{options_.maxFileBytes};
        auto status = SafeFile::read(file_, bytes, limit);
        if (limit.tooLarge) {
            return Status::invalid(fileTooLargeText(options_.maxFileBytes));
        }
        return status;
    }

    Status load(VCardDocument& doc, std::vector<std::string>& ids) const {
        std::string bytes;
        auto status = readFile(bytes);
        if (!status.ok()) {
            return status;
        }
        doc = VCardCodec::parse(bytes);
        ids = identifiers(doc);
        return status;
    }

    std::string file_;
    std::string folder_;
    std::string leaf_;
    std::string temp_;
    std::string asideTemp_;
    std::string asideNote_;
    std::string lock_;
    Options options_;
    StoreFaults faults_;
    std::vector<std::string> notices_;
};

Status openVcfFile(const std::string& file, std::unique_ptr<ContactStore>& out,
                   ContactStore::Options options, StoreFaults faults) {
    out.reset();
    // Work on the real file, so that a symbolic link to it stays a link.
    char resolved[PATH_MAX];
    if (!::realpath(file.c_str(), resolved)) {
        return Status::ioError("Cannot open the address book file " + file + ": " +
                               std::strerror(errno));
    }
    if (!SafeFile::isRegularFile(resolved)) {
        return Status::invalid("Not an address book file: " + file);
    }
    auto store =
        std::make_unique<VcfFileContactStore>(resolved, std::move(options), std::move(faults));
    auto status = store->open();
    if (!status.ok()) {
        return status;
    }
    out = std::move(store);
    return Status::okStatus();
}

} // namespace

Status openVcfFileContactStore(const std::string& file, std::unique_ptr<ContactStore>& out,
                               ContactStore::Options options) {
    return openVcfFile(file, out, std::move(options), {});
}

Status openVcfFileContactStoreWithFaults(const std::string& file,
                                         std::unique_ptr<ContactStore>& out,
                                         ContactStore::Options options, StoreFaults faults) {
    return openVcfFile(file, out, std::move(options), std::move(faults));
}

} // namespace quillaby
