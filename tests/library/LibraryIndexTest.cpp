#include "library/index/LibraryIndex.hpp"

#include "support/TempDir.hpp"

#include <cstdlib>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace quillaby {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

LibraryIndex::Entry entry(std::int64_t size, std::string comment) {
    LibraryIndex::Entry e;
    e.size = size;
    e.mtimeNs = 1'700'000'000'123'456'789;
    e.facts.kind = MediaFileKind::image;
    e.facts.pixelWidth = 4032;
    e.facts.pixelHeight = 3024;
    e.facts.created = dateFromSecondsSince1970(1'600'000'000.25);
    e.facts.rating = 5;
    e.facts.userComment = std::move(comment);
    e.facts.burstId = "B";
    e.facts.appleBurst = true;
    e.facts.pickLabel = 3;
    e.facts.contentId = "C";
    return e;
}

TEST(LibraryIndexTest, EntriesSurviveReopeningWithRawBytePaths) {
    testing::TempDir dir;
    const fs::path file = dir / "cache/index.sqlite";
    const std::string root = "/photos/r\xe9";
    const std::string odd = root + "/a\nb\xff.jpg";
    {
        LibraryIndex index(file);
        index.update({{odd, entry(10, "Screenshot")},
                      {root + "/sub/b.jpg", entry(20, "")},
                      {root + "2/c.jpg", entry(30, "")}, // a sibling folder, not below root
                      {"/photos/r/d.jpg", entry(40, "")}},
                     {});
    }
    LibraryIndex index(file);
    auto below = index.entriesBelow(root);
    ASSERT_EQ(below.size(), 2u);
    EXPECT_EQ(below.at(odd), entry(10, "Screenshot"));
    EXPECT_EQ(below.at(root + "/sub/b.jpg").size, 20);

    index.update({{root + "/sub/b.jpg", entry(21, "x")}}, {odd});
    below = index.entriesBelow(root + "/");
    ASSERT_EQ(below.size(), 1u);
    EXPECT_EQ(below.at(root + "/sub/b.jpg"), entry(21, "x"));
}

TEST(LibraryIndexTest, ALinkInPlaceOfTheIndexIsReplacedNotWrittenThrough) {
    testing::TempDir dir;
    const fs::path target = dir / "elsewhere.txt";
    testing::writeFile(target, ""); // SQLite would make an empty file its database
    const fs::path file = dir / "index.sqlite";
    fs::create_symlink(target, file);
    fs::create_symlink(target, fs::path(file.string() + "-wal"));
    {
        LibraryIndex index(file);
        index.update({{"/p/a.jpg", entry(10, "")}}, {});
    }
    EXPECT_EQ(testing::readFile(target), "");
    EXPECT_FALSE(fs::is_symlink(file));
    EXPECT_EQ(LibraryIndex(file).entriesBelow("/p").size(), 1u);
}

TEST(LibraryIndexTest, EveryFactComesBackByteForByte) {
    LibraryIndex index({}); // memory only
    auto full = entry(1, "bad \xff comment\0with a nul"s);
    full.facts.software = "Caf\xe9 Editor";
    full.facts.encoder = "Lavf";
    full.facts.title = "t";
    full.facts.duration = 2.5;
    full.facts.burstPrimary = true;
    full.facts.motionPhoto = true;
    LibraryIndex::Entry bare; // no date, rating or pick label
    bare.facts.kind = MediaFileKind::sidecar;
    index.update({{"/r/a.jpg", full}, {"/r/b.xmp", bare}}, {});
    auto below = index.entriesBelow("/r");
    ASSERT_EQ(below.size(), 2u);
    EXPECT_EQ(below.at("/r/a.jpg"), full);
    EXPECT_EQ(below.at("/r/b.xmp"), bare);
}

TEST(LibraryIndexTest, AnIndexOfAnOlderShapeStartsAfresh) {
    testing::TempDir dir;
    const fs::path file = dir / "index.sqlite";
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db,
                           "CREATE TABLE meta(key TEXT PRIMARY KEY, value INTEGER);"
                           "INSERT INTO meta VALUES('version', 1);"
                           "CREATE TABLE files(path BLOB PRIMARY KEY, size INTEGER NOT NULL, "
                           "mtime INTEGER NOT NULL, facts TEXT NOT NULL);"
                           "INSERT INTO files VALUES(CAST('/p/old.jpg' AS BLOB), 1, 2, '{}');",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    {
        LibraryIndex index(file);
        EXPECT_TRUE(index.entriesBelow("/p").empty());
        index.update({{"/p/a.jpg", entry(10, "")}}, {});
    }
    const auto below = LibraryIndex(file).entriesBelow("/p");
    ASSERT_EQ(below.size(), 1u);
    EXPECT_EQ(below.at("/p/a.jpg"), entry(10, ""));
}

TEST(LibraryIndexTest, DefaultPathIsInTheCacheFolder) {
    const char* saved = std::getenv("XDG_CACHE_HOME");
    const std::string savedText = saved ? saved : "";
    ::setenv("XDG_CACHE_HOME", "/somewhere/cache", 1);
    EXPECT_EQ(LibraryIndex::defaultPath(),
              fs::path("/somewhere/cache/Quillaby/library-index.sqlite"));
    ::unsetenv("XDG_CACHE_HOME");
    const char* home = std::getenv("HOME");
    EXPECT_EQ(LibraryIndex::defaultPath(),
              fs::path(home ? home : "/tmp") / ".cache/Quillaby/library-index.sqlite");
    saved ? ::setenv("XDG_CACHE_HOME", savedText.c_str(), 1) : ::unsetenv("XDG_CACHE_HOME");
}

} // namespace
} // namespace quillaby
