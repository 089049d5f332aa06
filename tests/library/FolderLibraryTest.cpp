#include "library/IdentifierText.hpp"
#include "support/LibraryFixture.hpp"
#include "support/MediaFixtures.hpp"
#include "support/UtcSeconds.hpp"

#include <ctime>

namespace quillaby {
namespace {

namespace fs = std::filesystem;
using testing::PhotoMeta;
using testing::VideoRecipe;

const fs::path kData = QUILLABY_LIBRARY_TEST_DATA;

using testing::utc;

double seconds(const OptionalDate& d) {
    return d ? secondsSince1970(*d) : -1;
}

using FolderLibraryTest = testing::LibraryFixture;

TEST_F(FolderLibraryTest, AccessFollowsTheAnswerAndTheRoot) {
    fs::create_directories(root);
    auto library = make();
    EXPECT_EQ(library->authorizationStatus(), LibraryAuthorization::notDetermined);
    testing::writeJpeg(root / "a.jpg", 20, 20);
    EXPECT_TRUE(library->fetchAll().empty()); // nothing is read before the user allows it

    access.refuse();
    EXPECT_EQ(library->requestAuthorization(), LibraryAuthorization::denied);
    EXPECT_EQ(settings->text(FolderLibrary::kAnswerKey), "denied");
    EXPECT_EQ(library->requestAuthorization(), LibraryAuthorization::denied);
    EXPECT_EQ(access.asked(), (std::vector<fs::path>{root})); // asked once, Pictures offered
    EXPECT_TRUE(library->fetchAll().empty());

    // "Open Settings" asks again; the user chooses another folder.
    const fs::path other = dir / std::string("Fotos \xe9t\xe9"); // not UTF-8
    testing::writeJpeg(other / "b.jpg", 20, 20);
    access.allow(other);
    EXPECT_EQ(library->reconsiderAccess(), LibraryAuthorization::authorized);
    EXPECT_EQ(library->root(), other);
    EXPECT_EQ(ids(library->fetchAll()), (std::vector<std::string>{"b.jpg"}));

    // The choice is kept: a new service reads it without asking.
    auto again = make();
    EXPECT_EQ(again->authorizationStatus(), LibraryAuthorization::authorized);
    EXPECT_EQ(again->root(), other);
    EXPECT_EQ(IdentifierText::unescape(*settings->text(FolderLibrary::kRootKey)), other.string());
    EXPECT_EQ(access.asked().size(), 2u);

    // A root that went away is no access.
    fs::rename(other, dir / "moved");
    EXPECT_EQ(again->authorizationStatus(), LibraryAuthorization::denied);
    EXPECT_TRUE(again->fetchAll().empty());
}

// Quitting with the question open is no answer: nothing earlier is undone.
TEST_F(FolderLibraryTest, AWithdrawnQuestionChangesNothing) {
    fs::create_directories(root);
    auto library = make();
    access.withdraw();
    EXPECT_EQ(library->requestAuthorization(), LibraryAuthorization::notDetermined);
    EXPECT_FALSE(settings->text(FolderLibrary::kAnswerKey).has_value());

    access.allow();
    EXPECT_EQ(library->requestAuthorization(), LibraryAuthorization::authorized);
    access.withdraw();
    EXPECT_EQ(library->reconsiderAccess(), LibraryAuthorization::authorized);
    EXPECT_EQ(settings->text(FolderLibrary::kAnswerKey), "allowed");
    EXPECT_EQ(make()->authorizationStatus(), LibraryAuthorization::authorized);
    EXPECT_EQ(access.asked().size(), 3u);
}

// Settings' "Stop using it": the permission goes, the folder is offered again.
TEST_F(FolderLibraryTest, StopUsingWithdrawsThePermissionAndKeepsTheFolder) {
    testing::writeJpeg(root / "a.jpg", 20, 20);
    auto library = make();
    EXPECT_EQ(library->answer(), std::nullopt);
    access.allow();
    ASSERT_EQ(library->requestAuthorization(), LibraryAuthorization::authorized);
    EXPECT_EQ(library->answer(), true);
    ASSERT_EQ(library->fetchAll().size(), 1u);

    library->stopUsing();
    EXPECT_EQ(library->answer(), false);
    EXPECT_EQ(library->authorizationStatus(), LibraryAuthorization::denied);
    EXPECT_TRUE(library->fetchAll().empty());
    EXPECT_EQ(make()->authorizationStatus(), LibraryAuthorization::denied); // kept
    EXPECT_EQ(make()->root(), root);

    EXPECT_EQ(library->reconsiderAccess(), LibraryAuthorization::authorized);
    EXPECT_EQ(access.asked(), (std::vector<fs::path>{root, root}));
}

TEST_F(FolderLibraryTest, AGrantedRootNeedsNoPromptAndStoresNothing) {
    testing::writeJpeg(dir / "given/a.jpg", 20, 20);
    auto o = options();
    o.grantedRoot = dir / "given";
    FolderLibrary library(*settings, access, confirm, trash, o);
    EXPECT_EQ(library.authorizationStatus(), LibraryAuthorization::authorized);
    EXPECT_EQ(library.requestAuthorization(), LibraryAuthorization::authorized);
    EXPECT_EQ(library.reconsiderAccess(), LibraryAuthorization::authorized);
    EXPECT_EQ(ids(library.fetchAll()), (std::vector<std::string>{"a.jpg"}));
    EXPECT_TRUE(access.asked().empty());
    EXPECT_FALSE(settings->text(FolderLibrary::kRootKey));
    EXPECT_FALSE(settings->text(FolderLibrary::kAnswerKey));
}

TEST_F(FolderLibraryTest, AnUnreadableSubFolderIsNamedAndAccessStaysWhole) {
    auto library = allowed();
    testing::writeJpeg(root / "open/a.jpg", 20, 20);
    testing::writeJpeg(root / "locked/b.jpg", 20, 20);
    fs::permissions(root / "locked", fs::perms::none);
    const auto listed = ids(library->fetchAll());
    EXPECT_NE(std::find(listed.begin(), listed.end(), "open/a.jpg"), listed.end());
    if (testing::permissionsAreIgnored()) {
        GTEST_SKIP() << "running with rights that read folders whose permissions are 000 (root "
                        "in CI): the unreadable folder cannot be made here";
    }
    EXPECT_EQ(listed, (std::vector<std::string>{"open/a.jpg"}));
    // Nobody chose to share only part of the folder: no "limited" access.
    EXPECT_EQ(library->authorizationStatus(), LibraryAuthorization::authorized);
    const auto skipped = library->skipped();
    ASSERT_EQ(skipped.size(), 1u);
    EXPECT_EQ(skipped.front().path, "locked");
    EXPECT_EQ(skipped.front().reason, SkippedFile::Reason::unreadableFolder);
    fs::permissions(root / "locked", fs::perms::owner_all);
    library->fetchAll();
    EXPECT_EQ(library->authorizationStatus(), LibraryAuthorization::authorized);
}

TEST_F(FolderLibraryTest, PropertiesFollowTheRules) {
    auto library = allowed();
    PhotoMeta dated;
    dated.dateTimeOriginal = "2021:07:04 18:30:00";
    dated.offset = "+02:00";
    dated.orientation = 6;
    dated.xmpRating = 5;
    testing::writeJpeg(root / "2021/a.jpg", 120, 80, dated);
    testing::writePng(root / "Screenshots/Screenshot from 2023-01-01 10-00-00.png", 40, 30);
    testing::writePng(root / "shot.png", 40, 30, "Spectacle");
    PhotoMeta phone;
    phone.exifUserComment = "Screenshot";
    testing::writeJpeg(root / "IMG_0003.JPG", 30, 60, phone);
    testing::writeVideo(root / "clip.mp4",
                        {64, 48, 20, 10, false, 0, {{"creation_time", "2022-03-04T05:06:07Z"}}});
    testing::writeVideo(root / "Screencast from 2023-01-01.mp4", {});
    testing::writeFile(root / "notes.txt", "not a photo");
    testing::writeJpeg(root / ".hidden/x.jpg", 10, 10);
    testing::writeJpeg(root / ".y.jpg", 10, 10);
    testing::writeJpeg(root / "undated.jpg", 10, 10);
    testing::setModificationTime(root / "undated.jpg", 1'000'000'000.5);
    // Content decides, not the extension.
    fs::copy_file(root / "undated.jpg", root / "lying.png");
    testing::writeVideo(root / "movie.jpg", {});

    const auto all = byId(library->fetchAll());
    std::vector<std::string> listed;
    for (const auto& [id, p] : all) {
        listed.push_back(id);
    }
    EXPECT_EQ(listed, (std::vector<std::string>{
                          "2021/a.jpg", "IMG_0003.JPG", "Screencast from 2023-01-01.mp4",
                          "Screenshots/Screenshot from 2023-01-01 10-00-00.png", "clip.mp4",
                          "lying.png", "movie.jpg", "shot.png", "undated.jpg"}));

    const auto& a = all.at("2021/a.jpg");
    EXPECT_EQ(a.mediaType, AssetMediaType::image);
    EXPECT_DOUBLE_EQ(seconds(a.creationDate), utc(2021, 7, 4, 16, 30, 0));
    EXPECT_EQ(std::pair(a.pixelWidth, a.pixelHeight), std::pair(80, 120));
    EXPECT_TRUE(a.favorite);
    EXPECT_EQ(a.mediaSubtypes, 0u);

    for (const char* id :
         {"Screenshots/Screenshot from 2023-01-01 10-00-00.png", "shot.png", "IMG_0003.JPG"}) {
        EXPECT_EQ(all.at(id).mediaSubtypes, kSubtypeScreenshot) << id;
    }
    const auto& clip = all.at("clip.mp4");
    EXPECT_EQ(clip.mediaType, AssetMediaType::video);
    EXPECT_NEAR(clip.duration, 2.0, 0.15);
    EXPECT_DOUBLE_EQ(seconds(clip.creationDate), utc(2022, 3, 4, 5, 6, 7));
    EXPECT_EQ(clip.mediaSubtypes, 0u);
    EXPECT_EQ(all.at("Screencast from 2023-01-01.mp4").mediaSubtypes, kSubtypeScreenRecording);
    EXPECT_EQ(all.at("movie.jpg").mediaType, AssetMediaType::video);
    EXPECT_EQ(all.at("lying.png").mediaType, AssetMediaType::image);

    const auto& undated = all.at("undated.jpg");
    EXPECT_NEAR(seconds(undated.creationDate), 1'000'000'000.5, 1e-3);
    EXPECT_NEAR(seconds(undated.modificationDate), 1'000'000'000.5, 1e-3);
    EXPECT_EQ(library->videoLocation("clip.mp4"), (root / "clip.mp4").string());
    EXPECT_EQ(library->videoLocation("undated.jpg"), std::nullopt);
}

TEST_F(FolderLibraryTest, LivePhotosSidecarsAndSizes) {
    auto library = allowed();
    testing::writeJpeg(root / "IMG_0001.JPG", 40, 30);
    testing::writeVideo(root / "IMG_0001.MOV", {32, 24, 10, 10, true, 0, {}});
    testing::writeFile(root / "IMG_0001.AAE", "<?xml version=\"1.0\"?><plist/>");
    testing::writeFile(root / "IMG_0001.JPG.xmp", "<x:xmpmeta/>");
    PhotoMeta still;
    still.appleMakerNote = {{0x0011, "CID-100"}};
    testing::writeJpeg(root / "IMG_0100.JPG", 40, 30, still);
    testing::writeVideo(
        root / "other name.MOV",
        {32, 24, 10, 10, true, 0, {{"com.apple.quicktime.content.identifier", "CID-100"}}});
    PhotoMeta motion;
    motion.motionPhoto = true;
    testing::writeJpeg(root / "PXL_1.MP.jpg", 40, 30, motion);
    testing::writeFile(root / "orphan.xmp", "<x:xmpmeta/>");
    fs::create_directories(root / "real");
    fs::copy_file(kData / "IMG_0001.HEIC", root / "real/IMG_0001.HEIC");
    fs::copy_file(kData / "IMG_0001.MOV", root / "real/IMG_0001.MOV");
    // Same stem, but two stills: no pairing guesswork.
    testing::writeJpeg(root / "two/IMG_5.JPG", 10, 10);
    testing::writeJpeg(root / "two/img_5.jpeg", 10, 10);
    testing::writeVideo(root / "two/IMG_5.MOV", {});

    const auto all = byId(library->fetchAll());
    EXPECT_EQ(all.size(), 7u);
    struct Case {
        std::string id;
        std::vector<std::string> resources;
        bool live;
        std::optional<std::string> video;
    };
    const Case cases[] = {
        {"IMG_0001.JPG",
         {"IMG_0001.JPG", "IMG_0001.MOV", "IMG_0001.AAE", "IMG_0001.JPG.xmp"},
         true,
         "IMG_0001.MOV"},
        {"IMG_0100.JPG", {"IMG_0100.JPG", "other name.MOV"}, true, "other name.MOV"},
        {"PXL_1.MP.jpg", {"PXL_1.MP.jpg"}, true, std::nullopt},
        {"real/IMG_0001.HEIC", {"IMG_0001.HEIC", "IMG_0001.MOV"}, true, "real/IMG_0001.MOV"},
        {"two/IMG_5.JPG", {"IMG_5.JPG"}, false, std::nullopt},
        {"two/IMG_5.MOV", {"IMG_5.MOV"}, false, "two/IMG_5.MOV"},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(all.count(c.id), 1u) << c.id;
        EXPECT_EQ(all.at(c.id).mediaType,
                  c.id.ends_with(".MOV") ? AssetMediaType::video : AssetMediaType::image)
            << c.id;
        EXPECT_EQ((all.at(c.id).mediaSubtypes & kSubtypeLivePhoto) != 0, c.live) << c.id;
        const auto resources = library->resources(c.id);
        std::vector<std::string> names;
        std::int64_t sum = 0;
        std::int64_t expectedSum = 0;
        for (const auto& r : resources) {
            names.push_back(r.name);
            sum += r.fileSize.value_or(-1);
        }
        const fs::path folder = root / fs::path(c.id).parent_path();
        for (const auto& n : c.resources) {
            expectedSum += static_cast<std::int64_t>(fs::file_size(folder / n));
        }
        EXPECT_EQ(names, c.resources) << c.id;
        EXPECT_EQ(sum, expectedSum) << c.id;
        EXPECT_EQ(library->videoLocation(c.id),
                  c.video ? std::optional((root / *c.video).string()) : std::nullopt)
            << c.id;
    }
    // A resource of an asset is not an asset of its own.
    EXPECT_TRUE(library->fetch({"IMG_0001.MOV", "IMG_0001.AAE", "other name.MOV"}).empty());
    EXPECT_TRUE(library->resources("IMG_0001.MOV").empty());
}

TEST_F(FolderLibraryTest, PhoneHeicPhotos) {
    auto library = allowed();
    PhotoMeta live;
    live.dateTimeOriginal = "2024:02:29 23:59:58";
    live.subSeconds = "5";
    live.offset = "-05:00";
    live.xmpRating = 5;
    live.appleMakerNote = {{0x0011, "HEIC-CID"}};
    testing::writeHeic(root / "IMG_2000.HEIC", 96, 64, live);
    testing::writeVideo(
        root / "IMG_E2000.MOV",
        {32, 24, 10, 10, true, 0, {{"com.apple.quicktime.content.identifier", "HEIC-CID"}}});
    PhotoMeta shot;
    shot.dateTimeOriginal = "2024:03:01 08:00:00";
    shot.offset = "Z";
    shot.appleMakerNote = {{0x000b, "HEIC-BURST"}};
    testing::writeHeic(root / "IMG_2001.HEIC", 64, 96, shot);

    const auto all = byId(library->fetchAll());
    ASSERT_EQ(all.size(), 2u);
    const auto& still = all.at("IMG_2000.HEIC");
    EXPECT_EQ(std::pair(still.pixelWidth, still.pixelHeight), std::pair(96, 64));
    EXPECT_NEAR(seconds(still.creationDate), utc(2024, 3, 1, 4, 59, 58) + 0.5, 1e-6);
    EXPECT_TRUE(still.favorite);
    EXPECT_EQ(still.mediaSubtypes, kSubtypeLivePhoto);
    EXPECT_EQ(library->videoLocation("IMG_2000.HEIC"), (root / "IMG_E2000.MOV").string());
    const auto& burst = all.at("IMG_2001.HEIC");
    EXPECT_EQ(burst.burstIdentifier, "HEIC-BURST");
    EXPECT_TRUE(burst.representsBurst);
    auto picture = library->pictureForMeasuring("IMG_2001.HEIC", 48, Delivery::highQuality);
    ASSERT_TRUE(picture);
    EXPECT_EQ(std::pair(picture->width, picture->height), std::pair(32, 48));
}

TEST_F(FolderLibraryTest, BurstsAndTheirKeyShots) {
    auto library = allowed();
    for (int i = 0; i < 3; ++i) {
        PhotoMeta apple;
        apple.dateTimeOriginal = "2023:05:01 10:00:0" + std::to_string(3 - i);
        apple.offset = "Z";
        apple.appleMakerNote = {{0x000b, "APPLE-BURST"}};
        testing::writeJpeg(root / ("apple/IMG_" + std::to_string(i) + ".JPG"), 20, 20, apple, i);
    }
    PhotoMeta cover;
    cover.burstId = "g-1";
    cover.burstPrimary = true;
    PhotoMeta picked;
    picked.burstId = "g-1";
    picked.pickLabel = 3;
    testing::writeJpeg(root / "pixel/PXL_a.jpg", 20, 20, cover);
    testing::writeJpeg(root / "pixel/PXL_b.jpg", 20, 20, picked);
    testing::writeJpeg(root / "names/00000IMG_00000_BURST20190102030405678_COVER.jpg", 20, 20);
    testing::writeJpeg(root / "names/00001IMG_00001_BURST20190102030405678.jpg", 20, 20);

    const auto all = byId(library->fetchAll());
    struct Case {
        std::string id;
        std::string burst;
        bool key;
        std::uint32_t selection;
    };
    const Case cases[] = {
        {"apple/IMG_2.JPG", "APPLE-BURST", true, 0}, // the first shot in time
        {"apple/IMG_1.JPG", "APPLE-BURST", false, 0},
        {"apple/IMG_0.JPG", "APPLE-BURST", false, 0},
        {"pixel/PXL_a.jpg", "g-1", true, 0},
        {"pixel/PXL_b.jpg", "g-1", false, kBurstUserPick},
        {"names/00000IMG_00000_BURST20190102030405678_COVER.jpg", "BURST20190102030405678", true,
         0},
        {"names/00001IMG_00001_BURST20190102030405678.jpg", "BURST20190102030405678", false, 0},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(all.count(c.id), 1u) << c.id;
        const auto& p = all.at(c.id);
        EXPECT_EQ(p.burstIdentifier, c.burst) << c.id;
        EXPECT_EQ(p.representsBurst, c.key) << c.id;
        EXPECT_EQ(p.burstSelectionTypes, c.selection) << c.id;
    }
}

TEST_F(FolderLibraryTest, OldestFirstTiesByIdentifier) {
    auto library = allowed();
    const std::pair<const char*, double> files[] = {
        {"c.jpg", 3000}, {"b.jpg", 1000}, {"a.jpg", 2000}, {"d/a.jpg", 1000}, {"e.jpg", 1000}};
    for (const auto& [name, mtime] : files) {
        testing::writeJpeg(root / name, 10, 10);
        testing::setModificationTime(root / name, mtime);
    }
    std::vector<std::size_t> progress;
    const auto all = library->fetchAll([&](std::size_t n) { progress.push_back(n); });
    EXPECT_EQ(ids(all), (std::vector<std::string>{"b.jpg", "d/a.jpg", "e.jpg", "a.jpg", "c.jpg"}));
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.back(), 5u);
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
}

TEST_F(FolderLibraryTest, PicturesFitOrFillWithOrientationApplied) {
    auto library = allowed();
    testing::writeJpeg(root / "wide.jpg", 400, 300);
    PhotoMeta turned;
    turned.orientation = 6;
    testing::writeJpeg(root / "turned.jpg", 200, 100, turned);
    testing::writeVideo(root / "clip.mp4", {80, 40, 5, 10, false, 0, {}});
    library->fetchAll();
    struct Case {
        const char* id;
        int side;
        bool fill;
        int width;
        int height;
    };
    const Case cases[] = {
        {"wide.jpg", 100, false, 100, 75}, {"wide.jpg", 150, true, 200, 150},
        {"turned.jpg", 50, false, 25, 50}, {"turned.jpg", 50, true, 50, 100},
        {"clip.mp4", 40, false, 40, 20},   {"clip.mp4", 30, true, 60, 30},
    };
    for (const auto& c : cases) {
        auto p = c.fill ? library->pictureForDisplay(c.id, c.side)
                        : library->pictureForMeasuring(c.id, c.side, Delivery::highQuality);
        ASSERT_TRUE(p) << c.id;
        EXPECT_TRUE(p->isValid()) << c.id;
        EXPECT_EQ(std::pair(p->width, p->height), std::pair(c.width, c.height))
            << c.id << " " << c.side << (c.fill ? " fill" : " fit");
    }
    EXPECT_FALSE(library->pictureForMeasuring("missing.jpg", 50, Delivery::fast));
    EXPECT_FALSE(library->pictureForDisplay("../wide.jpg", 50));
}

} // namespace
} // namespace quillaby
