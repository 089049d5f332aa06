#include "folders/FileDuplicateFinder.hpp"

#include "support/TempDir.hpp"

#include <algorithm>
#include <gtest/gtest.h>
#include <openssl/sha.h>
#include <set>

namespace quillaby {
namespace {

namespace fs = std::filesystem;
using FileDuplicateFinder::Entry;
using testing::TempDir;

std::vector<fs::path> urls(const std::vector<Entry>& entries) {
    std::vector<fs::path> out;
    for (const auto& e : entries) {
        out.push_back(e.url);
    }
    return out;
}

bool listed(const std::vector<Entry>& entries, const fs::path& p) {
    return std::ranges::count(urls(entries), p) == 1;
}

TEST(ListFiles, SkipsHiddenItemsLinksAndListsEachFileOnce) {
    TempDir t;
    const auto plain = t.write("a/plain.txt", "x");
    const auto deep = t.write("a/sub/deep.txt", "yy");
    const auto hidden = t.write("a/.hidden", "z");
    const auto inHidden = t.write("a/.secret/inside.txt", "w");
    const auto outside = t.write("outside/target.txt", "v");
    fs::create_symlink(outside, t / "a/link-to-file");
    fs::create_directory_symlink(t / "outside", t / "a/link-to-folder");
    fs::create_directory_symlink(t / "a", t / "a/sub/loop"); // a link cycle
    fs::create_hard_link(plain, t / "a/sub/hard-link.txt");
    const std::string odd("a/bad-\xff\xfe-name\n.bin");
    const auto oddFile = t.write(odd, "bytes");

    // The folder comes twice, once through its sub-folder and once by a
    // non-canonical path.
    const auto entries = FileDuplicateFinder::listFiles(
        {t / "a/sub", t / "a", t / "a/sub/../.", t / "missing"}, nullptr);

    EXPECT_EQ(entries.size(), 3u);
    EXPECT_TRUE(listed(entries, deep));
    EXPECT_TRUE(listed(entries, oddFile));
    // The hard link was met first (in a/sub) and stands for the inode; the
    // file's other name goes with it.
    EXPECT_TRUE(listed(entries, t / "a/sub/hard-link.txt"));
    for (const auto& e : entries) {
        if (e.url == (t / "a/sub/hard-link.txt").native()) {
            EXPECT_EQ(e.otherNames, std::vector<std::string>{fs::canonical(plain).native()});
            EXPECT_EQ(e.links, 2u);
            EXPECT_TRUE(e.allNamesListed());
        } else {
            EXPECT_TRUE(e.otherNames.empty());
        }
    }
    for (const auto& p : {plain, hidden, inHidden, outside}) {
        EXPECT_FALSE(listed(entries, p)) << p;
    }
    for (const auto& e : entries) {
        EXPECT_TRUE(fs::path(e.url).is_absolute());
        EXPECT_EQ(e.url, fs::canonical(e.url));
        EXPECT_TRUE(e.date.has_value());
    }
    EXPECT_EQ(entries.front().url, t / "a/sub/deep.txt");
    EXPECT_EQ(entries.front().bytes, 2);
}

TEST(ListFiles, ReadsSizeAndModificationDate) {
    TempDir t;
    const auto p = t.write("f.bin", std::string(1234, 'q'));
    testing::setModificationTime(p, 1'600'000'000.25);
    const auto entries = FileDuplicateFinder::listFiles({t.path()}, nullptr);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].bytes, 1234);
    ASSERT_TRUE(entries[0].date);
    EXPECT_NEAR(secondsSince1970(*entries[0].date), 1'600'000'000.25, 1e-3);
}

TEST(ListFiles, StopsAtOnceWhenCancelled) {
    TempDir t;
    for (int i = 0; i < 20; ++i) {
        t.write("f" + std::to_string(i), "x");
    }
    int asked = 0;
    const auto entries = FileDuplicateFinder::listFiles({t.path()}, [&] { return ++asked > 5; });
    EXPECT_EQ(entries.size(), 5u);
    EXPECT_EQ(asked, 6);
    EXPECT_TRUE(FileDuplicateFinder::listFiles({t.path()}, [] { return true; }).empty());
}

TEST(ListFiles, PassesOverFoldersItCannotRead) {
    TempDir t;
    t.write("open/a.txt", "a");
    const auto closed = t.write("closed/b.txt", "b").parent_path();
    fs::permissions(closed, fs::perms::none);
    if (testing::permissionsAreIgnored()) {
        GTEST_SKIP() << "permissions do not stop reads for this user (root)";
    }
    const auto entries = FileDuplicateFinder::listFiles({t.path(), closed}, nullptr);
    EXPECT_EQ(urls(entries), std::vector<fs::path>{t / "open/a.txt"});
}

std::string sha256Of(const std::string& data) {
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(data.data()), data.size(), digest);
    std::string hex;
    char buf[3];
    for (unsigned char b : digest) {
        std::snprintf(buf, sizeof buf, "%02x", b);
        hex += buf;
    }
    return hex;
}

TEST(Hash, DigestsWholeFilesAndPrefixes) {
    TempDir t;
    std::string big(3 * 1048576 + 17, '\0');
    for (std::size_t i = 0; i < big.size(); ++i) {
        big[i] = static_cast<char>((i * 7919) >> 5);
    }
    const auto bigFile = t.write("big", big);
    const auto abc = t.write("abc", "abc");
    const auto empty = t.write("empty", "");
    struct Case {
        fs::path file;
        std::optional<std::int64_t> limit;
        std::string expected;
    };
    const Case cases[] = {
        {abc, std::nullopt, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {empty, std::nullopt, "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {abc, 2, sha256Of("ab")},
        {abc, 0, sha256Of("")},
        {abc, 100, sha256Of("abc")},
        {bigFile, std::nullopt, sha256Of(big)},
        {bigFile, 65536, sha256Of(big.substr(0, 65536))},
        {bigFile, 1048576 + 5, sha256Of(big.substr(0, 1048576 + 5))},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FileDuplicateFinder::hash(c.file, c.limit), c.expected)
            << c.file << " limit " << c.limit.value_or(-1);
    }
}

TEST(Hash, NothingForWhatCannotBeOpened) {
    TempDir t;
    const auto target = t.write("target", "data");
    fs::create_symlink(target, t / "link");
    EXPECT_FALSE(FileDuplicateFinder::hash(t / "missing"));
    EXPECT_FALSE(FileDuplicateFinder::hash(t / "link")); // links are never followed
    EXPECT_FALSE(FileDuplicateFinder::hash(t.path()));
    fs::permissions(target, fs::perms::none);
    if (!testing::permissionsAreIgnored()) {
        EXPECT_FALSE(FileDuplicateFinder::hash(target));
    }
}

TEST(Waste, SumsEveryEntryButTheFirst) {
    auto e = [](std::int64_t bytes) { return Entry{"/x", bytes, std::nullopt}; };
    const std::pair<FileDuplicateFinder::Group, std::int64_t> cases[] = {
        {{}, 0},
        {{e(50)}, 0},
        {{e(10), e(10)}, 10},
        {{e(10'000'000), e(10'000'000), e(10'000'000)}, 20'000'000},
    };
    for (const auto& [group, expected] : cases) {
        EXPECT_EQ(FileDuplicateFinder::waste(group), expected);
    }
}

} // namespace
} // namespace quillaby
