// The single-file store: every contact is one card of one .vcf file. A card's
// identifier is its UID when the UID is unique in the file; a card without
// one, or sharing it, gets a hash of its bytes (and "#n" for the n-th card
// with the same bytes or UID), stable while the card is unchanged. A save
// rewrites the whole file through a temporary file in the same folder that is
// flushed and renamed over the original, so readers see the old file or the
// new one, never a mix.
#include "contacts/ContactStore.hpp"
#include "contacts/SafeFile.hpp"
#include "contacts/VCardCodec.hpp"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <set>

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

std::vector<std::string> identifiers(const VCardDocument& doc) {
    std::map<std::string, int> uidCount;
    std::vector<std::string> uids;
    for (const auto& card : doc.cards) {
        auto i = card.find("UID");
        std::string uid = i == std::string::npos ? "" : VCardCodec::text(card.properties[i]);
        while (!uid.empty() && (uid.back() == ' ' || uid.back() == '\t')) {
            uid.pop_back();
        }
        uids.push_back(uid);
        if (!uid.empty()) {
            ++uidCount[uid];
        }
    }
    std::vector<std::string> ids;
    std::map<std::string, int> used;
    for (std::size_t i = 0; i < doc.cards.size(); ++i) {
        std::string id = !uids[i].empty() && uidCount[uids[i]] == 1
                             ? uids[i]
                             : fnv1a(VCardCodec::write(doc.cards[i]));
        int n = ++used[id];
        ids.push_back(n == 1 ? id : id + "#" + std::to_string(n));
    }
    return ids;
}

class VcfFileContactStore final : public ContactStore {
public:
    VcfFileContactStore(std::string file, StepHook hook)
        : file_(std::move(file)), hook_(std::move(hook)) {
        auto slash = file_.rfind('/');
        folder_ = slash == std::string::npos ? "." : slash == 0 ? "/" : file_.substr(0, slash);
        leaf_ = slash == std::string::npos ? file_ : file_.substr(slash + 1);
    }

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

    Status save(const Contact& update, const std::vector<std::string>& deleteIDs) override {
        VCardDocument doc;
        std::vector<std::string> ids;
        auto status = load(doc, ids);
        if (!status.ok()) {
            return status;
        }
        auto kept = std::find(ids.begin(), ids.end(), update.id);
        if (kept == ids.end()) {
            return Status::notFound("The contact to keep no longer exists.");
        }
        doc.cards[static_cast<std::size_t>(kept - ids.begin())] = update.card;
        std::set<std::string> removals(deleteIDs.begin(), deleteIDs.end());
        removals.erase(update.id);
        VCardDocument next;
        next.gaps = {doc.gaps.front()};
        for (std::size_t i = 0; i < doc.cards.size(); ++i) {
            if (removals.count(ids[i])) {
                next.gaps.back() += doc.gaps[i + 1]; // the text after a removed card stays
            } else {
                next.cards.push_back(std::move(doc.cards[i]));
                next.gaps.push_back(doc.gaps[i + 1]);
            }
        }
        auto bytes = VCardCodec::write(next);
        auto temp = SafeFile::join(folder_, "." + leaf_.substr(0, 200) + ".quillaby-tmp");
        SafeFile::remove(temp); // the remains of an earlier interrupted save
        status = step("stage");
        if (status.ok()) {
            status = SafeFile::writeNew(temp, bytes, SafeFile::modeOf(file_, 0644));
        }
        if (status.ok()) {
            status = step("install");
        }
        if (status.ok()) {
            status = SafeFile::rename(temp, file_);
        }
        if (!status.ok()) {
            SafeFile::remove(temp);
            return status;
        }
        // The new file is in place; a failed flush of the folder only risks
        // the rename on power loss, so it is not reported as a failed merge.
        SafeFile::syncFolder(folder_);
        return Status::okStatus();
    }

private:
    Status step(std::string_view name) const { return hook_ ? hook_(name) : Status::okStatus(); }

    Status load(VCardDocument& doc, std::vector<std::string>& ids) const {
        std::string bytes;
        auto status = SafeFile::read(file_, bytes);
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
    StepHook hook_;
};

} // namespace

Status openVcfFileContactStore(const std::string& file, std::unique_ptr<ContactStore>& out,
                               ContactStore::StepHook hook) {
    out.reset();
    // Work on the real file, so that a symbolic link to it stays a link.
    char resolved[PATH_MAX];
    if (!::realpath(file.c_str(), resolved)) {
        return Status::ioError("Cannot open the address book file " + file);
    }
    if (!SafeFile::isRegularFile(resolved)) {
        return Status::invalid("Not an address book file: " + file);
    }
    out = std::make_unique<VcfFileContactStore>(resolved, std::move(hook));
    return Status::okStatus();
}

} // namespace quillaby
