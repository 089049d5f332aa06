// The file stores against everything outside one merge: a second opener
// while it runs, a writer that died mid-way, a file edited after that, a
// read-only book, and the Trash that takes what a merge removes.
#include "contacts/ContactsService.hpp"
#include "contacts/stores/BookLock.hpp"
#include "contacts/stores/ContactStore.hpp"
#include "contacts/stores/StoreFaults.hpp"
#include "support/TempDir.hpp"

#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace quillaby {
namespace {

namespace fs = std::filesystem;
using testing::readFile;
using testing::TempDir;
using testing::writeFile;
using Files = std::map<std::string, std::string>; // name → bytes, lock files left out

std::string card(const std::string& uid, const std::string& body) {
    return "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:" + uid + "\r\nN:Mendes;Clara;;;\r\n" + body +
           "END:VCARD\r\n";
}
const std::string kA = card("a-1", "TEL;TYPE=CELL:+1 212 555 0147\r\nEMAIL:clara@x.org\r\n");
const std::string kB = card("b-2", "TEL;TYPE=WORK:212 555 0199\r\n");
const std::string kC = card("c-3", "EMAIL;TYPE=HOME:c.mendes@y.org\r\n");
const std::string kZ = "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:z-9\r\nN:Other;Pat;;;\r\nEND:VCARD\r\n";

Files files(const fs::path& folder) {
    Files out;
    for (const auto& e : fs::directory_iterator(folder)) {
        const auto name = e.path().filename().string();
        if (!name.ends_with(".quillaby.lock") && !name.ends_with(".quillaby-lock")) {
            out[name] = readFile(e.path());
        }
    }
    return out;
}

// A Trash for tests: moves each file into its own folder and remembers
// where it came from and what it held; the n-th move can be made to fail.
struct Trash {
    explicit Trash(fs::path folder, int fail = 0) : dir(std::move(folder)), failOnCall(fail) {}

    fs::path dir;
    std::vector<std::pair<std::string, std::string>> items; // original path, bytes
    int failOnCall = 0;
    int calls = 0;

    ContactStore::PutAside sink() {
        return [this](const std::string& path) {
            if (++calls == failOnCall) {
                return Status::ioError("The Trash is full.");
            }
            fs::create_directories(dir);
            const auto bytes = readFile(path);
            fs::rename(path,
                       dir / (std::to_string(calls) + "-" + fs::path(path).filename().string()));
            items.emplace_back(path, bytes);
            return Status::okStatus();
        };
    }
    bool holds(const std::string& path, const std::string& bytes) const {
        return std::find(items.begin(), items.end(), std::pair{path, bytes}) != items.end();
    }
};

struct Book {
    bool vdir;
    fs::path path; // the folder, or the .vcf file

    Status open(std::unique_ptr<ContactStore>& out, ContactStore::Options options = {},
                StoreFaults faults = {}) const {
        return vdir ? openVdirContactStoreWithFaults(path.string(), out, std::move(options),
                                                     std::move(faults))
                    : openVcfFileContactStoreWithFaults(path.string(), out, std::move(options),
                                                        std::move(faults));
    }
    fs::path folder() const { return vdir ? path : path.parent_path(); }
};

Book makeBook(const TempDir& dir, bool vdir) {
    if (vdir) {
        const Book book{true, dir / "book"};
        writeFile(book.path / "a.vcf", kA);
        writeFile(book.path / "b.vcf", kB);
        writeFile(book.path / "c.vcf", kC);
        writeFile(book.path / "z.vcf", kZ);
        return book;
    }
    const Book book{false, dir / "book" / "contacts.vcf"};
    writeFile(book.path, kA + kB + kC + kZ);
    return book;
}

// Merges the three Clara cards through a fresh store.
Status mergeClara(ContactStore& store) {
    std::vector<ContactRecord> all;
    auto status = ContactsService::fetchAll(store, all);
    if (!status.ok()) {
        return status;
    }
    std::erase_if(all, [](const ContactRecord& r) { return r.givenName != "Clara"; });
    return ContactsService::merge(store, all);
}

// A writer that dies (as by a kill) when it reaches `step`, holding the
// lock until then, with `trash` as its sink; at "trash" it dies as its sink
// is called.
void writerDiesAt(const Book& book, const std::string& step, Trash& trash) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ContactStore::Options options;
        options.putAside = trash.sink();
        if (step == "trash") {
            options.putAside = [](const std::string&) -> Status { ::_exit(0); };
        }
        const StoreFaults faults = [&](std::string_view at) {
            if (at == step) {
                ::_exit(0);
            }
            return Status::okStatus();
        };
        std::unique_ptr<ContactStore> store;
        if (book.open(store, options, faults).ok()) {
            mergeClara(*store);
        }
        ::_exit(1); // the step was never reached
    }
    int wstatus = 0;
    ::waitpid(child, &wstatus, 0);
    ASSERT_TRUE(WIFEXITED(wstatus) && WEXITSTATUS(wstatus) == 0) << "never reached " << step;
}

