// The Evolution Data Server store: one address book of EDS (GNOME Contacts,
// Evolution, the desktop's online accounts) through its client library,
// never through the files EDS owns. A contact's identifier is its EDS UID
// and its card is what e_vcard_to_string gives, so searching and merging
// read the same vCard text as the file stores.
//
// EDS cannot change several contacts as one unit, so a save goes in the
// order that loses nothing: first the removed contacts and the kept
// contact's card as it was go to the put-aside sink (the Trash) as one .vcf
// named after the book and the time; then the kept contact is changed; then
// the others are removed. When the removal fails the kept contact is put
// back as it was, and a notice says what happened.
//
// Every GLib object of a handle is made and used under the handle's own
// main context, pushed as the thread's default for the length of each call,
// so EDS's signals never land in the window's main loop.
#include "contacts/eds/EdsAddressBooks.hpp"
#include "contacts/eds/EdsLibrary.hpp"
#include "contacts/stores/ContactStore.hpp"
#include "contacts/stores/SafeFile.hpp"
#include "contacts/stores/StoreFaults.hpp"
#include "contacts/vcard/VCardCodec.hpp"
#include "contacts/vcard/VCardRecords.hpp"

#include <cstdlib>
#include <ctime>
#include <sys/stat.h>
#include <set>
#include <unordered_set>

namespace quillaby {

namespace {

// Contacts fetched per step of a read. Each step costs EDS a query of its
// own: 50,000 contacts took 7.4 s in steps of 500 and 1.8 s in steps of
// 5,000 (one call for all: 2.4 s), and a step of 5,000 still lets progress
// move and Stop be heard within a fraction of a second.
constexpr int kReadPage = 5000;

// How long a connection waits for a remote book to come on line: not at all;
// EDS serves its cache meanwhile.
constexpr guint32 kNoWait = static_cast<guint32>(-1);

std::string errorText(const EdsLibrary& eds, GError* error, const std::string& fallback) {
    std::string text = error != nullptr && error->message != nullptr ? error->message : fallback;
    if (error != nullptr) {
        eds.g_error_free(error);
    }
    return text;
}

// The thread-default main context of one handle, for one call.
class ContextScope {
public:
    ContextScope(const EdsLibrary& eds, GMainContext* context) : eds_(eds), context_(context) {
        eds_.g_main_context_push_thread_default(context_);
    }
    ~ContextScope() { eds_.g_main_context_pop_thread_default(context_); }
    ContextScope(const ContextScope&) = delete;
    ContextScope& operator=(const ContextScope&) = delete;

private:
    const EdsLibrary& eds_;
    GMainContext* context_;
};

// "Personal before merge 2026-12-17 09.30.00.vcf", a name the Trash shows.
std::string asideName(const std::string& book, int n) {
    std::string stem;
    for (char c : book.substr(0, 120)) {
        stem += c == '/' || c == '\0' ? '-' : c;
    }
    if (stem.empty() || stem.front() == '.') {
        stem = "Contacts" + stem;
    }
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char when[32];
    std::strftime(when, sizeof when, "%Y-%m-%d %H.%M.%S", &local);
    return stem + " before merge " + when + (n > 1 ? " " + std::to_string(n) : "") + ".vcf";
}

// Where the .vcf for the Trash is written first: Quillaby's data folder,
// on the volume of the home Trash, so moving it there is a rename.
std::string asideFolder() {
    const char* data = std::getenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    std::string base = data != nullptr && *data == '/' ? data
                       : home != nullptr               ? std::string(home) + "/.local/share"
                                                       : std::string("/tmp");
    ::mkdir(base.c_str(), 0700);
    base += "/Quillaby";
    ::mkdir(base.c_str(), 0700);
    return base;
}

class EdsContactStore final : public ContactStore {
public:
    EdsContactStore(const EdsLibrary& eds, std::string uid, Options options, StoreFaults faults)
        : eds_(eds), uid_(std::move(uid)), options_(std::move(options)),
          faults_(std::move(faults)), context_(eds_.g_main_context_new()) {}

    ~EdsContactStore() override {
        {
            ContextScope scope(eds_, context_);
            if (client_ != nullptr) {
                eds_.g_object_unref(client_);
            }
            if (registry_ != nullptr) {
                eds_.g_object_unref(registry_);
            }
        }
        eds_.g_main_context_unref(context_);
    }

    EdsContactStore(const EdsContactStore&) = delete;
    EdsContactStore& operator=(const EdsContactStore&) = delete;

