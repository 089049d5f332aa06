// The Evolution Data Server store against the real service: ctest runs this
// program through tests/support/eds-session.sh, which gives it a private
// session bus with EDS's registry and address-book factory and a book
// "Work" of an account beside GNOME's "Personal". The set-up talks to EDS
// through its client library directly, so what the store did is checked by
// EDS itself.
#include "contacts/ContactsService.hpp"
#include "contacts/eds/EdsAddressBooks.hpp"
#include "contacts/matching/ContactMatcher.hpp"
#include "contacts/stores/StoreFaults.hpp"
#include "contacts/stores/ContactStore.hpp"
#include "contacts/vcard/VCardCodec.hpp"
#include "contacts/vcard/VCardMapping.hpp"
#include "library/trash/TrashCan.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <libebook/libebook.h>
#include <set>

namespace quillaby {
namespace {

namespace fs = std::filesystem;

// GNOME's Personal book, opened by the test itself.
class Personal {
public:
    Personal() {
        GError* error = nullptr;
        registry_ = e_source_registry_new_sync(nullptr, &error);
        if (registry_ == nullptr) {
            why_ = error->message;
            g_error_free(error);
            return;
        }
        ESource* source = e_source_registry_ref_source(registry_, EdsAddressBooks::kPersonalUID);
        client_ = E_BOOK_CLIENT(
            e_book_client_connect_sync(source, static_cast<guint32>(-1), nullptr, &error));
        g_object_unref(source);
        if (client_ == nullptr) {
            why_ = error->message;
            g_error_free(error);
        }
    }
    ~Personal() {
        if (client_ != nullptr) {
            g_object_unref(client_);
        }
        if (registry_ != nullptr) {
            g_object_unref(registry_);
        }
    }

    bool ready() const { return client_ != nullptr; }
    const std::string& why() const { return why_; }

    // Adds cards; returns their UIDs in order.
    std::vector<std::string> add(const std::vector<std::string>& cards) {
        GSList* contacts = nullptr;
        for (auto it = cards.rbegin(); it != cards.rend(); ++it) {
            contacts = g_slist_prepend(contacts, e_contact_new_from_vcard(it->c_str()));
        }
        GSList* uids = nullptr;
        GError* error = nullptr;
        if (!e_book_client_add_contacts_sync(client_, contacts, E_BOOK_OPERATION_FLAG_NONE, &uids,
                                             nullptr, &error)) {
            ADD_FAILURE() << error->message;
            g_error_free(error);
        }
        g_slist_free_full(contacts, g_object_unref);
        std::vector<std::string> out;
        for (GSList* l = uids; l != nullptr; l = l->next) {
            out.emplace_back(static_cast<const char*>(l->data));
        }
        g_slist_free_full(uids, g_free);
        return out;
    }

    // Every contact as UID and vCard text.
    std::vector<std::pair<std::string, std::string>> all() {
        GSList* contacts = nullptr;
        GError* error = nullptr;
        std::vector<std::pair<std::string, std::string>> out;
        if (!e_book_client_get_contacts_sync(client_, "", &contacts, nullptr, &error)) {
            ADD_FAILURE() << error->message;
            g_error_free(error);
            return out;
        }
        for (GSList* l = contacts; l != nullptr; l = l->next) {
            auto* contact = E_CONTACT(l->data);
            gchar* text = e_vcard_to_string(E_VCARD(contact), EVC_FORMAT_VCARD_30);
            out.emplace_back(static_cast<const char*>(e_contact_get_const(contact, E_CONTACT_UID)),
                             text);
            g_free(text);
        }
        g_slist_free_full(contacts, g_object_unref);
        return out;
    }

    void clear() {
        GSList* uids = nullptr;
        for (const auto& [uid, card] : all()) {
            uids = g_slist_prepend(uids, g_strdup(uid.c_str()));
        }
        if (uids != nullptr) {
            e_book_client_remove_contacts_sync(client_, uids, E_BOOK_OPERATION_FLAG_NONE, nullptr,
                                               nullptr);
        }
        g_slist_free_full(uids, g_free);
    }

private:
    ESourceRegistry* registry_ = nullptr;
    EBookClient* client_ = nullptr;
    std::string why_;
};

std::string card(const std::string& name, const std::vector<std::string>& lines) {
    std::string out = "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:" + name + "\r\n";
    for (const auto& l : lines) {
        out += l + "\r\n";
    }
    return out + "END:VCARD\r\n";
}

std::set<std::string> values(const VCard& c, VCardMapping::List field) {
    std::set<std::string> out;
    for (auto i : VCardMapping::items(c, field)) {
        out.insert(VCardMapping::value(c, i));
    }
    return out;
}

fs::path trashFiles() {
    return fs::path(std::getenv("XDG_DATA_HOME")) / "Trash" / "files";
}

class EdsContactStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (std::getenv("QUILLABY_EDS_SESSION") == nullptr) {
            GTEST_SKIP() << "Evolution Data Server is tested in a session of its own: run this "
                            "program through tests/support/eds-session.sh (ctest does)";
        }
        if (!personal_.ready()) {
            GTEST_SKIP() << "Evolution Data Server did not start: " << personal_.why();
        }
        personal_.clear();
        fs::remove_all(trashFiles().parent_path());
    }