std::vector<std::string> phonesRead(const Book& book) {
    std::unique_ptr<ContactStore> store;
    std::vector<ContactRecord> records;
    EXPECT_TRUE(book.open(store).ok());
    if (store) {
        EXPECT_TRUE(ContactsService::fetchAll(*store, records).ok());
    }
    std::vector<std::string> out;
    for (const auto& r : records) {
        for (const auto& p : r.phones) {
            out.push_back(r.id + " " + p.value);
        }
    }
    return out;
}

bool anyNoticeHas(const ContactStore& store, const std::string& text) {
    for (const auto& n : store.notices()) {
        if (n.find(text) != std::string::npos) {
            return true;
        }
    }
    return false;
}

TEST(ContactStoreRecoveryTest, TheJournalAgainstOtherProgramsAndCrashes) {
    struct Case {
        const char* name;
        bool vdir;
        std::function<void(const Book&, Trash&)> run;
    };
    const std::vector<Case> cases = {
        {"a second opener during every step of a vdir merge neither reads nor undoes it", true,
         [](const Book& book, Trash&) {
             int tried = 0;
             const StoreFaults faults = [&](std::string_view) {
                 ++tried;
                 std::unique_ptr<ContactStore> second;
                 ContactStore::Options quick;
                 quick.lockWait = std::chrono::milliseconds(0);
                 auto status = book.open(second, quick);
                 std::vector<ContactStore::Contact> all;
                 if (status.ok()) {
                     status = second->readAll(all);
                 }
                 EXPECT_TRUE(BookLock::isBusy(status)) << status.message();
                 return Status::okStatus();
             };
             std::unique_ptr<ContactStore> store;
             ASSERT_TRUE(book.open(store, {}, faults).ok());
             ASSERT_TRUE(mergeClara(*store).ok());
             EXPECT_GE(tried, 7);
             EXPECT_EQ(phonesRead(book),
                       (std::vector<std::string>{"a.vcf +1 212 555 0147", "a.vcf 212 555 0199"}));
         }},
        {"a second opener during a single-file merge waits it out or says it is busy", false,
         [](const Book& book, Trash&) {
             const StoreFaults faults = [&](std::string_view step) {
                 if (step == "install") {
                     std::unique_ptr<ContactStore> second;
                     ContactStore::Options quick;
                     quick.lockWait = std::chrono::milliseconds(0);
                     EXPECT_TRUE(BookLock::isBusy(book.open(second, quick)));
                 }
                 return Status::okStatus();
             };
             std::unique_ptr<ContactStore> store;
             ASSERT_TRUE(book.open(store, {}, faults).ok());
             ASSERT_TRUE(mergeClara(*store).ok());
             EXPECT_EQ(phonesRead(book).size(), 2u);
         }},
        {"a dead writer's merge is undone on opening, and said so", true,
         [](const Book& book, Trash& trash) {
             const auto before = files(book.path);
             writerDiesAt(book, "remove", trash);
             EXPECT_NE(files(book.path), before);
             std::unique_ptr<ContactStore> store;
             ASSERT_TRUE(book.open(store).ok());
             EXPECT_EQ(files(book.path), before);
             EXPECT_TRUE(anyNoticeHas(*store, "was undone"));
         }},
        {"a kept file edited after the crash stays; its backup goes to the Trash", true,
         [](const Book& book, Trash& trash) {
             writerDiesAt(book, "sync", trash);
             const std::string edited = card("a-1", "TEL:+1 212 555 0000\r\n");
             writeFile(book.path / "a.vcf", edited); // khard, between crash and opening
             Trash later(trash.dir / "later");
             std::unique_ptr<ContactStore> store;
             ContactStore::Options options;
             options.putAside = later.sink();
             ASSERT_TRUE(book.open(store, options).ok());
             EXPECT_EQ(readFile(book.path / "a.vcf"), edited);
             EXPECT_EQ(readFile(book.path / "b.vcf"), kB);
             EXPECT_EQ(readFile(book.path / "c.vcf"), kC);
             ASSERT_EQ(later.items.size(), 1u);
             EXPECT_EQ(later.items[0].second, kA);
             EXPECT_TRUE(anyNoticeHas(*store, "a.vcf was changed"));
             EXPECT_EQ(files(book.path).size(), 4u); // no hidden file left
         }},
        {"an edit that kept the size and modification time after the crash stays", true,
         [](const Book& book, Trash& trash) {
             writerDiesAt(book, "sync", trash);
             const auto kept = book.path / "a.vcf";
             std::string edited = readFile(kept);
             const auto digit = edited.find("0147");
             ASSERT_NE(digit, std::string::npos);
             edited[digit] = '9'; // one digit, by a program that keeps the time
             struct stat st {};
             ASSERT_EQ(::stat(kept.c_str(), &st), 0);
             writeFile(kept, edited);
             const struct timespec times[2] = {st.st_atim, st.st_mtim};
             ASSERT_EQ(::utimensat(AT_FDCWD, kept.c_str(), times, 0), 0);
             Trash later(trash.dir / "later");
             std::unique_ptr<ContactStore> store;
             ContactStore::Options options;
             options.putAside = later.sink();
             ASSERT_TRUE(book.open(store, options).ok());
             EXPECT_EQ(readFile(kept), edited);
             ASSERT_EQ(later.items.size(), 1u);
             EXPECT_EQ(later.items[0].second, kA); // the text before the merge
             EXPECT_TRUE(anyNoticeHas(*store, "a.vcf was changed"));
         }},
        {"a copy of a single file on its way to the Trash goes on there at the next opening", false,
         [](const Book& book, Trash& trash) {
             const auto before = readFile(book.path);
             writerDiesAt(book, "trash", trash);
             Trash later(trash.dir / "later");
             std::unique_ptr<ContactStore> store;
             ContactStore::Options options;
             options.putAside = later.sink();
             ASSERT_TRUE(book.open(store, options).ok());
             EXPECT_EQ(files(book.folder()), (Files{{"contacts.vcf", before}}));
             ASSERT_EQ(later.items.size(), 1u);
             EXPECT_EQ(later.items[0].second, before);
             EXPECT_TRUE(anyNoticeHas(*store, "was moved to the Trash"));
         }},
        {"a removed card synced back after the crash stays; so does the newer kept file", true,
         [](const Book& book, Trash& trash) {
             writerDiesAt(book, "commit", trash);
             const std::string synced = card("b-2", "TEL;TYPE=WORK:212 555 0199\r\nNOTE:new\r\n");
             writeFile(book.path / "b.vcf", synced); // vdirsyncer, between crash and opening
             std::unique_ptr<ContactStore> store;
             ASSERT_TRUE(book.open(store).ok()); // no sink: the backup stays beside it
             EXPECT_EQ(readFile(book.path / "b.vcf"), synced);
             EXPECT_EQ(readFile(book.path / "b.vcf.quillaby-backup"), kB);
             EXPECT_EQ(readFile(book.path / "a.vcf"), kA);
             EXPECT_EQ(readFile(book.path / "c.vcf"), kC);
             EXPECT_TRUE(anyNoticeHas(*store, "kept beside it as b.vcf.quillaby-backup"));
         }},
        {"a dead writer's temporary copy of a single file is removed on opening", false,
         [](const Book& book, Trash& trash) {
             const auto before = readFile(book.path);
             writerDiesAt(book, "install", trash);
             const auto temp = book.folder() / ".contacts.vcf.quillaby-tmp";
             ASSERT_TRUE(fs::exists(temp));
             std::unique_ptr<ContactStore> store;
             ASSERT_TRUE(book.open(store).ok());
             EXPECT_FALSE(fs::exists(temp));
             EXPECT_EQ(readFile(book.path), before);
             EXPECT_EQ(files(book.folder()).size(), 1u);
             EXPECT_FALSE(store->notices().empty());
         }},
        {"a live writer's temporary file is left alone", false,
         [](const Book& book, Trash&) {
             const auto temp = book.folder() / ".contacts.vcf.quillaby-tmp";
             writeFile(temp, "half");
             std::string lockFile;
             ASSERT_TRUE(BookLock::fileFor(book.folder(), "contacts.vcf", lockFile).ok());
             const int fd = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
             ASSERT_GE(fd, 0);
             ASSERT_EQ(::flock(fd, LOCK_EX), 0); // another process is saving
             std::unique_ptr<ContactStore> store;
             ContactStore::Options quick;
             quick.lockWait = std::chrono::milliseconds(0);
             EXPECT_TRUE(BookLock::isBusy(book.open(store, quick)));
             EXPECT_EQ(readFile(temp), "half");
             ::close(fd);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        Trash trash(dir / "trash");
        c.run(makeBook(dir, c.vdir), trash);
    }
}

TEST(ContactStoreRecoveryTest, AReadOnlyVdirWithADeadWritersJournalIsReadAsBeforeItUnchanged) {
    if (testing::permissionsAreIgnored()) {
        GTEST_SKIP() << "permissions do not stop writes for this user (root)";
    }
    TempDir dir;
    Trash trash(dir / "trash");
    const Book book = makeBook(dir, true);
    writerDiesAt(book, "remove", trash);
    fs::permissions(book.path, fs::perms::owner_write, fs::perm_options::remove);
    const auto left = files(book.path);
    std::unique_ptr<ContactStore> store;
    const auto status = book.open(store);
    ASSERT_TRUE(status.ok()) << status.message();
    EXPECT_TRUE(anyNoticeHas(*store, "read-only"));
    std::vector<ContactRecord> records;
    ASSERT_TRUE(ContactsService::fetchAll(*store, records).ok());
    std::vector<std::string> seen;
    for (const auto& r : records) {
        seen.push_back(r.id + ":" + std::to_string(r.phones.size()));
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"a.vcf:1", "b.vcf:1", "c.vcf:0", "z.vcf:0"}));
    EXPECT_EQ(mergeClara(*store).code(), Status::Code::denied);
    EXPECT_EQ(files(book.path), left);
    fs::permissions(book.path, fs::perms::owner_write, fs::perm_options::add);
}

