#include "contacts/ContactsService.hpp"
#include "contacts/stores/ContactStore.hpp"
#include "contacts/stores/StoreFaults.hpp"
#include "contacts/vcard/VCardCodec.hpp"
#include "support/TempDir.hpp"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace quillaby {
namespace {

namespace fs = std::filesystem;

using testing::readFile;
using testing::TempDir;
using testing::writeFile;

const std::string kAnna = "BEGIN:VCARD\nVERSION:3.0\nUID:anna\nN:Lima;Anna;;;\nTEL:212 555 0147\n"
                          "EMAIL:a@x.org\nEND:VCARD\n";
const std::string kAnna2 =
    "BEGIN:VCARD\nVERSION:3.0\nUID:anna-2\nN:Lima;Anna;;;\nTEL:212 555 0199\n"
    "END:VCARD\n";
const std::string kNoUid = "BEGIN:VCARD\nVERSION:2.1\nN:Lima;Anna\nEMAIL:other@x.org\nEND:VCARD\n";
const std::string kSameUidA = "BEGIN:VCARD\nVERSION:3.0\nUID:dup\nFN:Bo\nEND:VCARD\n";
const std::string kSameUidB = "BEGIN:VCARD\nVERSION:3.0\nUID:dup\nFN:Bo B\nEND:VCARD\n";

// Files beside the book, its lock file left out.
long filesBeside(const fs::path& folder) {
    long n = 0;
    for (const auto& e : fs::directory_iterator(folder)) {
        const auto name = e.path().filename().string();
        n += name.ends_with(".quillaby-lock") ? 0 : 1;
    }
    return n;
}

std::vector<std::string> ids(ContactStore& store) {
    std::vector<ContactStore::Contact> all;
    EXPECT_TRUE(store.readAll(all).ok());
    std::vector<std::string> out;
    for (const auto& c : all) {
        out.push_back(c.id);
    }
    return out;
}

TEST(VcfFileContactStoreTest, IdentifiersAreUidsOrStableHashes) {
    TempDir dir;
    auto file = dir.path() / "book.vcf";
    writeFile(file, kAnna + "\n" + kNoUid + kSameUidA + kSameUidB + kNoUid);
    std::unique_ptr<ContactStore> store;
    ASSERT_TRUE(openVcfFileContactStore(file.string(), store).ok());
    auto first = ids(*store);
    ASSERT_EQ(first.size(), 5u);
    EXPECT_EQ(first[0], "anna");
    // No UID, or a UID shared with another card: a hash of the bytes; a
    // second card with the same bytes gets "#2".
    EXPECT_EQ(first[1].rfind("card-", 0), 0u);
    EXPECT_EQ(first[4], first[1] + "#2");
    EXPECT_NE(first[2], "dup");
    EXPECT_NE(first[2], first[3]);
    EXPECT_EQ(ids(*store), first); // stable
}

TEST(VcfFileContactStoreTest, MergeRewritesTheFileKeepingEverythingElse) {
    TempDir dir;
    auto file = dir.path() / "book.vcf";
    const std::string other = "BEGIN:VCARD\nVERSION:3.0\nUID:zed\nFN:Zed\nEND:VCARD\n";
    writeFile(file, "garbage before\n" + kAnna + "\n" + other + kAnna2 + kNoUid + "tail");
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
    // A link to the book stays a link; the file behind it is rewritten.
    fs::create_symlink(file, dir.path() / "link.vcf");
    std::unique_ptr<ContactStore> store;
    ASSERT_TRUE(openVcfFileContactStore((dir.path() / "link.vcf").string(), store).ok());
    std::vector<ContactRecord> records;
    ASSERT_TRUE(ContactsService::fetchAll(*store, records).ok());
    std::vector<ContactRecord> members = {records[0], records[2], records[3]};
    ASSERT_TRUE(ContactsService::merge(*store, members).ok());
    EXPECT_TRUE(fs::is_symlink(dir.path() / "link.vcf"));
    auto bytes = readFile(file);
    EXPECT_EQ(bytes.rfind("garbage before\nBEGIN:VCARD\nVERSION:3.0\nUID:anna\nN:Lima;Anna;;;\n"
                          "TEL:212 555 0147\nEMAIL:a@x.org\n",
                          0),
              0u);
    EXPECT_NE(bytes.find("TEL:212 555 0199\nEMAIL:other@x.org\nEND:VCARD\n\n" + other + "tail"),
              std::string::npos)
        << bytes;
    EXPECT_EQ(ids(*store), (std::vector<std::string>{"anna", "zed"}));
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(filesBeside(dir.path()), 2);
}

TEST(VcfFileContactStoreTest, AFailedSaveLeavesTheFileByteIdentical) {
    for (const char* failing : {"stage", "install"}) {
        TempDir dir;
        auto file = dir.path() / "book.vcf";
        auto original = kAnna + kAnna2;
        writeFile(file, original);
        std::unique_ptr<ContactStore> store;
        const StoreFaults faults = [&](std::string_view step) {
            return step == failing ? Status::ioError("injected") : Status::okStatus();
        };
        ASSERT_TRUE(openVcfFileContactStoreWithFaults(file.string(), store, {}, faults).ok());
        std::vector<ContactRecord> records;
        ASSERT_TRUE(ContactsService::fetchAll(*store, records).ok());
        EXPECT_EQ(ContactsService::merge(*store, records).message(), "injected");
        EXPECT_EQ(readFile(file), original) << failing;
        EXPECT_EQ(filesBeside(dir.path()), 1);
    }
}

TEST(VcfFileContactStoreTest, TheKeptCardGoneIsAMergeErrorAndNothingChanges) {
    TempDir dir;
    auto file = dir.path() / "book.vcf";
    writeFile(file, kAnna + kAnna2);
    std::unique_ptr<ContactStore> store;
    ASSERT_TRUE(openVcfFileContactStore(file.string(), store).ok());
    std::vector<ContactRecord> records;
    ASSERT_TRUE(ContactsService::fetchAll(*store, records).ok());
    writeFile(file, kAnna2); // edited elsewhere after the search
    EXPECT_TRUE(ContactsService::MergeError::is(ContactsService::merge(*store, records)));
    EXPECT_EQ(readFile(file), kAnna2);
}

} // namespace
} // namespace quillaby

namespace quillaby {
namespace {

// A file of text without a card says so; one whose cards carry a group on
// BEGIN and END is read.
TEST(VcfFileContactStoreTest, AFileWithTextButNoCardSaysSo) {
    TempDir dir;
    auto file = dir.path() / "book.vcf";
    writeFile(file, "this is not a card\n");
    std::unique_ptr<ContactStore> store;
    ASSERT_TRUE(openVcfFileContactStore(file.string(), store).ok());
    std::vector<ContactRecord> records;
    ASSERT_TRUE(ContactsService::fetchAll(*store, records).ok());
    EXPECT_TRUE(records.empty());
    EXPECT_EQ(store->notices(),
              std::vector<std::string>{file.string() + " holds text but no contact."});

    writeFile(file, "home.begin:vcard\nversion:3.0\nfn:Grouped\nhome.end:vcard\n");
    ASSERT_TRUE(openVcfFileContactStore(file.string(), store).ok());
    ASSERT_TRUE(ContactsService::fetchAll(*store, records).ok());
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].fullName(), "Grouped");
    EXPECT_TRUE(store->notices().empty());
}

} // namespace
} // namespace quillaby
