#include "library/index/MetadataReader.hpp"

#include "support/MediaFixtures.hpp"
#include "support/TempDir.hpp"
#include "support/UtcSeconds.hpp"

#include <cmath>
#include <ctime>
#include <gtest/gtest.h>

namespace quillaby {
namespace {

namespace fs = std::filesystem;
using testing::PhotoMeta;
using testing::TempDir;

const fs::path kData = QUILLABY_LIBRARY_TEST_DATA;

using testing::utc;

TEST(MetadataReaderTest, ReadsWhatTheRulesNeedFromAJpeg) {
    TempDir dir;
    PhotoMeta meta;
    meta.dateTimeOriginal = "2021:07:04 18:30:00";
    meta.subSeconds = "250";
    meta.offset = "+02:00";
    meta.orientation = 6; // shown turned a quarter: width and height swap
    meta.xmpRating = 5;
    meta.exifUserComment = "Screenshot";
    meta.appleMakerNote = {{0x000b, "BURST-UUID-1"}, {0x0011, "CONTENT-ID-9"}};
    meta.pickLabel = 3;
    testing::writeJpeg(dir / "a.jpg", 120, 80, meta);

    const FileFacts f = MetadataReader::readImage(dir / "a.jpg");
    EXPECT_EQ(f.kind, MediaFileKind::image);
    EXPECT_EQ(std::pair(f.pixelWidth, f.pixelHeight), std::pair(80, 120));
    ASSERT_TRUE(f.created);
    EXPECT_NEAR(secondsSince1970(*f.created), utc(2021, 7, 4, 16, 30, 0) + 0.25, 1e-6);
    EXPECT_EQ(f.rating, 5);
    EXPECT_EQ(f.userComment, "Screenshot");
    EXPECT_EQ(f.burstId, "BURST-UUID-1");
    EXPECT_TRUE(f.appleBurst);
    EXPECT_EQ(f.contentId, "CONTENT-ID-9");
    EXPECT_EQ(f.pickLabel, 3);
}

TEST(MetadataReaderTest, XmpFallbacks) {
    TempDir dir;
    PhotoMeta meta;
    meta.xmpCreateDate = "2018-02-03T04:05:06Z";
    meta.exifRating = 5;
    meta.xmpUserComment = "Screenshot";
    meta.burstId = "google-burst";
    meta.burstPrimary = true;
    meta.motionPhoto = true;
    testing::writeJpeg(dir / "b.jpg", 50, 40, meta);
    const FileFacts f = MetadataReader::readImage(dir / "b.jpg");
    ASSERT_TRUE(f.created);
    EXPECT_DOUBLE_EQ(secondsSince1970(*f.created), utc(2018, 2, 3, 4, 5, 6));
    EXPECT_EQ(f.rating, 5);
    EXPECT_EQ(f.userComment, "Screenshot");
    EXPECT_EQ(f.burstId, "google-burst");
    EXPECT_FALSE(f.appleBurst);
    EXPECT_TRUE(f.burstPrimary);
    EXPECT_TRUE(f.motionPhoto);
    EXPECT_EQ(std::pair(f.pixelWidth, f.pixelHeight), std::pair(50, 40));
}

TEST(MetadataReaderTest, PngSoftwareTextAndNoDate) {
    TempDir dir;
    testing::writePng(dir / "s.png", 30, 20, "gnome-screenshot");
    const FileFacts f = MetadataReader::readImage(dir / "s.png");
    EXPECT_EQ(f.software, "gnome-screenshot");
    EXPECT_FALSE(f.created);
    EXPECT_EQ(std::pair(f.pixelWidth, f.pixelHeight), std::pair(30, 20));
    EXPECT_EQ(MetadataReader::pngText(dir / "s.png", "Software"), "gnome-screenshot");
    EXPECT_EQ(MetadataReader::pngText(dir / "s.png", "Title"), std::nullopt);
}

TEST(MetadataReaderTest, DamagedFilesGiveWhatCanBeRead) {
    TempDir dir;
    PhotoMeta meta;
    meta.dateTimeOriginal = "2020:01:02 03:04:05";
    testing::writeJpeg(dir / "whole.jpg", 64, 48, meta);
    const std::string whole = testing::readFile(dir / "whole.jpg");
    struct Case {
        const char* label;
        std::string bytes;
    };
    const Case cases[] = {
        {"cut in the middle", whole.substr(0, whole.size() / 2)},
        {"only the start marker", whole.substr(0, 4)},
        {"empty", ""},
        {"noise after a JPEG marker",
         std::string("\xFF\xD8\xFF\xE1\xFF\xFF", 6) + std::string(500, '\x7F')},
    };
    for (const auto& c : cases) {
        testing::writeFile(dir / "damaged.jpg", c.bytes);
        const FileFacts f = MetadataReader::readImage(dir / "damaged.jpg"); // must not throw
        EXPECT_EQ(f.kind, MediaFileKind::image) << c.label;
        EXPECT_GE(f.pixelWidth, 0) << c.label;
    }

    // A JPEG start, then nothing for longer than any real file's metadata:
    // only the head is searched, so the dated segment far behind stays unread
    // (read whole, a file of gigabytes of zeros took minutes).
    for (const std::string& start :
         {std::string("\xFF\xD8\xFF\xE0\x00\x10JFIF", 11), std::string("\xFF\xD8", 2)}) {
        testing::writeFile(dir / "far.jpg",
                           start + std::string(MetadataReader::kMetadataHeadBytes, '\0') +
                               whole.substr(2));
        EXPECT_FALSE(MetadataReader::readImage(dir / "far.jpg").created) << start.size();
    }
}

TEST(MetadataReaderTest, AppleMakerNoteTags) {
    struct Case {
        const char* label;
        std::vector<std::uint8_t> block;
        std::uint16_t tag;
        std::string expected;
    };
    auto big = testing::appleMakerNote({{0x000b, "B-1"}, {0x0011, "long content identifier"}});
    auto little = testing::appleMakerNote({{0x0011, "LE-ID"}}, false);
    auto cut = big;
    cut.resize(cut.size() - 10);
    auto wrongSignature = big;
    wrongSignature[0] = 'X';
    const Case cases[] = {
        {"short value kept inline", big, 0x000b, "B-1"},
        {"long value at an offset", big, 0x0011, "long content identifier"},
        {"little-endian", little, 0x0011, "LE-ID"},
        {"absent tag", big, 0x0002, ""},
        {"value past the end", cut, 0x0011, ""},
        {"not an Apple block", wrongSignature, 0x000b, ""},
        {"empty", {}, 0x000b, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MetadataReader::appleMakerNoteText(c.block, c.tag), c.expected) << c.label;
    }
}

TEST(MetadataReaderTest, RealPhoneFiles) {
    // A burst shot with an Apple MakerNote burst id and sub-second time.
    const FileFacts burst = MetadataReader::readImage(kData / "burst1.jpg");
    EXPECT_FALSE(burst.burstId.empty());
    EXPECT_TRUE(burst.appleBurst);
    ASSERT_TRUE(burst.created);
    EXPECT_NEAR(std::fmod(secondsSince1970(*burst.created), 1.0), 0.123, 1e-6);
    EXPECT_EQ(std::pair(burst.pixelWidth, burst.pixelHeight), std::pair(640, 480));

    // The still of a Live Photo: HEIC with its offset and content identifier.
    const FileFacts still = MetadataReader::readImage(kData / "IMG_0001.HEIC");
    EXPECT_FALSE(still.contentId.empty());
    ASSERT_TRUE(still.created);
    EXPECT_NEAR(secondsSince1970(*still.created), utc(2020, 4, 17, 16, 3, 40), 1.0);
    EXPECT_GT(still.pixelWidth, 0);
}

} // namespace
} // namespace quillaby