    Status open() {
        ContextScope scope(eds_, context_);
        GError* error = nullptr;
        registry_ = eds_.e_source_registry_new_sync(nullptr, &error);
        if (registry_ == nullptr) {
            return Status::ioError("Evolution Data Server could not be reached: " +
                                   errorText(eds_, error, "its address books are not available."));
        }
        ESource* source = eds_.e_source_registry_ref_source(registry_, uid_.c_str());
        if (source == nullptr ||
            !eds_.e_source_has_extension(source, E_SOURCE_EXTENSION_ADDRESS_BOOK)) {
            if (source != nullptr) {
                eds_.g_object_unref(source);
            }
            return Status::notFound("The address book " + uid_ +
                                    " is no longer in Evolution Data Server.");
        }
        name_ = EdsAddressBooks::displayName(eds_, registry_, source);
        client_ = eds_.e_book_client_connect_sync(source, kNoWait, nullptr, &error);
        eds_.g_object_unref(source);
        if (client_ == nullptr) {
            return Status::ioError("The address book “" + name_ + "” could not be opened: " +
                                   errorText(eds_, error, "Evolution Data Server gave no reason."));
        }
        return Status::okStatus();
    }

    std::string readOnlyReason() const override {
        if (eds_.e_client_is_readonly(client_) != FALSE) {
            return "“" + name_ +
                   "” is read-only (an account without the right to change it), so its "
                   "contacts can be searched but not merged.";
        }
        return {};
    }

    std::vector<std::string> notices() const override { return notices_; }

    Status readAll(std::vector<Contact>& out) override {
        out.clear();
        std::vector<std::string> uids;
        std::vector<std::string> cards;
        auto status = readCards(uids, cards);
        for (std::size_t i = 0; status.ok() && i < cards.size(); ++i) {
            out.push_back({std::move(uids[i]), cardOf(cards[i])});
        }
        return status;
    }

    // Every card's text joined, read by the same record reader as a .vcf.
    Status readRecords(std::vector<ContactRecord>& out) override {
        out.clear();
        std::vector<std::string> uids;
        std::vector<std::string> cards;
        auto status = readCards(uids, cards);
        if (!status.ok()) {
            return status;
        }
        std::string all;
        std::size_t size = 0;
        for (const auto& c : cards) {
            size += c.size() + 2;
        }
        all.reserve(size);
        for (auto& c : cards) {
            all += c;
            all += "\r\n";
            std::string().swap(c);
        }
        auto read = VCardRecords::read(all);
        if (read.size() == uids.size()) {
            out.reserve(read.size());
            for (std::size_t i = 0; i < read.size(); ++i) {
                out.push_back(std::move(read[i].record));
                out.back().id = std::move(uids[i]);
            }
            return status;
        }
        // A card EDS wrote that reads as more or fewer than one: each on its own.
        return ContactStore::readRecords(out);
    }

    Status read(const std::vector<std::string>& ids, std::vector<Contact>& out) override {
        out.clear();
        ContextScope scope(eds_, context_);
        std::unordered_set<std::string> seen;
        for (const auto& id : ids) {
            if (!seen.insert(id).second) {
                continue;
            }
            std::string card;
            bool found = false;
            auto status = fetch(id, card, found);
            if (!status.ok()) {
                return status;
            }
            if (found) {
                out.push_back({id, cardOf(card)});
            }
        }
        return Status::okStatus();
    }

    Status save(const std::vector<Change>& changes) override {
        if (auto why = readOnlyReason(); !why.empty()) {
            return Status::denied(why);
        }
        ContextScope scope(eds_, context_);
        // Every change is checked and every card it replaces or removes read
        // before anything changes, so that one .vcf in the Trash holds them all.
        struct Planned {
            std::string keptId;
            std::string before;
            std::vector<std::string> removed;
        };
        std::vector<Planned> planned;
        std::set<std::string> named;
        std::vector<std::string> asideCards;
        std::string befores;
        for (const Change& change : changes) {
            if (!named.insert(change.update.id).second) {
                return Status::invalid("Two merges name the same contact.");
            }
            Planned p{change.update.id, {}, {}};
            bool found = false;
            auto status = fetch(change.update.id, p.before, found);
            if (!status.ok()) {
                return status;
            }
            if (!found) {
                return Status::notFound("The contact to keep no longer exists.");
            }
            for (const auto& id : change.removeIDs) {
                if (id == change.update.id) {
                    continue;
                }
                if (!named.insert(id).second) {
                    return Status::invalid("Two merges name the same contact.");
                }
                std::string card;
                bool there = false;
                status = fetch(id, card, there);
                if (!status.ok()) {
                    return status;
                }
                if (there) {
                    p.removed.push_back(id);
                    asideCards.push_back(std::move(card));
                }
            }
            befores += p.before + "\r\n";
            planned.push_back(std::move(p));
        }
        if (options_.putAside) {
            auto status = putAside(befores, asideCards);
            if (!status.ok()) {
                return status;
            }
        }
        for (std::size_t i = 0; i < planned.size(); ++i) {
            const Planned& p = planned[i];
            auto status = step("update");
            if (status.ok()) {
                status = modify(p.keptId, VCardCodec::write(changes[i].update.card));
            }
            if (!status.ok()) {
                return status;
            }
            status = step("remove");
            if (status.ok()) {
                status = remove(p.removed);
            }
            if (status.ok()) {
                continue;
            }
            // The kept contact goes back to what it was, so the book holds
            // what it held before this merge (EDS removes a batch in one step
            // where it can); earlier merges of the run stay done.
            auto restored = modify(p.keptId, p.before);
            notices_.push_back(
                restored.ok()
                    ? "A merge in \u201c" + name_ + "\u201d could not remove the other contacts (" +
                          status.message() + "), so the kept contact was put back as it was."
                    : "A merge in \u201c" + name_ + "\u201d could not remove the other contacts (" +
                          status.message() +
                          "), and the kept contact could not be put back as it was: its earlier "
                          "card is in the Trash" +
                          (asideLeaf_.empty() ? "" : ", in \u201c" + asideLeaf_ + "\u201d") + ".");
            return status;
        }
        return Status::okStatus();
    }

private:
    Status step(std::string_view name) const {
        return faults_ ? faults_(name) : Status::okStatus();
    }