// What a merge removes or replaces goes to the Trash first; when the Trash
// refuses, nothing of the book changes.
TEST(ContactStoreRecoveryTest, MergesPutWhatTheyRemoveInTheTrash) {
    for (const bool vdir : {true, false}) {
        SCOPED_TRACE(vdir ? "vdir" : "single file");
        TempDir dir;
        const Book book = makeBook(dir, vdir);
        const auto before = files(book.folder());
        Trash trash(dir / "trash");
        ContactStore::Options options;
        options.putAside = trash.sink();
        std::unique_ptr<ContactStore> store;
        ASSERT_TRUE(book.open(store, options).ok());
        ASSERT_TRUE(mergeClara(*store).ok());
        if (vdir) {
            const auto at = [&](const char* name) { return (book.path / name).string(); };
            EXPECT_EQ(trash.items.size(), 3u);
            EXPECT_TRUE(trash.holds(at("a.vcf"), kA)); // the kept card's previous text
            EXPECT_TRUE(trash.holds(at("b.vcf"), kB));
            EXPECT_TRUE(trash.holds(at("c.vcf"), kC));
        } else {
            ASSERT_EQ(trash.items.size(), 1u);
            const auto name = fs::path(trash.items[0].first).filename().string();
            EXPECT_TRUE(name.starts_with("contacts before merge ")) << name;
            EXPECT_TRUE(name.ends_with(".vcf")) << name;
            EXPECT_EQ(trash.items[0].second, kA + kB + kC + kZ);
        }
        EXPECT_EQ(files(book.folder()).size(), vdir ? 2u : 1u);

        for (int failing = 1; failing <= (vdir ? 3 : 1); ++failing) {
            SCOPED_TRACE(failing);
            TempDir again;
            const Book fresh = makeBook(again, vdir);
            Trash refusing(again / "trash", failing);
            ContactStore::Options refused;
            refused.putAside = refusing.sink();
            std::unique_ptr<ContactStore> s;
            ASSERT_TRUE(fresh.open(s, refused).ok());
            EXPECT_EQ(mergeClara(*s).message(), "The Trash is full.");
            EXPECT_EQ(files(fresh.folder()), before);
        }
    }
}

} // namespace
} // namespace quillaby

