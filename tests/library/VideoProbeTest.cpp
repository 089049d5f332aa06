#include "library/index/VideoProbe.hpp"

#include "support/MediaFixtures.hpp"
#include "support/TempDir.hpp"

#include <ctime>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace quillaby {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;
using testing::VideoRecipe;

const fs::path kData = QUILLABY_LIBRARY_TEST_DATA;

TEST(VideoProbeTest, ContainerFacts) {
    TempDir dir;
    struct Case {
        const char* label;
        VideoRecipe recipe;
        int width;
        int height;
        std::optional<double> created;
    };
    const Case cases[] = {
        {"plain MP4", {64, 48, 20, 10, false, 0, {}}, 64, 48, std::nullopt},
        {"MOV turned a quarter",
         {64, 48, 10, 10, true, 90, {{"creation_time", "2021-06-01T12:00:00.000000Z"}}},
         48,
         64,
         1622548800.0},
        {"QuickTime keys win over creation_time",
         {32,
          32,
          10,
          10,
          true,
          0,
          {{"creation_time", "2021-06-01T12:00:00Z"},
           {"com.apple.quicktime.creationdate", "2021-06-01T08:00:00-0600"},
           {"com.apple.quicktime.content.identifier", "CID-42"},
           {"encoder", "SimpleScreenRecorder"},
           {"title", "My screencast"}}},
         32,
         32,
         1622556000.0},
    };
    for (const auto& c : cases) {
        const fs::path file = dir / (std::string(c.label) + (c.recipe.quickTime ? ".mov" : ".mp4"));
        testing::writeVideo(file, c.recipe);
        auto facts = VideoProbe::probe(file);
        ASSERT_TRUE(facts) << c.label;
        EXPECT_EQ(facts->kind, MediaFileKind::video);
        EXPECT_EQ(std::pair(facts->pixelWidth, facts->pixelHeight), std::pair(c.width, c.height))
            << c.label;
        EXPECT_NEAR(facts->duration, double(c.recipe.frames) / c.recipe.fps, 0.15) << c.label;
        ASSERT_EQ(facts->created.has_value(), c.created.has_value()) << c.label;
        if (c.created) {
            EXPECT_DOUBLE_EQ(secondsSince1970(*facts->created), *c.created) << c.label;
        }
        if (c.recipe.metadata.count("encoder") != 0) {
            EXPECT_EQ(facts->contentId, "CID-42");
            EXPECT_EQ(facts->encoder, "SimpleScreenRecorder");
            EXPECT_EQ(facts->title, "My screencast");
        }
    }
}

TEST(VideoProbeTest, PosterFrameFitsOrFillsAndTurns) {
    TempDir dir;
    testing::writeVideo(dir / "turned.mov", {80, 40, 5, 10, true, 90, {}});
    testing::writeVideo(dir / "flat.mp4", {80, 40, 5, 10, false, 0, {}});
    struct Case {
        const char* file;
        int side;
        bool fill;
        int width;
        int height;
    };
    const Case cases[] = {
        {"flat.mp4", 40, false, 40, 20},  {"flat.mp4", 20, true, 40, 20},
        {"flat.mp4", 500, false, 80, 40}, {"turned.mov", 40, false, 20, 40},
        {"turned.mov", 40, true, 40, 80},
    };
    for (const auto& c : cases) {
        auto p = VideoProbe::posterFrame(dir / c.file, c.side, c.fill);
        ASSERT_TRUE(p) << c.file;
        EXPECT_TRUE(p->isValid());
        EXPECT_EQ(std::pair(p->width, p->height), std::pair(c.width, c.height))
            << c.file << " " << c.side << (c.fill ? " fill" : " fit");
    }
    // The frame's left half is dark: after a clockwise quarter turn it is the top.
    auto turned = VideoProbe::posterFrame(dir / "turned.mov", 40, false);
    ASSERT_TRUE(turned);
    const auto at = [&](int x, int y) { return turned->pixels[(y * turned->width + x) * 4]; };
    EXPECT_LT(at(10, 5), 100);
    EXPECT_GT(at(10, 35), 150);
}

TEST(VideoProbeTest, BrokenFilesAreNoVideo) {
    TempDir dir;
    testing::writeVideo(dir / "whole.mp4", {});
    const std::string whole = testing::readFile(dir / "whole.mp4");
    testing::writeFile(dir / "cut.mp4", whole.substr(0, 40));
    testing::writeFile(dir / "text.mp4", "not a video at all");
    EXPECT_FALSE(VideoProbe::probe(dir / "text.mp4"));
    EXPECT_FALSE(VideoProbe::posterFrame(dir / "text.mp4", 10, false));
    EXPECT_FALSE(VideoProbe::posterFrame(dir / "cut.mp4", 10, false));
    EXPECT_FALSE(VideoProbe::probe(dir / "missing.mp4"));
}

// A playlist or manifest named like a video is not followed: only the
// containers the library lists are opened, and only the file itself.
TEST(VideoProbeTest, ManifestsAndSpecialFilesAreNoVideo) {
    TempDir dir;
    testing::writeVideo(dir / "whole.mp4", {});
    ASSERT_TRUE(VideoProbe::probe(dir / "whole.mp4"));
    const struct {
        const char* name;
        std::string text;
    } cases[] = {
        {"dash.mp4", R"(<?xml version="1.0"?>
<MPD xmlns="urn:mpeg:dash:schema:mpd:2011" type="static" mediaPresentationDuration="PT1S">
<Period><AdaptationSet mimeType="video/mp4"><Representation id="1" bandwidth="1000">
<BaseURL>whole.mp4</BaseURL></Representation></AdaptationSet></Period></MPD>
)"},
        {"hls.mp4", "#EXTM3U\n#EXT-X-TARGETDURATION:1\n#EXTINF:1,\nwhole.mp4\n#EXT-X-ENDLIST\n"},
        {"concat.mov", "ffconcat version 1.0\nfile whole.mp4\n"},
    };
    for (const auto& c : cases) {
        testing::writeFile(dir / c.name, c.text);
        EXPECT_FALSE(VideoProbe::probe(dir / c.name)) << c.name;
        EXPECT_FALSE(VideoProbe::posterFrame(dir / c.name, 10, false)) << c.name;
    }
    ASSERT_EQ(::mkfifo((dir / "fifo.mp4").c_str(), 0600), 0);
    EXPECT_FALSE(VideoProbe::probe(dir / "fifo.mp4")); // returns at once, never waits for a writer
}

TEST(VideoProbeTest, RealLivePhotoVideo) {
    auto facts = VideoProbe::probe(kData / "IMG_0001.MOV");
    ASSERT_TRUE(facts);
    EXPECT_FALSE(facts->contentId.empty());
    EXPECT_GT(facts->duration, 0);
    EXPECT_GT(facts->pixelWidth, 0);
    EXPECT_TRUE(VideoProbe::posterFrame(kData / "IMG_0001.MOV", 64, false));
}

} // namespace
} // namespace quillaby