    VCard cardOf(const std::string& text) const {
        auto doc = VCardCodec::parse(text);
        return doc.cards.empty() ? VCard() : std::move(doc.cards.front());
    }

    std::string textOf(EContact* contact) const {
        gchar* text =
            eds_.e_vcard_to_string(reinterpret_cast<EVCard*>(contact), EVC_FORMAT_VCARD_30);
        std::string out = text != nullptr ? text : "";
        eds_.g_free(text);
        return out;
    }

    void take(GSList* contacts, std::vector<std::string>& uids, std::vector<std::string>& cards) {
        for (GSList* l = contacts; l != nullptr; l = l->next) {
            auto* contact = static_cast<EContact*>(l->data);
            const auto* uid =
                static_cast<const char*>(eds_.e_contact_get_const(contact, E_CONTACT_UID));
            uids.emplace_back(uid != nullptr ? uid : "");
            cards.push_back(textOf(contact));
        }
        eds_.g_slist_free_full(contacts, eds_.g_object_unref);
    }

    EBookClient* book() const { return reinterpret_cast<EBookClient*>(client_); }

    // Every contact's UID and card, in the user's order (family name, then
    // given name) through a cursor, page by page with progress and Stop; a
    // book whose back end has no cursors is read in one call.
    Status readCards(std::vector<std::string>& uids, std::vector<std::string>& cards) {
        ContextScope scope(eds_, context_);
        GError* error = nullptr;
        EContactField sort[] = {E_CONTACT_FAMILY_NAME, E_CONTACT_GIVEN_NAME};
        EBookCursorSortType order[] = {E_BOOK_CURSOR_SORT_ASCENDING, E_BOOK_CURSOR_SORT_ASCENDING};
        EBookClientCursor* cursor = nullptr;
        if (!eds_.e_book_client_get_cursor_sync(book(), nullptr, sort, order, 2, &cursor, nullptr,
                                                &error)) {
            eds_.g_error_free(error);
            error = nullptr;
            GSList* all = nullptr;
            if (!eds_.e_book_client_get_contacts_sync(book(), "", &all, nullptr, &error)) {
                return Status::ioError(errorText(eds_, error, "The contacts could not be read."));
            }
            take(all, uids, cards);
            report(cards.size(), cards.size());
            return Status::okStatus();
        }
        Status status;
        const auto total =
            static_cast<std::size_t>(std::max(0, eds_.e_book_client_cursor_get_total(cursor)));
        uids.reserve(total);
        cards.reserve(total);
        report(0, total);
        while (cards.size() < total) {
            if (options_.watch.cancelled && options_.watch.cancelled()) {
                status = Status::cancelled("Stopped.");
                break;
            }
            GSList* page = nullptr;
            const gint n = eds_.e_book_client_cursor_step_sync(
                cursor,
                static_cast<EBookCursorStepFlags>(E_BOOK_CURSOR_STEP_MOVE |
                                                  E_BOOK_CURSOR_STEP_FETCH),
                E_BOOK_CURSOR_ORIGIN_CURRENT, kReadPage, &page, nullptr, &error);
            if (n < 0) {
                status = Status::ioError(errorText(eds_, error, "The contacts could not be read."));
                break;
            }
            take(page, uids, cards);
            report(cards.size(), total);
            if (n == 0) {
                break; // contacts removed meanwhile
            }
        }
        eds_.g_object_unref(cursor);
        return status;
    }