    std::unique_ptr<ContactStore> open(ContactStore::Options options = {}, StoreFaults faults = {}) {
        std::unique_ptr<ContactStore> store;
        auto status = openEdsContactStoreWithFaults(EdsAddressBooks::kPersonalUID, store,
                                                    std::move(options), std::move(faults));
        EXPECT_TRUE(status.ok()) << status.message();
        return store;
    }

    std::vector<ContactGroup> find() {
        auto store = open();
        std::vector<ContactRecord> records;
        auto status = ContactsService::fetchAll(*store, records);
        EXPECT_TRUE(status.ok()) << status.message();
        return ContactMatcher::groups(records);
    }

    Personal personal_;
    std::shared_ptr<TrashCan> trash_ = newDesktopTrashCan();
};

TEST_F(EdsContactStoreTest, MergesOnePersonSavedThriceAndPutsTheOriginalsInTheTrash) {
    auto uids = personal_.add({
        card("Ana Diaz",
             {"N:Diaz;Ana;;;", "TEL;TYPE=CELL:+34 600 111 222", "EMAIL;TYPE=HOME:ana@example.com"}),
        card("Ana Diaz", {"N:Diaz;Ana;;;", "TEL;TYPE=WORK:+34 910 333 444",
                          "EMAIL;TYPE=WORK:ana.diaz@work.example"}),
        card("Ana Diaz",
             {"N:Diaz;Ana;;;", "TEL;TYPE=HOME:+34 910 555 666",
              "ADR;TYPE=HOME:;;Calle Mayor 1;Madrid;;28013;Spain", "NOTE:met at the fair"}),
        card("Bruno Keller", {"N:Keller;Bruno;;;", "TEL:+41 44 555 0101"}),
    });
    ASSERT_EQ(uids.size(), 4u);
    const auto before = personal_.all();

    auto groups = find();
    ASSERT_EQ(groups.size(), 1u);
    ASSERT_EQ(groups[0].members.size(), 3u);
    for (const auto& m : groups[0].members) {
        EXPECT_NE(std::find(uids.begin(), uids.begin() + 3, m.id), uids.begin() + 3) << m.id;
    }

    ContactStore::Options options;
    options.putAside = [this](const std::string& path) { return trash_->moveToTrash(path); };
    auto store = open(options);
    auto status = ContactsService::merge(*store, groups[0].members);
    ASSERT_TRUE(status.ok()) << status.message();
    EXPECT_TRUE(store->notices().empty());

    // EDS holds the kept contact with every value of the three, and Bruno.
    const auto after = personal_.all();
    ASSERT_EQ(after.size(), 2u);
    const auto ana = std::find_if(after.begin(), after.end(), [&](const auto& c) {
        return c.second.find("Ana Diaz") != std::string::npos;
    });
    ASSERT_NE(ana, after.end());
    auto merged = VCardCodec::parse(ana->second).cards.at(0);
    EXPECT_EQ(values(merged, VCardMapping::List::phones),
              (std::set<std::string>{"+34 600 111 222", "+34 910 333 444", "+34 910 555 666"}));
    EXPECT_EQ(values(merged, VCardMapping::List::emails),
              (std::set<std::string>{"ana@example.com", "ana.diaz@work.example"}));
    EXPECT_EQ(VCardMapping::items(merged, VCardMapping::List::postalAddresses).size(), 1u);

    // The Trash holds one .vcf with the three cards as they were.
    std::vector<fs::path> trashed;
    for (const auto& e : fs::directory_iterator(trashFiles())) {
        trashed.push_back(e.path());
    }
    ASSERT_EQ(trashed.size(), 1u);
    EXPECT_EQ(trashed[0].extension(), ".vcf");
    EXPECT_EQ(trashed[0].filename().string().rfind("Personal (GNOME Contacts) before merge ", 0),
              0u)
        << trashed[0];
    EXPECT_TRUE(fs::exists(trashFiles().parent_path() / "info" /
                           (trashed[0].filename().string() + ".trashinfo")));
    std::string bytes;
    {
        std::FILE* f = std::fopen(trashed[0].c_str(), "rb");
        ASSERT_NE(f, nullptr);
        char buffer[4096];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) {
            bytes.append(buffer, n);
        }
        std::fclose(f);
    }
    const auto originals = VCardCodec::parse(bytes);
    ASSERT_EQ(originals.cards.size(), 3u);
    std::set<std::string> trashedUIDs;
    for (const auto& c : originals.cards) {
        trashedUIDs.insert(VCardCodec::text(c.properties[c.find("UID")]));
        EXPECT_EQ(values(c, VCardMapping::List::phones).size(), 1u); // as they were, unmerged
    }
    EXPECT_EQ(trashedUIDs, (std::set<std::string>{uids[0], uids[1], uids[2]}));
    EXPECT_TRUE(find().empty());
}

