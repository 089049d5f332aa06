#include "library/scan/PhotoScanner.hpp"

#include "core/grouping/GroupBuilder.hpp"
#include "library/InMemoryLibrary.hpp"
#include "library/scan/ScanSkipped.hpp"
#include "media/ImageDecoder.hpp"
#include "support/LibraryFixture.hpp"
#include "support/MediaFixtures.hpp"
#include "support/PhotoEdits.hpp"
#include "support/ScenePictures.hpp"
#include "support/TempDir.hpp"

#include <cmath>
#include <gtest/gtest.h>
#include <utility>

namespace quillaby {
namespace {

using testing::pairedPhotos;
using testing::photoAsset;
using testing::scene;
using testing::videoAsset;
using Calls = std::vector<std::pair<int, int>>;

class PhotoScannerTest : public ::testing::Test {
protected:
    std::filesystem::path cacheFile() const { return dir_ / "scan-cache.json"; }

    // Runs a scan with a fresh scanner; records progress and measurements.
    PhotoScanner::Output scan(InMemoryLibrary& library, ScanCache& cache,
                              PhotoScanner::Cancelled cancelled = {}) {
        progress_.clear();
        PhotoScanner scanner(library, cache);
        auto out = scanner.run(cancelled, [&](const Progress& p) {
            EXPECT_EQ(p.stage, Progress::Stage::scanning);
            progress_.emplace_back(static_cast<int>(p.done), static_cast<int>(p.total));
        });
        measured_ = scanner.measuredCount();
        return out;
    }