namespace quillaby {
namespace {

// Merging many groups is one change of the book: one journal (vdir) or one
// rewrite and one copy in the Trash (single file), and each file the merge
// replaces or removes in the Trash once.
TEST(ContactStoreRecoveryTest, MergingManyGroupsIsOneChangeOfTheBook) {
    const std::string kZ2 =
        "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:z-10\r\nN:Other;Pat;;;\r\nTEL:+1 212 555 0111\r\n"
        "END:VCARD\r\n";
    for (const bool vdir : {true, false}) {
        SCOPED_TRACE(vdir ? "vdir" : "single file");
        TempDir dir;
        const Book book = makeBook(dir, vdir);
        if (vdir) {
            writeFile(book.path / "z2.vcf", kZ2);
        } else {
            writeFile(book.path, readFile(book.path) + kZ2);
        }
        Trash trash(dir / "trash");
        ContactStore::Options options;
        options.putAside = trash.sink();
        std::map<std::string, int> steps;
        const StoreFaults count = [&](std::string_view step) {
            ++steps[std::string(step)];
            return Status::okStatus();
        };
        std::unique_ptr<ContactStore> store;
        ASSERT_TRUE(book.open(store, options, count).ok());
        std::vector<ContactRecord> all;
        ASSERT_TRUE(ContactsService::fetchAll(*store, all).ok());
        std::vector<std::vector<ContactRecord>> groups(2);
        for (const auto& r : all) {
            groups[r.givenName == "Clara" ? 0 : 1].push_back(r);
        }
        const auto outcome = ContactsService::mergeGroups(*store, groups);
        ASSERT_TRUE(outcome.status.ok()) << outcome.status.message();
        EXPECT_EQ(outcome.removed, 3);
        EXPECT_EQ(outcome.failed, 0);
        EXPECT_EQ(steps["stage"], 1);
        EXPECT_EQ(steps["install"], 1);
        EXPECT_EQ(steps[vdir ? "journal" : "aside"], 1);
        EXPECT_EQ(trash.items.size(), vdir ? 5u : 1u);
        EXPECT_EQ(phonesRead(book).size(), 3u); // Clara's two numbers and Pat's
        EXPECT_EQ(files(book.folder()).size(), vdir ? 2u : 1u);
    }
}

// Finding duplicates writes nothing into the book's folder, which sync
// programs may upload: no lock file, nothing hidden. The lock lives in the
// user's runtime folder and still keeps a second opener out during a merge
// (see the journal tests above).
TEST(ContactStoreRecoveryTest, ReadingTheBookWritesNothingBesideIt) {
    for (const bool vdir : {true, false}) {
        SCOPED_TRACE(vdir ? "vdir" : "single file");
        TempDir dir;
        const Book book = makeBook(dir, vdir);
        const auto names = [&] {
            std::vector<std::string> out;
            for (const auto& e : fs::directory_iterator(book.folder())) {
                out.push_back(e.path().filename().string());
            }
            std::sort(out.begin(), out.end());
            return out;
        };
        const auto before = names();
        std::unique_ptr<ContactStore> store;
        ASSERT_TRUE(book.open(store).ok());
        std::vector<ContactRecord> records;
        ASSERT_TRUE(ContactsService::fetchAll(*store, records).ok());
        std::vector<ContactStore::Contact> contacts;
        ASSERT_TRUE(store->readAll(contacts).ok());
        ASSERT_TRUE(store->read({records.front().id}, contacts).ok());
        EXPECT_EQ(names(), before);
    }
}

// Before the merged book takes the old one's place it is read back: a new
// text that lost a value (a writer's fault, a disk that dropped bytes) is
// never installed, and the book stays as it was.
TEST(ContactStoreRecoveryTest, ABookThatDoesNotReadBackAsWrittenIsNotInstalled) {
    for (const bool vdir : {true, false}) {
        SCOPED_TRACE(vdir ? "vdir" : "single file");
        TempDir dir;
        const Book book = makeBook(dir, vdir);
        const auto before = files(book.folder());
        Trash trash(dir / "trash");
        ContactStore::Options options;
        options.putAside = trash.sink();
        // Between writing and reading back, a number loses a digit.
        const StoreFaults damage = [&](std::string_view step) {
            if (step == "check") {
                for (const auto& e : fs::directory_iterator(book.folder())) {
                    const auto name = e.path().filename().string();
                    if (name.find("quillaby-tmp") != std::string::npos ||
                        name.find("quillaby-merge.new") != std::string::npos) {
                        auto text = readFile(e.path());
                        const auto at = text.find("0199");
                        if (at != std::string::npos) {
                            text.erase(at, 1);
                            fs::remove(e.path());
                            writeFile(e.path(), text);
                        }
                    }
                }
            }
            return Status::okStatus();
        };
        std::unique_ptr<ContactStore> store;
        ASSERT_TRUE(book.open(store, options, damage).ok());
        const auto status = mergeClara(*store);
        EXPECT_EQ(status.code(), Status::Code::failed);
        EXPECT_NE(status.message().find("did not read back as written"), std::string::npos)
            << status.message();
        EXPECT_EQ(files(book.folder()), before);
        EXPECT_TRUE(trash.items.empty());
    }
}

} // namespace
} // namespace quillaby