TEST_F(EdsContactStoreTest, AFailedRemovalPutsTheKeptContactBackAndSaysSo) {
    personal_.add({card("Ana Diaz", {"N:Diaz;Ana;;;", "TEL:+34 600 111 222"}),
                   card("Ana Diaz", {"N:Diaz;Ana;;;", "TEL:+34 910 333 444"})});
    const auto before = personal_.all();
    auto groups = find();
    ASSERT_EQ(groups.size(), 1u);

    auto store = open({}, [](std::string_view step) {
        return step == "remove" ? Status::ioError("refused") : Status::okStatus();
    });
    auto status = ContactsService::merge(*store, groups[0].members);
    EXPECT_FALSE(status.ok());
    auto after = personal_.all();
    std::sort(after.begin(), after.end());
    auto expected = before;
    std::sort(expected.begin(), expected.end());
    ASSERT_EQ(after.size(), 2u);
    for (std::size_t i = 0; i < after.size(); ++i) {
        EXPECT_EQ(after[i].first, expected[i].first);
        // The same values as before (EDS stamps a new REV).
        const auto a = VCardCodec::parse(after[i].second).cards.at(0);
        const auto e = VCardCodec::parse(expected[i].second).cards.at(0);
        EXPECT_EQ(values(a, VCardMapping::List::phones), values(e, VCardMapping::List::phones));
    }
    ASSERT_EQ(store->notices().size(), 1u);
    EXPECT_NE(store->notices()[0].find("put back as it was"), std::string::npos)
        << store->notices()[0];
}

TEST_F(EdsContactStoreTest, ReadingReportsProgressAndStopsWhenAsked) {
    std::vector<std::string> cards;
    for (int i = 0; i < 1200; ++i) {
        cards.push_back(
            card("Person " + std::to_string(i), {"N:" + std::to_string(i) + ";Person;;;",
                                                 "TEL:+1 212 555 " + std::to_string(1000 + i)}));
    }
    ASSERT_EQ(personal_.add(cards).size(), 1200u);

    std::vector<std::pair<std::int64_t, std::int64_t>> seen;
    ContactStore::Options options;
    options.watch.progress = [&](std::int64_t done, std::int64_t total) {
        seen.emplace_back(done, total);
    };
    auto store = open(options);
    std::vector<ContactRecord> records;
    ASSERT_TRUE(store->readRecords(records).ok());
    EXPECT_EQ(records.size(), 1200u);
    ASSERT_GE(seen.size(), 2u);
    EXPECT_EQ(seen.front(), (std::pair<std::int64_t, std::int64_t>{0, 1200}));
    EXPECT_EQ(seen.back(), (std::pair<std::int64_t, std::int64_t>{1200, 1200}));
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));

    bool stop = false;
    // Stop pressed as soon as the read reports: it ends before the next part.
    options.watch.progress = [&](std::int64_t, std::int64_t) { stop = true; };
    options.watch.cancelled = [&] { return stop; };
    store = open(options);
    auto status = store->readRecords(records);
    EXPECT_TRUE(status.isCancelled()) << status.message();
}

TEST_F(EdsContactStoreTest, ListsPersonalFirstThenTheBooksOfAccounts) {
    std::vector<AddressBookLocation> books;
    auto status = EdsAddressBooks::list(books);
    ASSERT_TRUE(status.ok()) << status.message();
    ASSERT_EQ(books.size(), 2u);
    EXPECT_EQ(books[0], (AddressBookLocation{AddressBookLocation::Kind::eds, "system-address-book",
                                             "Personal (GNOME Contacts)", "eds"}));
    EXPECT_EQ(books[1], (AddressBookLocation{AddressBookLocation::Kind::eds, "quillaby-test-work",
                                             "Work — jane@example.com", "eds"}));
}

// Without a session bus nothing is loaded or waited for: one clear line.
TEST(EdsContactStoreWithoutBus, FailsAtOnceWithAClearLine) {
    const std::string bus =
        std::getenv("DBUS_SESSION_BUS_ADDRESS") ? std::getenv("DBUS_SESSION_BUS_ADDRESS") : "";
    const std::string runtime =
        std::getenv("XDG_RUNTIME_DIR") ? std::getenv("XDG_RUNTIME_DIR") : "";
    ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
    ::setenv("XDG_RUNTIME_DIR", "/nonexistent", 1);
    std::unique_ptr<ContactStore> store;
    auto status = openEdsContactStore(EdsAddressBooks::kPersonalUID, store);
    std::vector<AddressBookLocation> books;
    auto listed = EdsAddressBooks::list(books);
    if (!bus.empty()) {
        ::setenv("DBUS_SESSION_BUS_ADDRESS", bus.c_str(), 1);
    }
    ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    EXPECT_EQ(store, nullptr);
    EXPECT_EQ(status.code(), Status::Code::notFound);
    EXPECT_NE(status.message().find("no desktop session bus"), std::string::npos)
        << status.message();
    EXPECT_EQ(listed, status);
    EXPECT_TRUE(books.empty());
}

} // namespace
} // namespace quillaby
