#include "library/trash/TrashCan.hpp"

#include "support/TempDir.hpp"

#include <cstdlib>
#include <gtest/gtest.h>
#include <optional>
#include <set>

namespace quillaby {
namespace {

namespace fs = std::filesystem;
using testing::readFile;
using testing::TempDir;
using testing::writeFile;

// Points the home trash into a temporary folder on the same volume as the files.
class TrashCanTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : {"HOME", "XDG_DATA_HOME"}) {
            const char* value = std::getenv(name);
            saved_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
        }
        ::setenv("HOME", (dir_ / "home").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (dir_ / "home/.local/share").c_str(), 1);
        fs::create_directories(dir_ / "home/.local/share");
    }
    void TearDown() override {
        for (const auto& [name, value] : saved_) {
            value ? ::setenv(name.c_str(), value->c_str(), 1) : ::unsetenv(name.c_str());
        }
    }
    fs::path trash() const { return dir_ / "home/.local/share/Trash"; }

    TempDir dir_;
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST_F(TrashCanTest, MovesFilesWithTheirInfoWhateverBytesTheNameHolds) {
    struct Case {
        const char* label;
        std::string name;
        std::string encoded; // as the info file's Path ends
    };
    const Case cases[] = {
        {"plain", "IMG_0001.JPG", "IMG_0001.JPG"},
        {"space", "IMG 0002.JPG", "IMG%200002.JPG"},
        {"space and accent", "été 1.jpg", "%C3%A9t%C3%A9%201.jpg"},
        {"not UTF-8", std::string("bad\xff\xfe.jpg"), "bad%FF%FE.jpg"},
        {"percent and newline", "50%\nof.png", "50%25%0Aof.png"},
    };
    auto can = newDesktopTrashCan();
    for (const auto& c : cases) {
        const fs::path file = dir_ / "photos" / c.name;
        writeFile(file, c.label);
        ASSERT_TRUE(can->moveToTrash(file).ok()) << c.label;
        EXPECT_FALSE(fs::exists(fs::symlink_status(file))) << c.label;
        EXPECT_EQ(readFile(trash() / "files" / c.name), c.label) << c.label;
        const std::string info = readFile(trash() / "info" / (c.name + ".trashinfo"));
        EXPECT_EQ(info.rfind("[Trash Info]\n", 0), 0u) << c.label;
        EXPECT_NE(info.find("/photos/" + c.encoded + "\n"), std::string::npos)
            << c.label << ": " << info;
        EXPECT_NE(info.find("\nDeletionDate="), std::string::npos) << c.label;
    }
}

TEST_F(TrashCanTest, SameNamesFromTwoFoldersBothKept) {
    auto can = newDesktopTrashCan();
    for (const std::string& name : std::vector<std::string>{"a.jpg", "b\x80.jpg"}) {
        writeFile(dir_ / "one" / name, "first");
        writeFile(dir_ / "two" / name, "second");
        ASSERT_TRUE(can->moveToTrash(dir_ / "one" / name).ok());
        ASSERT_TRUE(can->moveToTrash(dir_ / "two" / name).ok());
        int found = 0;
        std::set<std::string> contents;
        for (const auto& entry : fs::directory_iterator(trash() / "files")) {
            const auto n = entry.path().filename().string();
            if (n.rfind(name.substr(0, 1), 0) == 0) {
                ++found;
                contents.insert(readFile(entry.path()));
            }
        }
        EXPECT_EQ(found, 2) << name;
        EXPECT_EQ(contents, (std::set<std::string>{"first", "second"})) << name;
    }
}

// A fresh account has no ~/.local/share yet: the file still lands in the
// home Trash, never beside the working folder.
TEST_F(TrashCanTest, FreshAccountGetsItsTrashMade) {
    fs::remove_all(dir_ / "home");
    const fs::path workdir = dir_ / "work";
    fs::create_directories(workdir);
    const fs::path before = fs::current_path();
    fs::current_path(workdir);
    auto can = newDesktopTrashCan();
    writeFile(dir_ / "book" / "a.vcf", "card");
    const Status status = can->moveToTrash(dir_ / "book" / "a.vcf");
    fs::current_path(before);
    ASSERT_TRUE(status.ok()) << status.message();
    EXPECT_EQ(readFile(trash() / "files" / "a.vcf"), "card");
    EXPECT_TRUE(fs::exists(trash() / "info" / "a.vcf.trashinfo"));
    EXPECT_FALSE(fs::exists(workdir / "files"));
}

TEST_F(TrashCanTest, MissingFileIsAnError) {
    auto can = newDesktopTrashCan();
    auto status = can->moveToTrash(dir_ / "nothing.jpg");
    EXPECT_FALSE(status.ok());
    EXPECT_EQ(status.code(), Status::Code::notFound);
}

// Three files put back from the real Trash: byte for byte, at their paths
// (a folder that went meanwhile is made again), with no .trashinfo left.
// A path taken again is refused and nothing is lost on either side.
TEST_F(TrashCanTest, RestorePutsFilesBackAndNeverOverwrites) {
    auto can = newDesktopTrashCan();
    const fs::path files[] = {dir_ / "photos" / "a.jpg", dir_ / "photos" / "b c.jpg",
                              dir_ / "photos" / "gone" / std::string("d\xff.jpg")};
    for (const auto& file : files) {
        writeFile(file, "bytes of " + file.filename().string());
        ASSERT_TRUE(can->moveToTrash(file).ok()) << file;
    }
    // Another "a.jpg" from elsewhere sits in the Trash too.
    writeFile(dir_ / "other" / "a.jpg", "the other a");
    ASSERT_TRUE(can->moveToTrash(dir_ / "other" / "a.jpg").ok());
    fs::remove(dir_ / "photos" / "gone");

    for (const auto& file : files) {
        EXPECT_TRUE(can->holds(file)) << file;
        ASSERT_TRUE(can->restore(file).ok()) << file;
        EXPECT_EQ(readFile(file), "bytes of " + file.filename().string());
        EXPECT_FALSE(can->holds(file)) << file;
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(trash() / "info"), fs::directory_iterator()), 1);
    EXPECT_TRUE(can->holds(dir_ / "other" / "a.jpg"));

    const fs::path taken = dir_ / "other" / "a.jpg";
    writeFile(taken, "a new file in its place");
    const Status refused = can->restore(taken);
    EXPECT_EQ(refused.code(), Status::Code::failed) << refused.message();
    EXPECT_EQ(readFile(taken), "a new file in its place");
    EXPECT_TRUE(can->holds(taken));
    EXPECT_EQ(can->restore(dir_ / "never.jpg").code(), Status::Code::notFound);

    // Emptied by someone else: the Trash no longer holds it.
    fs::remove_all(trash() / "files");
    EXPECT_FALSE(can->holds(taken));
    EXPECT_EQ(can->restore(taken).code(), Status::Code::notFound);
}

} // namespace
} // namespace quillaby
