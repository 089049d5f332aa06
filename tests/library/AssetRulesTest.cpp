#include "library/index/AssetRules.hpp"

#include "library/index/MediaFileType.hpp"

#include <gtest/gtest.h>

namespace quillaby {
namespace {

FileFacts image() {
    FileFacts f;
    f.kind = MediaFileKind::image;
    return f;
}

FileFacts video() {
    FileFacts f;
    f.kind = MediaFileKind::video;
    return f;
}

TEST(AssetRulesTest, Screenshots) {
    struct Case {
        const char* label;
        FileFacts facts;
        std::string name;
        bool expected;
    };
    auto comment = image();
    comment.userComment = "Screenshot";
    auto commentSpaces = image();
    commentSpaces.userComment = std::string("Screenshot\0\0", 12);
    auto gnome = image();
    gnome.software = "gnome-screenshot";
    auto spectacle = image();
    spectacle.software = "Spectacle 22.12.3";
    auto gimp = image();
    gimp.software = "GIMP 2.10";
    auto otherComment = image();
    otherComment.userComment = "Screenshot of my garden? no, a photo";
    auto videoNamed = video();
    const Case cases[] = {
        {"phone user comment", comment, "IMG_0001.PNG", true},
        {"comment padded with NULs", commentSpaces, "IMG_0002.PNG", true},
        {"GNOME software text", gnome, "a.png", true},
        {"KDE software text", spectacle, "b.png", true},
        {"an editor is not a screenshot tool", gimp, "c.png", false},
        {"comment must be exactly the marker", otherComment, "d.jpg", false},
        {"GNOME name", image(), "Screenshot from 2023-01-01 10-00-00.png", true},
        {"Android name", image(), "Screenshot_20230101-100000.png", true},
        {"old macOS name", image(), "Screen Shot 2019-01-01 at 10.00.00.png", true},
        {"German name", image(), "Bildschirmfoto vom 2023-01-01.png", true},
        {"French name", image(), "Capture d\u2019\u00e9cran 2023-01-01.png", true},
        {"case ignored", image(), "screenshot.png", true},
        {"marker inside the name is not enough", image(), "my screenshot.png", false},
        {"plain photo", image(), "IMG_1234.JPG", false},
        {"videos are never screenshots", videoNamed, "Screenshot.mp4", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AssetRules::isScreenshot(c.facts, c.name), c.expected) << c.label;
    }
    EXPECT_FALSE(AssetRules::screenshotRules().empty());
}

TEST(AssetRulesTest, ScreenRecordings) {
    struct Case {
        const char* label;
        FileFacts facts;
        std::string name;
        bool expected;
    };
    auto ssr = video();
    ssr.encoder = "SimpleScreenRecorder 0.4.4";
    auto obs = video();
    obs.encoder = "OBS Studio 29";
    auto titled = video();
    titled.title = "Screencast 2023";
    auto lavf = video();
    lavf.encoder = "Lavf59.27.100";
    auto replay = video();
    replay.software = "ReplayKit";
    const Case cases[] = {
        {"GNOME name", video(), "Screencast from 2023-01-01 10-00-00.webm", true},
        {"macOS name", video(), "Screen Recording 2023-01-01 at 10.00.00.mov", true},
        {"iOS name", video(), "RPReplay_Final1672531200.MP4", true},
        {"Samsung name", video(), "Screen_Recording_20230101-100000_YouTube.mp4", true},
        {"recorder encoder tag", ssr, "capture.mkv", true},
        {"OBS encoder tag", obs, "2023-01-01 10-00-00.mkv", true},
        {"title tag", titled, "x.webm", true},
        {"ReplayKit software", replay, "x.mov", true},
        {"plain encoder", lavf, "holiday.mp4", false},
        {"camera video", video(), "VID_20230101_100000.mp4", false},
        {"images are never recordings", image(), "Screencast.png", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AssetRules::isScreenRecording(c.facts, c.name), c.expected) << c.label;
    }
}

TEST(AssetRulesTest, FavouritesAndMotionPhotos) {
    struct Case {
        std::optional<int> rating;
        bool motion;
        bool favourite;
    };
    const Case cases[] = {{5, false, true},
                          {4, false, false},
                          {std::nullopt, true, false},
                          {-1, false, false},
                          {0, true, false}};
    for (const auto& c : cases) {
        auto f = image();
        f.rating = c.rating;
        f.motionPhoto = c.motion;
        EXPECT_EQ(AssetRules::isFavorite(f), c.favourite) << c.rating.value_or(-99);
        EXPECT_EQ(AssetRules::isMotionPhoto(f), c.motion);
    }
    auto v = video();
    v.motionPhoto = true;
    EXPECT_FALSE(AssetRules::isMotionPhoto(v));
}

TEST(AssetRulesTest, Bursts) {
    struct Case {
        const char* label;
        FileFacts facts;
        std::string name;
        std::optional<std::string> id;
        bool key;
        bool pick;
    };
    auto apple = image();
    apple.burstId = "A1B2-C3";
    apple.appleBurst = true;
    auto google = image();
    google.burstId = "pixel-burst-7";
    google.burstPrimary = true;
    auto picked = image();
    picked.burstId = "b";
    picked.pickLabel = 3;
    auto rejected = image();
    rejected.burstId = "b";
    rejected.pickLabel = 1;
    auto videoNamed = video();
    const Case cases[] = {
        {"Apple MakerNote", apple, "IMG_0001.JPG", "A1B2-C3", false, false},
        {"XMP burst with primary", google, "PXL_1.jpg", "pixel-burst-7", true, false},
        {"pick label accepted", picked, "x.jpg", "b", false, true},
        {"pick label rejected", rejected, "x.jpg", "b", false, false},
        {"phone name, cover", image(), "00000IMG_00000_BURST20190102030405678_COVER.jpg",
         "BURST20190102030405678", true, false},
        {"phone name, other shot", image(), "00001IMG_00001_BURST20190102030405678.jpg",
         "BURST20190102030405678", false, false},
        {"BURST without digits", image(), "IMG_BURST_x.jpg", std::nullopt, false, false},
        {"plain photo", image(), "IMG_0001.JPG", std::nullopt, false, false},
        {"videos have no burst", videoNamed, "IMG_1_BURST123.mp4", std::nullopt, false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AssetRules::burstIdentifier(c.facts, c.name), c.id) << c.label;
        EXPECT_EQ(AssetRules::isBurstKeyShot(c.facts, c.name), c.key) << c.label;
        EXPECT_EQ(AssetRules::isBurstUserPick(c.facts), c.pick) << c.label;
    }
}

TEST(AssetRulesTest, FileKindsByContentNotExtension) {
    struct Case {
        const char* label;
        std::string head;
        std::string name;
        MediaFileKind expected;
    };
    const std::string jpeg = "\xFF\xD8\xFF\xE0\x00\x10JFIF";
    const std::string png = "\x89PNG\r\n\x1A\n\0\0\0\rIHDR";
    const std::string mp4 = std::string("\0\0\0\x18"
                                        "ftypisom\0\0\x02\0isomiso2",
                                        24);
    const std::string mov = std::string("\0\0\0\x14"
                                        "ftypqt  \0\0\0\0qt  ",
                                        20);
    const std::string heic = std::string("\0\0\0\x18"
                                         "ftypheic\0\0\0\0mif1heic",
                                         24);
    const std::string mkv = "\x1A\x45\xDF\xA3\x9F\x42\x86\x81";
    const std::string avi = std::string("RIFF\x10\0\0\0AVI LIST", 16);
    const Case cases[] = {
        {"JPEG", jpeg, "a.jpg", MediaFileKind::image},
        {"JPEG named .png", jpeg, "a.png", MediaFileKind::image},
        {"PNG named .txt", png, "notes.txt", MediaFileKind::image},
        {"HEIC", heic, "IMG_1.HEIC", MediaFileKind::image},
        {"MP4", mp4, "a.mp4", MediaFileKind::video},
        {"MOV named .jpg", mov, "a.jpg", MediaFileKind::video},
        {"Matroska", mkv, "a.webm", MediaFileKind::video},
        {"AVI", avi, "a.avi", MediaFileKind::video},
        {"text named .jpg", "hello world, not a picture", "a.jpg", MediaFileKind::other},
        {"empty", "", "a.jpg", MediaFileKind::other},
        {"XMP sidecar", "<x:xmpmeta", "IMG_1.JPG.xmp", MediaFileKind::sidecar},
        {"AAE sidecar", "<?xml", "IMG_1.AAE", MediaFileKind::sidecar},
    };
    for (const auto& c : cases) {
        std::vector<std::uint8_t> head(c.head.begin(), c.head.end());
        EXPECT_EQ(MediaFileType::kindFromHead(head, c.name), c.expected) << c.label;
    }
}

} // namespace
} // namespace quillaby