    void report(std::size_t done, std::size_t total) const {
        if (options_.watch.progress) {
            options_.watch.progress(static_cast<std::int64_t>(done),
                                    static_cast<std::int64_t>(total));
        }
    }

    // One contact's card; `found` false (and ok) when EDS has no contact
    // with that UID.
    Status fetch(const std::string& uid, std::string& card, bool& found) {
        found = false;
        GError* error = nullptr;
        EContact* contact = nullptr;
        if (!eds_.e_book_client_get_contact_sync(book(), uid.c_str(), &contact, nullptr, &error)) {
            if (eds_.g_error_matches(error, eds_.e_book_client_error_quark(),
                                     E_BOOK_CLIENT_ERROR_CONTACT_NOT_FOUND)) {
                eds_.g_error_free(error);
                return Status::okStatus();
            }
            return Status::ioError(errorText(eds_, error, "A contact could not be read."));
        }
        found = true;
        card = textOf(contact);
        eds_.g_object_unref(contact);
        return Status::okStatus();
    }

    Status modify(const std::string& uid, const std::string& card) {
        EContact* contact = eds_.e_contact_new_from_vcard_with_uid(card.c_str(), uid.c_str());
        if (contact == nullptr) {
            return Status::invalid("The merged contact could not be made.");
        }
        GError* error = nullptr;
        const bool ok = eds_.e_book_client_modify_contact_sync(
                            book(), contact, E_BOOK_OPERATION_FLAG_NONE, nullptr, &error) != FALSE;
        eds_.g_object_unref(contact);
        return ok ? Status::okStatus()
                  : Status::ioError(
                        errorText(eds_, error, "The kept contact could not be changed."));
    }

    Status remove(const std::vector<std::string>& uids) {
        if (uids.empty()) {
            return Status::okStatus();
        }
        GSList* list = nullptr;
        for (auto it = uids.rbegin(); it != uids.rend(); ++it) {
            list = eds_.g_slist_prepend(list, const_cast<char*>(it->c_str()));
        }
        GError* error = nullptr;
        const bool ok = eds_.e_book_client_remove_contacts_sync(
                            book(), list, E_BOOK_OPERATION_FLAG_NONE, nullptr, &error) != FALSE;
        eds_.g_slist_free(list);
        return ok ? Status::okStatus()
                  : Status::ioError(
                        errorText(eds_, error, "The other contacts could not be removed."));
    }

    // The removed cards and the kept card as it was, as one .vcf for the sink.
    Status putAside(const std::string& kept, const std::vector<std::string>& removed) {
        std::string bytes;
        for (const auto& card : removed) {
            bytes += card + "\r\n";
        }
        bytes += kept + "\r\n";
        const std::string folder = asideFolder();
        std::string leaf = asideName(name_, 1);
        for (int n = 2; SafeFile::exists(SafeFile::join(folder, leaf)); ++n) {
            leaf = asideName(name_, n);
        }
        const std::string path = SafeFile::join(folder, leaf);
        auto status = step("aside");
        if (status.ok()) {
            status = SafeFile::writeNew(path, bytes, 0600);
        }
        if (status.ok()) {
            status = options_.putAside(path);
        }
        if (!status.ok()) {
            SafeFile::remove(path);
            return status;
        }
        asideLeaf_ = leaf;
        return status;
    }

    const EdsLibrary& eds_;
    std::string uid_;
    Options options_;
    StoreFaults faults_;
    GMainContext* context_;
    ESourceRegistry* registry_ = nullptr;
    EClient* client_ = nullptr;
    std::string name_;
    std::string asideLeaf_;
    std::vector<std::string> notices_;
};

} // namespace

Status openEdsContactStore(const std::string& uid, std::unique_ptr<ContactStore>& out,
                           ContactStore::Options options) {
    return openEdsContactStoreWithFaults(uid, out, std::move(options), {});
}

Status openEdsContactStoreWithFaults(const std::string& uid, std::unique_ptr<ContactStore>& out,
                                     ContactStore::Options options, StoreFaults faults) {
    out.reset();
    auto status = EdsLibrary::sessionBus();
    if (!status.ok()) {
        return status;
    }
    const EdsLibrary* eds = EdsLibrary::load(status);
    if (eds == nullptr) {
        return status;
    }
    auto store = std::make_unique<EdsContactStore>(*eds, uid, std::move(options), std::move(faults));
    status = store->open();
    if (status.ok()) {
        out = std::move(store);
    }
    return status;
}

} // namespace quillaby