    testing::TempDir dir_;
    Calls progress_;
    int measured_ = 0;
};

TEST(PhotoScannerMetaTest, ItemComesFromThePropertiesAlone) {
    AssetProperties p;
    p.localIdentifier = "a/b.jpg";
    p.mediaType = AssetMediaType::image;
    p.creationDate = dateFromSecondsSince1970(100);
    p.pixelWidth = 4000;
    p.pixelHeight = 3000;
    p.favorite = true;
    p.mediaSubtypes = kSubtypeScreenshot | kSubtypeLivePhoto;
    p.burstIdentifier = "B1";
    p.burstSelectionTypes = kBurstAutoPick;
    p.representsBurst = true;
    const MediaItem item = PhotoScanner::meta(p);
    MediaItem expected;
    expected.id = "a/b.jpg";
    expected.kind = MediaKind::photo;
    expected.date = dateFromSecondsSince1970(100);
    expected.pixelWidth = 4000;
    expected.pixelHeight = 3000;
    expected.favorite = true;
    expected.isScreenshot = true;
    expected.isLive = true;
    expected.burstID = "B1";
    expected.burstPick = false; // the camera's own pick does not count
    expected.burstKey = true;
    EXPECT_EQ(item, expected);

    AssetProperties v;
    v.localIdentifier = "rec.mp4";
    v.mediaType = AssetMediaType::video;
    v.duration = 12.5;
    v.mediaSubtypes = kSubtypeScreenRecording;
    v.burstSelectionTypes = kBurstUserPick | kBurstAutoPick;
    const MediaItem video = PhotoScanner::meta(v);
    EXPECT_EQ(video.kind, MediaKind::video);
    EXPECT_FALSE(video.date.has_value());
    EXPECT_TRUE(video.isScreenRecording);
    EXPECT_FALSE(video.isScreenshot);
    EXPECT_TRUE(video.burstPick);
    EXPECT_EQ(video.duration, 12.5);
    EXPECT_EQ(video.sharpness, -1);
    EXPECT_TRUE(video.sizeKnown);
}

TEST(PhotoScannerBytesTest, SumsResourcesOrEstimates) {
    const struct {
        const char* what;
        AssetMediaType type;
        int width, height;
        double duration;
        std::vector<std::optional<std::int64_t>> sizes;
        PhotoScanner::Size expected;
    } cases[] = {
        {"photo without sizes", AssetMediaType::image, 4000, 3000, 0, {}, {3'000'000, true}},
        {"short video raised to a second",
         AssetMediaType::video,
         1920,
         1080,
         0.5,
         {},
         {1'866'240, true}},
        {"long video", AssetMediaType::video, 100, 10, 2.5, {std::nullopt}, {2'250, true}},
        {"zero sizes skipped",
         AssetMediaType::image,
         10,
         10,
         0,
         {2'000'000, 0},
         {2'000'000, false}},
        {"negative sizes skipped",
         AssetMediaType::image,
         10,
         10,
         0,
         {-5, 7, std::nullopt},
         {7, false}},
        {"no pixels counts as one", AssetMediaType::image, 0, 0, 0, {0}, {0, true}},
        {"no pixels video", AssetMediaType::video, 1, 1, 3, {}, {2, true}},
    };
    for (const auto& c : cases) {
        InMemoryLibrary library;
        InMemoryLibrary::Asset a;
        a.properties.localIdentifier = "x";
        a.properties.mediaType = c.type;
        a.properties.pixelWidth = c.width;
        a.properties.pixelHeight = c.height;
        a.properties.duration = c.duration;
        for (const auto& s : c.sizes) {
            a.resources.push_back(AssetResource{"r", s});
        }
        library.add(a);
        EXPECT_EQ(PhotoScanner::bytes(library, a.properties), c.expected) << c.what;
    }
}

TEST(PhotoScannerThumbnailTest, FallsBackToFastDelivery) {
    InMemoryLibrary library;
    auto cloudOnly = photoAsset("cloud", 0, scene(1));
    cloudOnly.makePicture = [](int, Delivery d) -> std::optional<Picture> {
        return d == Delivery::fast ? std::optional<Picture>(scene(1, 0, 20, 15)) : std::nullopt;
    };
    library.add(cloudOnly);
    auto none = photoAsset("none", 0, scene(2));
    none.makePicture = [](int, Delivery) { return std::optional<Picture>(); };
    library.add(none);
    library.add(photoAsset("local", 0, scene(3, 0, 800, 600)));

    const auto local = PhotoScanner::thumbnail(library, "local", 360);
    ASSERT_TRUE(local);
    EXPECT_EQ(std::max(local->width, local->height), 360);
    EXPECT_EQ(library.counters().fastMeasuringPictures, 0);
    ASSERT_TRUE(PhotoScanner::thumbnail(library, "cloud", 360));
    EXPECT_EQ(library.counters().fastMeasuringPictures, 1);
    EXPECT_FALSE(PhotoScanner::thumbnail(library, "none", 360));
    EXPECT_EQ(library.counters().measuringPictures, 5);
}

TEST_F(PhotoScannerTest, EmptyLibraryReportsOnceAndSavesComplete) {
    InMemoryLibrary library;
    ScanCache cache(cacheFile());
    cache.records()["left"] = AssetRecord{};
    const auto out = scan(library, cache);
    EXPECT_EQ(progress_, (Calls{{0, 0}}));
    EXPECT_EQ(out, (PhotoScanner::Output{{}, {}, {}, true}));
    ScanCache reloaded(cacheFile());
    EXPECT_TRUE(reloaded.complete());
    EXPECT_TRUE(reloaded.records().empty());
}

TEST_F(PhotoScannerTest, ProgressAfterEveryBatch) {
    const struct {
        int assets;
        Calls expected;
    } cases[] = {
        {1, {{0, 1}, {1, 1}}},
        {32, {{0, 32}, {32, 32}}},
        {33, {{0, 33}, {32, 33}, {33, 33}}},
        {65, {{0, 65}, {32, 65}, {64, 65}, {65, 65}}},
    };
    for (const auto& c : cases) {
        InMemoryLibrary library;
        for (int i = 0; i < c.assets; ++i) {
            library.add(videoAsset("v" + std::to_string(i), i, 1, 100));
        }
        ScanCache cache(cacheFile());
        const auto out = scan(library, cache);
        EXPECT_EQ(progress_, c.expected) << c.assets;
        EXPECT_EQ(out.items.size(), static_cast<std::size_t>(c.assets));
        cache.forget();
    }
}

TEST_F(PhotoScannerTest, CancelledInTheThirdBatchFinishesItAndKeepsStaleRecords) {
    InMemoryLibrary library(pairedPhotos(100));
    ScanCache cache(cacheFile());
    cache.records()["gone.jpg"] = AssetRecord{
        1, 2, std::nullopt, 3, 4, std::nullopt, std::nullopt, std::nullopt, std::nullopt};
    int checks = 0;
    // The stop is asked while the third batch runs: it is seen before the fourth.
    const auto out = scan(library, cache, [&] { return ++checks > 3; });
    EXPECT_FALSE(out.complete);
    ASSERT_EQ(out.items.size(), 96u);
    EXPECT_EQ(out.items.back().id, "p0095.jpg");
    EXPECT_EQ(progress_.back(), (std::pair{96, 100}));
    ScanCache reloaded(cacheFile());
    EXPECT_FALSE(reloaded.complete());
    EXPECT_EQ(reloaded.records().size(), 97u);
    EXPECT_TRUE(reloaded.records().contains("gone.jpg"));

    // Run to the end: the stale record goes and the cache is complete.
    scan(library, cache);
    ScanCache finished(cacheFile());
    EXPECT_TRUE(finished.complete());
    EXPECT_EQ(finished.records().size(), 100u);
    EXPECT_FALSE(finished.records().contains("gone.jpg"));
}

TEST_F(PhotoScannerTest, StoppingAndResumingGivesTheSameOutputAsOneRun) {
    // The video comes first, so the retake pairs sit at (1, 2) … (63, 64) and
    // the stop after two batches cuts the last pair in two.
    auto assets = pairedPhotos(90);
    assets.push_back(videoAsset("clip.mp4", -100, 4, 9'000'000));
    InMemoryLibrary library(assets);

    ScanCache oneRunCache(dir_ / "one.json");
    const auto oneRun = scan(library, oneRunCache);
    ASSERT_TRUE(oneRun.complete);
    ASSERT_TRUE(oneRun.near.contains("p0063.jpg")); // the cut pair
    EXPECT_GE(oneRun.near.size(), 40u);             // nearly every retake is found
    EXPECT_EQ(oneRun.sigs.size(), 90u);

    ScanCache cache(cacheFile());
    int checks = 0;
    const auto first = scan(library, cache, [&] { return ++checks > 2; });
    EXPECT_FALSE(first.complete);
    EXPECT_EQ(first.items.size(), 64u);
    EXPECT_EQ(measured_, 64);

    // Resume after a restart: a new cache object on the saved file.
    ScanCache reopened(cacheFile());
    const auto resumed = scan(library, reopened);
    EXPECT_EQ(measured_, 91 - 64);
    EXPECT_EQ(resumed, oneRun);
}

TEST_F(PhotoScannerTest, RescanOfAnUnchangedLibraryMeasuresNothing) {
    auto assets = pairedPhotos(70);
    assets.push_back(videoAsset("clip.mp4", 30, 4, 9'000'000));
    InMemoryLibrary library(assets);
    ScanCache cache(cacheFile());
    const auto first = scan(library, cache);
    EXPECT_EQ(measured_, 71);

    library.resetCounters();
    ScanCache reopened(cacheFile()); // as after a restart
    const auto second = scan(library, reopened);
    EXPECT_EQ(measured_, 0);
    EXPECT_EQ(library.counters().measuringPictures, 0);
    EXPECT_EQ(second, first);
}

TEST_F(PhotoScannerTest, ChangedModificationTimeIsMeasuredAgainAndComparedAgain) {
    auto assets = pairedPhotos(4);
    assets[3].properties.modificationDate.reset(); // no date: mod 0, reused while absent
    InMemoryLibrary library(assets);
    ScanCache cache(cacheFile());
    const auto first = scan(library, cache);
    ASSERT_TRUE(first.near.contains("p0001.jpg"));
    EXPECT_EQ(cache.records().at("p0003.jpg").mod, 0);
    const ScanCache::Records baseline = cache.records();
    const double mod = secondsSince1970(*assets[1].properties.modificationDate);

    const struct {
        const char* what;
        std::optional<double> newMod; // nullopt: the date is gone
        int measured;
    } cases[] = {
        {"unchanged", mod, 0},
        {"the smallest step", std::nextafter(mod, 1e300), 1},
        {"a day later", mod + 86400, 1},
        {"date removed", std::nullopt, 1},
    };
    for (const auto& c : cases) {
        auto changed = assets[1];
        changed.properties.modificationDate.reset();
        if (c.newMod) {
            changed.properties.modificationDate = dateFromSecondsSince1970(*c.newMod);
        }
        library.add(changed);
        ScanCache fromBaseline(dir_ / "case.json");
        fromBaseline.records() = baseline;
        const auto out = scan(library, fromBaseline);
        EXPECT_EQ(measured_, c.measured) << c.what;
        EXPECT_EQ(fromBaseline.records().at("p0001.jpg").mod, c.newMod.value_or(0)) << c.what;
        // Measured again or not, the retake's pair is found again.
        EXPECT_EQ(out.near, first.near) << c.what;
        EXPECT_EQ(out.sigs, first.sigs) << c.what;
    }
}

TEST_F(PhotoScannerTest, ScreenshotsAndVideosNeverEnterTheWindow) {
    auto shot = photoAsset("shot.png", 1, scene(7));
    shot.properties.mediaSubtypes = kSubtypeScreenshot;
    auto unmeasurable = photoAsset("cloud.jpg", 3, scene(7));
    unmeasurable.makePicture = [](int, Delivery) { return std::optional<Picture>(); };
    InMemoryLibrary library({photoAsset("photo.jpg", 0, scene(7)), shot,
                             videoAsset("clip.mp4", 2, 3, 5'000'000), unmeasurable,
                             photoAsset("retake.jpg", 4, scene(7, 3))});
    ScanCache cache(cacheFile());
    const auto out = scan(library, cache);
    ASSERT_EQ(out.items.size(), 5u);
    EXPECT_EQ(out.near.size(), 1u);
    ASSERT_TRUE(out.near.contains("retake.jpg"));
    EXPECT_EQ(out.near.at("retake.jpg").size(), 1u);
    EXPECT_TRUE(out.near.at("retake.jpg").contains("photo.jpg"));
    EXPECT_LE(out.near.at("retake.jpg").at("photo.jpg"), 0.6f);

    const AssetRecord& video = cache.records().at("clip.mp4");
    EXPECT_FALSE(video.sig.has_value());
    EXPECT_EQ(video.sharp, -1);
    EXPECT_EQ(video.bytes, 5'000'000);
    EXPECT_TRUE(out.sigs.contains("shot.png"));
    // A photo without a picture is recorded unmeasured and not tried again.
    const AssetRecord& cloud = cache.records().at("cloud.jpg");
    EXPECT_FALSE(cloud.sig.has_value());
    EXPECT_EQ(cloud.sharp, -1);
    EXPECT_EQ(cloud.contrast, -1);
    scan(library, cache);
    EXPECT_EQ(measured_, 0);
}

TEST_F(PhotoScannerTest, EstimatedSizesAreKeptAsEstimates) {
    auto noSize = photoAsset("nosize.jpg", 0, scene(1));
    noSize.resources = {AssetResource{"nosize.jpg", std::nullopt}};
    InMemoryLibrary library({noSize});
    ScanCache cache(cacheFile());
    auto out = scan(library, cache);
    ASSERT_EQ(out.items.size(), 1u);
    EXPECT_FALSE(out.items[0].sizeKnown);
    EXPECT_EQ(out.items[0].bytes, 96 * 40 * 72 * 40 / 4);
    EXPECT_EQ(cache.records().at("nosize.jpg").est, std::optional<bool>(true));
    out = scan(library, cache);
    EXPECT_EQ(measured_, 0);
    EXPECT_FALSE(out.items[0].sizeKnown);
}

TEST_F(PhotoScannerTest, SavesEveryFortyBatches) {
    InMemoryLibrary library;
    const int count = 40 * 32 + 5;
    for (int i = 0; i < count; ++i) {
        library.add(videoAsset("v" + std::to_string(100000 + i), i, 1, 10));
    }
    ScanCache cache(cacheFile());
    std::optional<std::size_t> savedBefore41st;
    int checks = 0;
    scan(library, cache, [&] {
        if (++checks == 41) {
            ScanCache onDisk(cacheFile());
            savedBefore41st = onDisk.complete() ? 0 : onDisk.records().size();
        }
        return false;
    });
    ASSERT_TRUE(savedBefore41st);
    EXPECT_EQ(*savedBefore41st, 1280u);
    EXPECT_EQ(ScanCache(cacheFile()).records().size(), static_cast<std::size_t>(count));

    // A rescan that reuses every record has nothing to save on the way.
    checks = 0;
    std::optional<bool> completeBefore41st;
    scan(library, cache, [&] {
        if (++checks == 41) {
            completeBefore41st = ScanCache(cacheFile()).complete();
        }
        return false;
    });
    EXPECT_EQ(completeBefore41st, std::optional<bool>(true));
    EXPECT_TRUE(ScanCache(cacheFile()).complete());
}

// A library holding a photo, stored copies of it and edits of it at its size:
// the copies are one exact-duplicate group, the edits are in none.
class PhotoScannerFolderTest : public testing::LibraryFixture {};

TEST_F(PhotoScannerFolderTest, EditedCopiesAreNeverExactDuplicates) {
    namespace fs = std::filesystem;
    namespace edits = testing::edits;
    const fs::path photo = fs::path(QUILLABY_LIBRARY_TEST_DATA) / "../media/skimage-rocket.jpg";
    auto library = allowed();
    const QImage image = testing::toQImage(*decodeImage(photo, 100000));
    fs::copy_file(photo, root / "original.jpg");
    ASSERT_TRUE(testing::saveImage(image, root / "reencoded.jpg", 80));
    ASSERT_TRUE(testing::saveImage(image, root / "copy.png"));
    ASSERT_TRUE(testing::saveImage(edits::grey(image), root / "grey.jpg", 92));
    ASSERT_TRUE(testing::saveImage(edits::blurred(image, 2.4), root / "blurred.jpg", 92));
    ASSERT_TRUE(testing::saveImage(edits::sharpened(image, 1.2, 1.0), root / "sharpened.jpg", 92));
    ASSERT_TRUE(testing::saveImage(edits::drawnOn(image), root / "drawn.jpg", 92));

    ScanCache cache(dir / "scan-cache.json");
    PhotoScanner scanner(*library, cache);
    const auto out = scanner.run({}, {});
    ASSERT_EQ(out.items.size(), 7u);
    const auto results = GroupBuilder::build(out.items, out.sigs, out.near, ScanSettings{});
    const auto duplicates = results.result(Category::duplicates).groups;
    ASSERT_EQ(duplicates.size(), 1u);
    std::set<std::string> names;
    for (const auto& item : duplicates[0].items) {
        names.insert(fs::path(item.id).filename().string());
    }
    EXPECT_EQ(names, (std::set<std::string>{"copy.png", "original.jpg", "reencoded.jpg"}));
}

// A folder with a clip, a smaller and a cut copy of it, another clip and a
// video whose frames are gone: the copies are one Similar group that keeps
// the original; the damaged video is reported and in no group; a rescan
// opens no video.
TEST_F(PhotoScannerFolderTest, CopiesOfAClipAreSimilarAndTheOriginalIsKept) {
    namespace fs = std::filesystem;
    using testing::ffmpeg;
    const auto q = testing::quoted;
    auto library = allowed();
    const std::string x264 = " -c:v libx264 -preset veryfast -pix_fmt yuv420p ";
    const fs::path original = root / "original.mp4";
    ASSERT_TRUE(ffmpeg("-f lavfi -i testsrc2=size=320x240:rate=25:duration=8" + x264 +
                       "-crf 18 -movflags +faststart " + q(original)));
    ASSERT_TRUE(ffmpeg("-i " + q(original) + " -vf scale=160:120" + x264 + "-crf 28 " +
                       q(root / "small.mp4")));
    ASSERT_TRUE(ffmpeg("-ss 2 -i " + q(original) + x264 + "-crf 18 " + q(root / "cut.mp4")));
    ASSERT_TRUE(ffmpeg("-f lavfi -i smptebars=size=320x240:rate=25:duration=8" + x264 +
                       q(root / "other.mp4")));
    fs::copy_file(original, root / "damaged.mp4");
    ASSERT_TRUE(testing::dropFrames(root / "damaged.mp4"));

    ScanCache cache(dir / "scan-cache.json");
    const auto out = PhotoScanner(*library, cache).run({}, {});
    ASSERT_EQ(out.items.size(), 5u);
    const auto results = GroupBuilder::build(out.items, out.sigs, out.near, ScanSettings{});
    const auto& similar = results.result(Category::similar).groups;
    ASSERT_EQ(similar.size(), 1u);
    std::set<std::string> names;
    for (const auto& item : similar[0].items) {
        names.insert(item.id);
    }
    EXPECT_EQ(names, (std::set<std::string>{"cut.mp4", "original.mp4", "small.mp4"}));
    EXPECT_EQ(similar[0].keep, std::set<std::string>{"original.mp4"});
    EXPECT_EQ(ScanSkipped::of({}, out.items, out.sigs),
              (std::vector<SkippedFile>{{"damaged.mp4", SkippedFile::Reason::undecodableVideo}}));
    EXPECT_EQ(cache.records().at("damaged.mp4").clip, std::vector<std::uint8_t>{});

    reads = 0;
    auto again = make();
    const auto second = PhotoScanner(*again, cache).run({}, {});
    EXPECT_EQ(second.sigs, out.sigs);
    EXPECT_EQ(reads, 0) << "an unchanged rescan opens no video";
}

} // namespace
} // namespace quillaby
