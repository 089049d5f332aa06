// The folder library against hostile and changing file trees: deletion,
// names of any bytes, symbolic links, the index, damaged and vanishing files.
#include "library/index/LibraryIndex.hpp"
#include "library/trash/TrashCan.hpp"
#include "support/LibraryFixture.hpp"
#include "support/MediaFixtures.hpp"

#include <cstdlib>

namespace quillaby {
namespace {

namespace fs = std::filesystem;
using testing::PhotoMeta;

using FolderLibraryFilesTest = testing::LibraryFixture;

TEST_F(FolderLibraryFilesTest, DeletionConfirmsThenTrashesEveryResource) {
    struct Case {
        const char* label;
        bool confirms;
        std::vector<std::string> failing; // files the trash refuses
        Status::Code code;
        std::vector<std::string> left; // asked ids still there afterwards
        std::vector<std::string> trashed;
    };
    const Case cases[] = {
        {"declined", false, {}, Status::Code::cancelled, {"IMG_1.JPG", "b.jpg"}, {}},
        {"confirmed",
         true,
         {},
         Status::Code::ok,
         {},
         {"IMG_1.JPG", "IMG_1.MOV", "IMG_1.xmp", "b.jpg"}},
        {"one refused",
         true,
         {"b.jpg"},
         Status::Code::ioError,
         {"b.jpg"},
         {"IMG_1.JPG", "IMG_1.MOV", "IMG_1.xmp"}},
        {"main file refused keeps the asset whole",
         true,
         {"IMG_1.JPG"},
         Status::Code::ioError,
         {"IMG_1.JPG"},
         {"b.jpg"}},
    };
    for (const auto& c : cases) {
        testing::TempDir tree;
        root = tree / "Pictures";
        testing::writeJpeg(root / "IMG_1.JPG", 20, 20);
        testing::writeVideo(root / "IMG_1.MOV", {});
        testing::writeFile(root / "IMG_1.xmp", "<x:xmpmeta/>");
        testing::writeJpeg(root / "b.jpg", 20, 20);
        testing::writeJpeg(root / "kept.jpg", 20, 20);
        InMemoryTrashCan can;
        can.setRemovesFiles(true);
        for (const auto& f : c.failing) {
            can.failOn(root / f, Status::ioError("disk says no"));
        }
        InMemoryConfirmPrompt asks;
        asks.setAnswer(c.confirms);
        access.allow(root);
        FolderLibrary library(*settings, access, asks, can, options());
        ASSERT_EQ(library.reconsiderAccess(), LibraryAuthorization::authorized);
        ASSERT_EQ(library.fetchAll().size(), 3u) << c.label;

        const Status status = library.deleteAssets({"IMG_1.JPG", "b.jpg"});
        EXPECT_EQ(status.code(), c.code) << c.label << ": " << status.message();
        if (c.code == Status::Code::cancelled) {
            EXPECT_EQ(status.message(), "user cancelled");
        }
        EXPECT_EQ(asks.asked(), (std::vector<std::size_t>{2})) << c.label;
        EXPECT_EQ(ids(library.fetch({"IMG_1.JPG", "b.jpg"})), c.left) << c.label;
        std::vector<std::string> trashed;
        for (const auto& p : can.trashed()) {
            trashed.push_back(p.lexically_relative(root).string());
        }
        std::sort(trashed.begin(), trashed.end());
        EXPECT_EQ(trashed, c.trashed) << c.label;
        EXPECT_TRUE(fs::exists(root / "kept.jpg")) << c.label;
    }
}

TEST_F(FolderLibraryFilesTest, NamesOfAnyBytesRoundTripToTheDesktopTrash) {
    // The desktop's Trash inside the test folder.
    const std::string savedHome = std::getenv("HOME") ? std::getenv("HOME") : "";
    const char* savedData = std::getenv("XDG_DATA_HOME");
    const std::string savedDataText = savedData ? savedData : "";
    ::setenv("HOME", (dir / "home").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (dir / "home/.local/share").c_str(), 1);
    auto desktop = newDesktopTrashCan();
    auto library = allowed(desktop.get());

    const std::vector<std::string> names = {
        std::string("caf\xe9.jpg"),                  // Latin-1, not UTF-8
        std::string("bad \xff\xfe dir/IMG\x80.jpg"), // stray bytes in folder and file
        std::string("line\nbreak.jpg"),
        std::string("50%41 \\ *?.jpg"),
    };
    for (std::size_t i = 0; i < names.size(); ++i) {
        testing::writeJpeg(root / names[i], 30, 20, {}, static_cast<int>(i));
    }
    auto listed = ids(library->fetchAll());
    std::sort(listed.begin(), listed.end());
    auto expected = names;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(listed, expected);
    for (const auto& id : names) {
        EXPECT_EQ(ids(library->fetch({id})), (std::vector<std::string>{id}));
        ASSERT_EQ(library->resources(id).size(), 1u);
        EXPECT_EQ(library->resources(id)[0].name, fs::path(id).filename().string());
        EXPECT_TRUE(library->pictureForMeasuring(id, 16, Delivery::highQuality)) << id;
    }
    EXPECT_TRUE(library->deleteAssets(names).ok());
    EXPECT_TRUE(library->fetch(names).empty());
    const fs::path trashFiles = dir / "home/.local/share/Trash/files";
    for (const auto& id : names) {
        EXPECT_TRUE(fs::exists(trashFiles / fs::path(id).filename())) << id;
        EXPECT_FALSE(fs::exists(root / id)) << id;
    }
    ::setenv("HOME", savedHome.c_str(), 1);
    savedData ? ::setenv("XDG_DATA_HOME", savedDataText.c_str(), 1) : ::unsetenv("XDG_DATA_HOME");
}

TEST_F(FolderLibraryFilesTest, SymbolicLinksNeverLeadOutsideTheRoot) {
    const fs::path outside = dir / "outside";
    testing::writeJpeg(outside / "secret.jpg", 20, 20);
    testing::writeJpeg(root / "sub/own.jpg", 20, 20);
    fs::create_directory_symlink(outside, root / "linked folder");
    fs::create_symlink(outside / "secret.jpg", root / "linked.jpg");
    fs::create_directory_symlink(root, root / "sub/loop");
    fs::create_directory_symlink("..", root / "sub/up");
    auto library = allowed();

    EXPECT_EQ(ids(library->fetchAll()), (std::vector<std::string>{"sub/own.jpg"}));
    const std::vector<std::string> escapes = {
        "linked folder/secret.jpg", "linked.jpg",  "sub/loop/sub/own.jpg", "sub/up/sub/own.jpg",
        "../outside/secret.jpg",    "/etc/passwd", "sub/../sub/own.jpg",   "./sub/own.jpg"};
    EXPECT_TRUE(library->fetch(escapes).empty());
    for (const auto& id : escapes) {
        EXPECT_TRUE(library->resources(id).empty()) << id;
        EXPECT_FALSE(library->pictureForMeasuring(id, 16, Delivery::highQuality)) << id;
        EXPECT_FALSE(library->videoLocation(id)) << id;
    }
    const int readsBefore = reads;
    EXPECT_FALSE(library->deleteAssets(escapes).ok());
    EXPECT_EQ(reads, readsBefore); // nothing outside was even opened
    EXPECT_TRUE(confirm.asked().empty());
    EXPECT_TRUE(trash.asked().empty());
    EXPECT_TRUE(fs::exists(outside / "secret.jpg"));

    // A root that is itself a link is the user's choice and is followed.
    fs::create_directory_symlink(root, dir / "Pictures link");
    access.allow(dir / "Pictures link");
    ASSERT_EQ(library->reconsiderAccess(), LibraryAuthorization::authorized);
    EXPECT_EQ(ids(library->fetchAll()), (std::vector<std::string>{"sub/own.jpg"}));
}

TEST_F(FolderLibraryFilesTest, AnUnchangedLibraryIsListedFromTheIndex) {
    fs::create_directories(root);
    for (int i = 0; i < 12; ++i) {
        PhotoMeta meta;
        meta.dateTimeOriginal =
            "2020:01:01 00:00:" + std::string(i < 10 ? "0" : "") + std::to_string(i);
        testing::writeJpeg(root / ("f" + std::to_string(i) + "/p.jpg"), 16, 16, meta, i);
    }
    testing::writeVideo(root / "clip.mp4", {});
    testing::writeFile(root / "p.xmp", "<x/>");
    testing::writeFile(root / "readme.txt", "text");
    auto cold = allowed()->fetchAll();
    EXPECT_EQ(cold.size(), 13u);
    EXPECT_EQ(reads, 14); // every photo, the video and the text file; never the sidecar

    reads = 0;
    auto warmLibrary = make();
    EXPECT_EQ(warmLibrary->fetchAll(), cold);
    EXPECT_EQ(reads, 0);

    // One file changed, one gone: only the changed one is read again.
    testing::writeJpeg(root / "f3/p.jpg", 24, 16, {}, 99);
    testing::setModificationTime(root / "f3/p.jpg", 1'500'000'000);
    fs::remove(root / "f4/p.jpg");
    auto changed = byId(warmLibrary->fetchAll());
    EXPECT_EQ(reads, 1);
    EXPECT_EQ(changed.size(), 12u);
    EXPECT_EQ(changed.count("f4/p.jpg"), 0u);
    EXPECT_EQ(changed.at("f3/p.jpg").pixelWidth, 24);
}

TEST_F(FolderLibraryFilesTest, ADamagedIndexIsRebuiltSilently) {
    testing::writeJpeg(root / "a.jpg", 16, 16);
    testing::writeJpeg(root / "b.jpg", 16, 16);
    const fs::path index = dir / "cache/library-index.sqlite";
    struct Case {
        const char* label;
        std::string bytes;
    };
    const Case cases[] = {
        {"garbage", std::string(4096, '\x5A')},
        {"empty", ""},
        {"truncated header", "SQLite format 3"},
    };
    for (const auto& c : cases) {
        fs::remove_all(dir / "cache");
        testing::writeFile(index, c.bytes);
        reads = 0;
        EXPECT_EQ(allowed()->fetchAll().size(), 2u) << c.label;
        EXPECT_EQ(reads, 2) << c.label;
        reads = 0;
        EXPECT_EQ(make()->fetchAll().size(), 2u) << c.label;
        EXPECT_EQ(reads, 0) << c.label << ": the rebuilt index serves the next listing";
    }
    // An index that cannot be a file at all: the library still lists.
    fs::remove_all(dir / "cache");
    fs::create_directories(index);
    reads = 0;
    EXPECT_EQ(allowed()->fetchAll().size(), 2u);
    EXPECT_EQ(reads, 2);
}

TEST_F(FolderLibraryFilesTest, DamagedFilesAreListedWithWhatCanBeRead) {
    PhotoMeta meta;
    meta.dateTimeOriginal = "2020:01:02 03:04:05";
    testing::writeJpeg(dir / "whole.jpg", 64, 48, meta);
    testing::writeVideo(dir / "whole.mp4", {});
    const std::string jpeg = testing::readFile(dir / "whole.jpg");
    const std::string mp4 = testing::readFile(dir / "whole.mp4");
    const std::pair<const char*, std::string> files[] = {
        {"cut.jpg", jpeg.substr(0, 40)},
        {"noise.jpg", std::string("\xFF\xD8\xFF", 3) + std::string(300, '\x01')},
        {"short.mp4", mp4.substr(0, 40)},
        {"empty.jpg", ""},
    };
    for (const auto& [name, bytes] : files) {
        testing::writeFile(root / name, bytes);
        testing::setModificationTime(root / name, 1'234'567'890);
    }
    auto library = allowed();
    const auto all = byId(library->fetchAll());
    EXPECT_EQ(all.size(), 3u); // an empty file is no photo
    for (const char* name : {"cut.jpg", "noise.jpg", "short.mp4"}) {
        ASSERT_EQ(all.count(name), 1u) << name;
        EXPECT_NEAR(secondsSince1970(*all.at(name).creationDate), 1'234'567'890, 1e-3) << name;
        const auto resources = library->resources(name);
        ASSERT_EQ(resources.size(), 1u);
        EXPECT_EQ(resources[0].fileSize, static_cast<std::int64_t>(fs::file_size(root / name)));
        EXPECT_FALSE(library->pictureForMeasuring(name, 32, Delivery::highQuality)) << name;
    }
    EXPECT_EQ(all.at("short.mp4").mediaType, AssetMediaType::video);
}

TEST_F(FolderLibraryFilesTest, AFileThatVanishesDuringTheListingIsSkipped) {
    testing::writeJpeg(root / "a.jpg", 16, 16);
    testing::writeJpeg(root / "b.jpg", 16, 16);
    testing::writeJpeg(root / "c.jpg", 16, 16);
    fs::create_directories(root);
    access.allow();
    auto o = options();
    o.readers = 1;
    bool removed = false;
    o.onFileRead = [&](const fs::path& opened) {
        // The first file read removes one of the others before its turn.
        if (!removed) {
            removed = true;
            fs::remove(opened.filename() == "a.jpg" ? root / "b.jpg" : root / "a.jpg");
        }
    };
    FolderLibrary library(*settings, access, confirm, trash, o);
    library.requestAuthorization();
    const auto listed = ids(library.fetchAll());
    EXPECT_EQ(listed.size(), 2u);
    for (const auto& id : listed) {
        EXPECT_TRUE(fs::exists(root / id)) << id;
    }
}

} // namespace
} // namespace quillaby
