#include "contacts/AddressBookAccess.hpp"

#include "contacts/ContactsService.hpp"
#include "support/TempDir.hpp"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace quillaby {
namespace {

namespace fs = std::filesystem;

using testing::readFile;
using testing::TempDir;
using testing::writeFile;

const std::string kCard = "BEGIN:VCARD\nVERSION:3.0\nUID:u\nFN:X\nEND:VCARD\n";

// Answers with what the test set and remembers what it was offered.
class FixedChooser : public AddressBookChooser {
public:
    explicit FixedChooser(Answer answer) : answer_(std::move(answer)) {}
    void choose(const std::vector<AddressBookLocation>& offered,
                std::function<void(Answer)> done) override {
        offered_ = offered;
        ++asked_;
        done(answer_);
    }
    Answer answer_;
    std::vector<AddressBookLocation> offered_;
    int asked_ = 0;
};

TEST(AddressBookAccessTest, ParsesKhardAndVdirsyncerConfiguration) {
    AddressBookDiscovery::Places places{"/cfg", "/home/ana"};
    auto khard = AddressBookDiscovery::parseKhard(
        "# comment\n[general]\npath = /not/a/book\n[addressbooks]\n[[family]]\n"
        "    path = ~/.contacts/family/\n[[work]]\npath = \"$HOME/contacts work\"  \n"
        "[[nopath]]\n[contact table]\ndisplay = first_name\n",
        places);
    ASSERT_EQ(khard.size(), 2u);
    EXPECT_EQ(khard[0], (AddressBookLocation{AddressBookLocation::Kind::vdir,
                                             "/home/ana/.contacts/family", "family", "khard"}));
    EXPECT_EQ(khard[1].path, "/home/ana/contacts work");

    TempDir home;
    writeFile(fs::path(home.path()) / "contacts/default/a.vcf", kCard);
    writeFile(fs::path(home.path()) / "contacts/friends/b.vcf", kCard);
    fs::create_directories(fs::path(home.path()) / "contacts/empty");
    writeFile(fs::path(home.path()) / "flat/c.vcf", kCard);
    writeFile(fs::path(home.path()) / "all.vcf", kCard);
    AddressBookDiscovery::Places real{(home.path() / ".config").string(), home.path()};
    auto vdirsyncer = AddressBookDiscovery::parseVdirsyncer(
        "[general]\nstatus_path = \"~/.vdirsyncer/status/\"\n"
        "[pair contacts]\na = \"remote\"\nb = \"local\"\n"
        "[storage local]\ntype = \"filesystem\"\npath = \"~/contacts/\"\nfileext = \".vcf\"\n"
        "[storage flat]\ntype = \"filesystem\"\npath = \"~/flat\"\nfileext = \".vcf\"\n"
        "[storage calendars]\ntype = \"filesystem\"\npath = \"~/flat\"\nfileext = \".ics\"\n"
        "[storage one]\ntype = \"singlefile\"\npath = \"~/all.vcf\"\n"
        "[storage remote]\ntype = \"carddav\"\nurl = \"https://example.org/\"\n",
        real);
    std::vector<std::string> paths;
    for (const auto& b : vdirsyncer) {
        paths.push_back(b.path);
    }
    EXPECT_EQ(paths, (std::vector<std::string>{(home.path() / "contacts/default").string(),
                                               (home.path() / "contacts/friends").string(),
                                               (home.path() / "flat").string(),
                                               (home.path() / "all.vcf").string()}));
    EXPECT_EQ(vdirsyncer[0].name, "local/default");
    EXPECT_EQ(vdirsyncer[3].kind, AddressBookLocation::Kind::file);
}

TEST(AddressBookAccessTest, DiscoveryOffersExistingBooksOnce) {
    TempDir home;
    auto h = fs::path(home.path());
    writeFile(h / "books/family/a.vcf", kCard);
    writeFile(h / ".config/khard/khard.conf",
              "[addressbooks]\n[[family]]\npath = ~/books/family\n[[gone]]\npath = ~/books/gone\n");
    writeFile(
        h / ".config/vdirsyncer/config",
        "[storage local]\ntype = \"filesystem\"\npath = \"~/books/family\"\nfileext = \".vcf\"\n");
    auto books = AddressBookDiscovery::discover({(h / ".config").string(), home.path()});
    ASSERT_EQ(books.size(), 1u);
    EXPECT_EQ(books[0].source, "khard");
    EXPECT_TRUE(AddressBookDiscovery::discover({"/nonexistent", "/nonexistent"}).empty());
}

// KDE's Personal Contacts folder comes before khard's books when it exists;
// a book allowed is remembered with its kind and name.
TEST(AddressBookAccessTest, KdePersonalContactsComeFirstAndAreRemembered) {
    TempDir home;
    auto h = fs::path(home.path());
    writeFile(h / "books/family/a.vcf", kCard);
    writeFile(h / ".config/khard/khard.conf",
              "[addressbooks]\n[[family]]\npath = ~/books/family\n");
    AddressBookDiscovery::Places places{(h / ".config").string(), home.path()};
    ASSERT_EQ(AddressBookDiscovery::discover(places).size(), 1u); // no KDE folder yet
    writeFile(h / ".local/share/contacts/k.vcf", kCard);
    auto books = AddressBookDiscovery::discover(places);
    ASSERT_EQ(books.size(), 2u);
    EXPECT_EQ(books[0], (AddressBookLocation{AddressBookLocation::Kind::vdir,
                                             (h / ".local/share/contacts").string(),
                                             "Personal Contacts (KDE)", "kde"}));
    EXPECT_EQ(books[1].name, "family");

    auto settings = newInMemorySettingsStore();
    FixedChooser chooser({true, (h / ".local/share/contacts").string()});
    auto access = newAddressBookAccess(*settings, chooser, places);
    bool allowed = false;
    access->request([&](Status, bool yes) { allowed = yes; });
    EXPECT_TRUE(allowed);
    EXPECT_EQ(settings->text(AddressBookAccess::kKindKey), "folder");
    EXPECT_EQ(settings->text(AddressBookAccess::kNameKey), "Personal Contacts (KDE)");
    // Read back by a new access, as at the next start.
    auto again = newAddressBookAccess(*settings, chooser, places);
    EXPECT_EQ(again->authorization(), AddressBookAccess::Authorization::authorized);
    ASSERT_TRUE(again->book().has_value());
    EXPECT_EQ(again->book()->name, "Personal Contacts (KDE)");
    std::unique_ptr<ContactStore> store;
    EXPECT_TRUE(again->open(store).ok());
}

TEST(AddressBookAccessTest, AccessFollowsTheUsersChoiceAndTheBooksState) {
    using Access = ContactsService::Access;
    TempDir home;
    auto h = fs::path(home.path());
    writeFile(h / "book/a.vcf", kCard);
    writeFile(h / "single.vcf", kCard);
    writeFile(h / ".config/khard/khard.conf", "[addressbooks]\n[[mine]]\npath = ~/book\n");
    AddressBookDiscovery::Places places{(h / ".config").string(), home.path()};

    auto settings = newInMemorySettingsStore();
    FixedChooser chooser({false, ""});
    auto access = newAddressBookAccess(*settings, chooser, places);
    EXPECT_EQ(ContactsService::currentAccess(*access), Access::notDetermined);
    std::unique_ptr<ContactStore> store;
    EXPECT_FALSE(access->open(store).ok());

    // Refused: denied, and remembered.
    std::optional<Access> result;
    ContactsService::requestAccess(*access, [&](Access a) { result = a; });
    EXPECT_EQ(result, Access::denied);
    ASSERT_EQ(chooser.offered_.size(), 1u);
    EXPECT_EQ(chooser.offered_[0].path, (h / "book").string());
    EXPECT_EQ(settings->text(AddressBookAccess::kAnswerKey), "refused");
    EXPECT_EQ(newAddressBookAccess(*settings, chooser, places)->authorization(),
              AddressBookAccess::Authorization::denied);

    // Asked again ("Open Settings"), the user picks the offered folder.
    chooser.answer_ = {true, (h / "book").string()};
    ContactsService::requestAccess(*access, [&](Access a) { result = a; });
    EXPECT_EQ(result, Access::granted);
    ASSERT_TRUE(access->open(store).ok());
    std::vector<ContactRecord> records;
    ASSERT_TRUE(ContactsService::fetchAll(*store, records).ok());
    EXPECT_EQ(records.size(), 1u);

    // Another file chosen instead.
    chooser.answer_ = {true, (h / "single.vcf").string()};
    ContactsService::requestAccess(*access, [&](Access a) { result = a; });
    EXPECT_EQ(result, Access::granted);
    EXPECT_EQ(access->book()->kind, AddressBookLocation::Kind::file);

    // The chosen book disappears or becomes unreadable: denied.
    fs::remove(h / "single.vcf");
    EXPECT_EQ(ContactsService::currentAccess(*access), Access::denied);
    chooser.answer_ = {true, (h / "missing").string()};
    ContactsService::requestAccess(*access, [&](Access a) { result = a; });
    EXPECT_EQ(result, Access::denied);
    EXPECT_EQ(chooser.asked_, 4);
}

// Quitting with the question open is no answer: nothing earlier is undone.
TEST(AddressBookAccessTest, AWithdrawnQuestionChangesNothing) {
    using Access = ContactsService::Access;
    TempDir home;
    auto h = fs::path(home.path());
    writeFile(h / "book/a.vcf", kCard);
    AddressBookDiscovery::Places places{(h / ".config").string(), home.path()};
    auto settings = newInMemorySettingsStore();
    FixedChooser chooser({false, "", true});
    auto access = newAddressBookAccess(*settings, chooser, places);

    std::optional<Access> result;
    ContactsService::requestAccess(*access, [&](Access a) { result = a; });
    EXPECT_EQ(result, Access::denied); // not granted, for now
    EXPECT_EQ(access->authorization(), AddressBookAccess::Authorization::notDetermined);
    EXPECT_FALSE(settings->text(AddressBookAccess::kAnswerKey).has_value());

    chooser.answer_ = {true, (h / "book").string()};
    ContactsService::requestAccess(*access, [&](Access a) { result = a; });
    chooser.answer_ = {false, "", true};
    ContactsService::requestAccess(*access, [&](Access a) { result = a; });
    EXPECT_EQ(result, Access::granted);
    EXPECT_EQ(settings->text(AddressBookAccess::kAnswerKey), "allowed");
    EXPECT_EQ(settings->text(AddressBookAccess::kBookKey), (h / "book").string());
    EXPECT_EQ(chooser.asked_, 3);
}

} // namespace
} // namespace quillaby
