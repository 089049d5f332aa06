#include "contacts/ContactsService.hpp"
#include "contacts/stores/ContactStore.hpp"
#include "contacts/stores/StoreFaults.hpp"
#include "contacts/vcard/VCardCodec.hpp"
#include "contacts/vcard/VCardMapping.hpp"
#include "support/TempDir.hpp"

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <random>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace quillaby {
namespace {

namespace fs = std::filesystem;
using Snapshot = std::map<std::string, std::string>; // name → bytes, hidden files included

using testing::readFile;
using testing::TempDir;
using testing::writeFile;

Snapshot snapshot(const std::string& folder) {
    Snapshot out;
    for (const auto& e : fs::directory_iterator(folder)) {
        if (e.path().filename() == ".quillaby.lock") {
            continue; // the book's lock file stays, empty, once made
        }
        out[e.path().filename().string()] = e.is_regular_file() ? readFile(e.path()) : "<dir>";
    }
    return out;
}

std::string vcard(const std::string& uid, const std::string& body) {
    return "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:" + uid + "\r\n" + body + "END:VCARD\r\n";
}

// Three duplicates of one person; a.vcf is kept (most fields), b and c go.
void fillBook(const std::string& folder) {
    writeFile(fs::path(folder) / "a.vcf",
              vcard("a-1",
                    "N:Mendes;Clara;;;\r\nFN:Clara Mendes\r\nTEL;TYPE=CELL:+1 212 555 0147\r\n"
                    "EMAIL:clara@x.org\r\nNOTE:keep this note\r\n"));
    writeFile(
        fs::path(folder) / "b.vcf",
        vcard("b-2", "N:Mendes;Clara;;;\r\nFN:Clara Mendes\r\nTEL;TYPE=WORK:212 555 0199\r\n"));
    writeFile(
        fs::path(folder) / "c.vcf",
        vcard("c-3", "N:Mendes;Clara;;;\r\nFN:Clara Mendes\r\nEMAIL;TYPE=HOME:c.mendes@y.org\r\n"));
    writeFile(fs::path(folder) / "z.vcf", vcard("z-9", "N:Other;Person;;;\r\nFN:Person Other\r\n"));
}

std::unique_ptr<ContactStore> open(const std::string& folder, StoreFaults faults = {}) {
    std::unique_ptr<ContactStore> store;
    auto status = openVdirContactStoreWithFaults(folder, store, {}, std::move(faults));
    EXPECT_TRUE(status.ok()) << status.message();
    return store;
}

Status mergeAll(ContactStore& store, std::vector<std::string> ids) {
    std::vector<ContactRecord> all;
    auto status = ContactsService::fetchAll(store, all);
    if (!status.ok()) {
        return status;
    }
    std::vector<ContactRecord> members;
    for (const auto& r : all) {
        if (std::find(ids.begin(), ids.end(), r.id) != ids.end()) {
            members.push_back(r);
        }
    }
    return ContactsService::merge(store, members);
}

// The folder after a successful merge of a, b, c, made once with no faults.
Snapshot mergedSnapshot() {
    TempDir dir;
    fillBook(dir.path());
    auto store = open(dir.path());
    EXPECT_TRUE(mergeAll(*store, {"a.vcf", "b.vcf", "c.vcf"}).ok());
    return snapshot(dir.path());
}

TEST(VdirContactStoreTest, ReadsOnlyContactFilesInsideTheFolder) {
    TempDir dir;
    TempDir outside;
    fillBook(dir.path());
    writeFile(fs::path(outside.path()) / "secret.vcf", vcard("s", "FN:Secret\r\n"));
    writeFile(fs::path(dir.path()) / ".hidden.vcf", vcard("h", "FN:Hidden\r\n"));
    writeFile(fs::path(dir.path()) / "notes.txt", "not a card");
    writeFile(fs::path(dir.path()) / "empty.vcf", "no card here\n");
    fs::create_directory(fs::path(dir.path()) / "folder.vcf");
    fs::create_symlink(fs::path(outside.path()) / "secret.vcf", fs::path(dir.path()) / "link.vcf");
    auto store = open(dir.path());
    std::vector<ContactStore::Contact> all;
    ASSERT_TRUE(store->readAll(all).ok());
    std::vector<std::string> ids;
    for (const auto& c : all) {
        ids.push_back(c.id);
    }
    EXPECT_EQ(ids, (std::vector<std::string>{"a.vcf", "b.vcf", "c.vcf", "z.vcf"}));
    // The user hears of the contact file that held nothing readable, once.
    ASSERT_TRUE(store->readAll(all).ok());
    EXPECT_EQ(store->notices(),
              (std::vector<std::string>{"1 file in " + dir.path().string() +
                                        " holds no contact and was left out: empty.vcf."}));

    std::vector<ContactStore::Contact> some;
    ASSERT_TRUE(
        store
            ->read({"z.vcf", "../" + fs::path(outside.path()).filename().string() + "/secret.vcf",
                    (outside.path() / "secret.vcf").string(), "link.vcf", "folder.vcf",
                    "missing.vcf", "a.vcf", "a.vcf", "", ".", ".."},
                   some)
            .ok());
    ASSERT_EQ(some.size(), 2u);
    EXPECT_EQ(some[0].id, "a.vcf");
    EXPECT_EQ(some[1].id, "z.vcf");
}

TEST(VdirContactStoreTest, SaveNeverTouchesAnythingOutsideTheFolder) {
    TempDir dir;
    TempDir outside;
    fillBook(dir.path());
    auto secret = fs::path(outside.path()) / "secret.vcf";
    writeFile(secret, vcard("s", "FN:Secret\r\n"));
    fs::create_symlink(secret, fs::path(dir.path()) / "link.vcf");
    auto before = snapshot(dir.path());
    auto store = open(dir.path());
    std::vector<ContactStore::Contact> kept;
    ASSERT_TRUE(store->read({"a.vcf"}, kept).ok());
    auto escape = "../" + fs::path(outside.path()).filename().string() + "/secret.vcf";
    // An update naming a path outside, or a link, is refused.
    for (const auto& id : {escape, std::string("link.vcf"), secret.string()}) {
        EXPECT_FALSE(store->save({{{id, kept[0].card}, {}}}).ok()) << id;
    }
    EXPECT_EQ(snapshot(dir.path()), before);
    // Removals naming them are ignored; the rest of the save goes ahead.
    ASSERT_TRUE(store->save({{kept[0], {escape, secret.string(), "link.vcf", "b.vcf"}}}).ok());
    EXPECT_TRUE(fs::exists(secret));
    EXPECT_TRUE(fs::is_symlink(fs::path(dir.path()) / "link.vcf"));
    EXPECT_FALSE(fs::exists(fs::path(dir.path()) / "b.vcf"));
}

TEST(VdirContactStoreTest, MergeRewritesTheKeptFileAndRemovesTheOthers) {
    TempDir dir;
    fillBook(dir.path());
    ::chmod((fs::path(dir.path()) / "a.vcf").c_str(), 0640);
    auto before = snapshot(dir.path());
    auto store = open(dir.path());
    ASSERT_TRUE(mergeAll(*store, {"a.vcf", "b.vcf", "c.vcf"}).ok());
    auto after = snapshot(dir.path());
    EXPECT_EQ(after.size(), 2u); // a.vcf and z.vcf, no leftovers
    EXPECT_EQ(after["z.vcf"], before["z.vcf"]);
    const auto& kept = after["a.vcf"];
    // The old lines, the note included, are there as they were; the new ones follow.
    auto oldBody =
        before["a.vcf"].substr(0, before["a.vcf"].size() - std::string("END:VCARD\r\n").size());
    EXPECT_EQ(kept.rfind(oldBody, 0), 0u);
    EXPECT_NE(kept.find("TEL;TYPE=WORK:212 555 0199\r\n"), std::string::npos);
    EXPECT_NE(kept.find("EMAIL;TYPE=HOME:c.mendes@y.org\r\n"), std::string::npos);
    EXPECT_EQ(fs::status(fs::path(dir.path()) / "a.vcf").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

TEST(VdirContactStoreTest, AFileHoldingSeveralCardsIsNeverDeleted) {
    TempDir dir;
    fillBook(dir.path());
    writeFile(fs::path(dir.path()) / "b.vcf",
              vcard("b-2", "N:Mendes;Clara;;;\r\nFN:Clara Mendes\r\n") +
                  vcard("b-3", "N:Someone;Else;;;\r\nFN:Else Someone\r\n"));
    auto before = snapshot(dir.path());
    auto store = open(dir.path());
    std::vector<ContactStore::Contact> kept;
    ASSERT_TRUE(store->read({"a.vcf"}, kept).ok());
    EXPECT_EQ(store->save({{kept[0], {"b.vcf"}}}).code(), Status::Code::invalid);
    EXPECT_EQ(snapshot(dir.path()), before);
}

TEST(VdirContactStoreTest, ContactsGoneSinceTheSearch) {
    {
        // The kept contact was deleted: nothing is written.
        TempDir dir;
        fillBook(dir.path());
        auto store = open(dir.path());
        std::vector<ContactRecord> records;
        ASSERT_TRUE(ContactsService::fetchAll(*store, records).ok());
        fs::remove(fs::path(dir.path()) / "a.vcf");
        auto before = snapshot(dir.path());
        records.pop_back(); // z.vcf is not part of the group
        EXPECT_TRUE(ContactsService::MergeError::is(ContactsService::merge(*store, records)));
        EXPECT_EQ(snapshot(dir.path()), before);
    }
    {
        // One contact to remove is already gone: the others merge as usual.
        TempDir dir;
        fillBook(dir.path());
        auto store = open(dir.path());
        std::vector<ContactRecord> records;
        ASSERT_TRUE(ContactsService::fetchAll(*store, records).ok());
        fs::remove(fs::path(dir.path()) / "b.vcf");
        records.pop_back();
        ASSERT_TRUE(ContactsService::merge(*store, records).ok());
        auto after = snapshot(dir.path());
        EXPECT_EQ(after.size(), 2u);
        EXPECT_NE(after["a.vcf"].find("c.mendes@y.org"), std::string::npos);
        EXPECT_EQ(after["a.vcf"].find("212 555 0199"), std::string::npos);
    }
}

TEST(VdirContactStoreTest, AFailureAtAnyStepLeavesEveryFileByteIdentical) {
    auto merged = mergedSnapshot();
    int failures = 0;
    for (int failAt = 0;; ++failAt) {
        TempDir dir;
        fillBook(dir.path());
        auto before = snapshot(dir.path());
        int calls = 0;
        std::string failedStep;
        auto store = open(dir.path(), [&](std::string_view step) {
            if (calls++ == failAt) {
                failedStep = step;
                return Status::ioError("injected");
            }
            return Status::okStatus();
        });
        auto status = mergeAll(*store, {"a.vcf", "b.vcf", "c.vcf"});
        if (failedStep.empty()) {
            ASSERT_TRUE(status.ok());
            break; // every step has failed once
        }
        ++failures;
        if (failedStep == "cleanup") {
            // After the commit point the merge stands; the next opening tidies up.
            EXPECT_TRUE(status.ok());
            open(dir.path());
            EXPECT_EQ(snapshot(dir.path()), merged);
            continue;
        }
        EXPECT_EQ(status.message(), "injected") << failedStep;
        EXPECT_EQ(snapshot(dir.path()), before) << "failed at " << failedStep;
    }
    // stage, backup, check, journal, install, remove ×2, sync, commit, cleanup
    EXPECT_EQ(failures, 10);
}

TEST(VdirContactStoreTest, AKillAtAnyMomentLeavesTheBookBeforeOrAfterOnceReopened) {
    auto merged = mergedSnapshot();
    std::mt19937 random(12345);
    int sawBefore = 0;
    int sawAfter = 0;
    int interrupted = 0;
    for (int round = 0; round < 120; ++round) {
        TempDir dir;
        fillBook(dir.path());
        auto before = snapshot(dir.path());
        // Half the rounds stop the child at a chosen step, half at a random time.
        bool atStep = round % 2 == 0;
        int stopAt = static_cast<int>(random() % 10);
        int delay = static_cast<int>(random() % 400);
        int pipeFds[2];
        ASSERT_EQ(::pipe(pipeFds), 0);
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(pipeFds[0]);
            int calls = 0;
            std::unique_ptr<ContactStore> store;
            const StoreFaults faults = [&](std::string_view) {
                if (atStep && calls++ == stopAt) {
                    char c = 'k';
                    (void)!::write(pipeFds[1], &c, 1);
                    ::pause(); // wait for the kill
                }
                return Status::okStatus();
            };
            openVdirContactStoreWithFaults(dir.path(), store, {}, faults);
            if (!atStep) {
                char c = 'g';
                (void)!::write(pipeFds[1], &c, 1);
            }
            mergeAll(*store, {"a.vcf", "b.vcf", "c.vcf"});
            ::_exit(0);
        }
        ::close(pipeFds[1]);
        char c = 0;
        bool signalled = ::read(pipeFds[0], &c, 1) == 1;
        ::close(pipeFds[0]);
        if (!atStep && signalled) {
            std::this_thread::sleep_for(std::chrono::microseconds(delay));
        }
        ::kill(child, SIGKILL);
        int wstatus = 0;
        ::waitpid(child, &wstatus, 0);
        auto raw = snapshot(dir.path());
        if (raw != before && raw != merged) {
            ++interrupted; // caught mid-commit
        }
        open(dir.path()); // recovery
        auto now = snapshot(dir.path());
        if (now == before) {
            ++sawBefore;
        } else if (now == merged) {
            ++sawAfter;
        } else {
            ADD_FAILURE() << "round " << round << ": neither before nor after";
        }
    }
    EXPECT_GT(sawBefore, 0);
    EXPECT_GT(sawAfter, 0);
    EXPECT_GT(interrupted, 0);
}

TEST(VdirContactStoreTest, ADamagedJournalStopsOpeningAndChangesNothing) {
    TempDir dir;
    fillBook(dir.path());
    writeFile(fs::path(dir.path()) / ".quillaby-merge.journal", "quillaby-merge 1\n6176.vcf\n");
    auto before = snapshot(dir.path());
    std::unique_ptr<ContactStore> store;
    EXPECT_FALSE(openVdirContactStore(dir.path(), store).ok());
    EXPECT_EQ(store, nullptr);
    EXPECT_EQ(snapshot(dir.path()), before);
}

// khard is an independent reader: what we merged must read back there too.
TEST(VdirContactStoreTest, KhardReadsTheMergedContact) {
    if (::access("/usr/bin/khard", X_OK) != 0) {
        GTEST_SKIP() << "khard is not installed (scripts/deps.sh installs it)";
    }
    TempDir dir;
    auto book = fs::path(dir.path()) / "book";
    fs::create_directory(book);
    writeFile(book / "kept.vcf",
              vcard("kept-1", "N:Ashby;Tom;;;\r\nFN:Tom Ashby\r\nTEL;TYPE=CELL:+1 212 555 0147\r\n"
                              "TEL;TYPE=HOME:+1 212 555 0100\r\nEMAIL;TYPE=HOME:tom@x.org\r\n"
                              "EMAIL;TYPE=WORK:tom@work.example\r\nNOTE:a note\\, kept\r\n"
                              "CATEGORIES:Family,Work\r\n"));
    writeFile(book / "other.vcf",
              vcard("other-2",
                    "N:Ashby;Thomas;Lee;;\r\nFN:Thomas Ashby\r\nNICKNAME:Tommy\r\n"
                    "ORG:Ashby & Co;Research\r\nTITLE:Chief\r\nBDAY:1980-04-15\r\n"
                    "TEL;TYPE=WORK:212 555 0199\r\nEMAIL;TYPE=WORK:thomas@ashby.example\r\n"
                    "ADR;TYPE=HOME:;;1 Main St;Springfield;IL;62701;USA\r\n"
                    "item1.URL:https://ashby.example\r\nitem1.X-ABLabel:_$!<HomePage>!$_\r\n"
                    "CATEGORIES:Climbing,Family\r\n"));
    auto store = open(book.string());
    ASSERT_TRUE(mergeAll(*store, {"kept.vcf", "other.vcf"}).ok());
    writeFile(fs::path(dir.path()) / "khard.conf",
              "[addressbooks]\n[[book]]\npath = " + book.string() +
                  "\n[general]\neditor = /bin/false\nmerge_editor = /bin/false\n"
                  "[vcard]\npreferred_version = 3.0\n");
    auto run = [&](const std::string& args) {
        std::string command = "HOME=" + dir.path().string() + " khard -c " + dir.path().string() +
                              "/khard.conf " + args + " </dev/null 2>&1";
        std::string out;
        if (FILE* pipe = ::popen(command.c_str(), "r")) {
            char buf[4096];
            std::size_t n;
            while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0) {
                out.append(buf, n);
            }
            ::pclose(pipe);
        }
        return out;
    };
    // One contact left; khard names it by its N parts, which gained the middle name.
    EXPECT_EQ(run("list --parsable"), "kept-1\tTom Lee Ashby\tbook\n");
    auto phones = run("phone --parsable");
    EXPECT_NE(phones.find("+1 212 555 0147\tTom Lee Ashby\tCELL"), std::string::npos) << phones;
    EXPECT_NE(phones.find("212 555 0199\tTom Lee Ashby\tWORK"), std::string::npos) << phones;
    auto emails = run("email --parsable");
    EXPECT_NE(emails.find("tom@x.org\tTom Lee Ashby\tHOME"), std::string::npos) << emails;
    EXPECT_NE(emails.find("thomas@ashby.example\tTom Lee Ashby\tWORK"), std::string::npos)
        << emails;
    auto addresses = run("postaddress --parsable");
    EXPECT_NE(addresses.find("'street': '1 Main St'"), std::string::npos) << addresses;
    EXPECT_NE(run("birthdays --parsable").find("1980.04.15\tTom Lee Ashby"), std::string::npos);
    auto details = run("show --format yaml kept-1");
    for (const char* expected :
         {"First name: Tom", "Additional: Lee", "Last name: Ashby", "Nickname: Tommy", "Ashby & Co",
          "Research", "Title: Chief", "https://ashby.example", "a note, kept", "Climbing"}) {
        EXPECT_NE(details.find(expected), std::string::npos) << expected << "\n" << details;
    }
}

} // namespace
} // namespace quillaby

namespace quillaby {
namespace {

// A large book is read in parts on several threads; what comes back is the
// same as one reader gives: every card once, in file-name order.
TEST(VdirContactStoreTest, ALargeBookReadsInFileNameOrder) {
    TempDir dir;
    std::vector<std::string> expected;
    for (int i = 0; i < 2100; ++i) {
        const std::string name = "c" + std::to_string(10000 + (i * 7919) % 2100) + ".vcf";
        writeFile(fs::path(dir.path()) / name,
                  vcard(name, "N:P" + name + ";Q;;;\r\nFN:Q P" + name + "\r\n"));
        expected.push_back(name);
    }
    std::sort(expected.begin(), expected.end());
    auto store = open(dir.path());
    std::vector<ContactStore::Contact> all;
    ASSERT_TRUE(store->readAll(all).ok());
    std::vector<std::string> ids;
    for (const auto& c : all) {
        ids.push_back(c.id);
        EXPECT_EQ(VCardCodec::text(c.card.properties[c.card.find("UID")]), c.id);
    }
    EXPECT_EQ(ids, expected);
}

} // namespace
} // namespace quillaby
