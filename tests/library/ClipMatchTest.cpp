#include "core/video/ClipMatch.hpp"

#include "core/grouping/GroupBuilder.hpp"
#include "library/index/VideoProbe.hpp"
#include "support/MediaFixtures.hpp"
#include "support/TempDir.hpp"

#include <gtest/gtest.h>
#include <string>

namespace quillaby {
namespace {

namespace fs = std::filesystem;

using testing::ffmpeg;
const auto q = testing::quoted;

// Copies of one 8-second clip of a moving test pattern, and other clips:
// the same pattern 20 s later (the same scene, another moment) and another
// pattern altogether. Each is compared with the original at the "Normal" level.
TEST(ClipMatchTest, CopiesOfAClipMatchAndOtherClipsDoNot) {
    testing::TempDir dir;
    const fs::path original = dir / "original.mp4";
    const std::string x264 = " -c:v libx264 -preset veryfast -pix_fmt yuv420p ";
    ASSERT_TRUE(ffmpeg("-f lavfi -i testsrc2=size=320x240:rate=25:duration=8" + x264 + "-crf 18 " +
                       q(original)));
    const struct {
        const char* name;
        std::string arguments; // what makes it (the output file is added)
        bool same;
    } cases[] = {
        {"reencoded.mp4", "-i " + q(original) + x264 + "-crf 35", true},
        {"half.mp4", "-i " + q(original) + " -vf scale=160:120" + x264 + "-crf 23", true},
        {"vp9.webm",
         "-i " + q(original) + " -c:v libvpx-vp9 -deadline realtime -cpu-used 8 -b:v 200k", true},
        {"cutstart.mp4", "-ss 2 -i " + q(original) + x264 + "-crf 20", true},
        {"cutend.mp4", "-i " + q(original) + " -t 6" + x264 + "-crf 20", true},
        {"later.mp4",
         "-f lavfi -i testsrc2=size=320x240:rate=25:duration=28 -ss 20" + x264 + "-crf 18", false},
        {"other.mp4", "-f lavfi -i smptebars=size=320x240:rate=25:duration=8" + x264 + "-crf 18",
         false},
        // Shown at another shape: a square cut out of it.
        {"square.mp4", "-i " + q(original) + " -vf crop=240:240" + x264 + "-crf 18", false},
    };
    const auto base = VideoProbe::clip(original);
    ASSERT_TRUE(base);
    const float normal = GroupBuilder::kSimilarityLevels[1];
    for (const auto& c : cases) {
        const fs::path file = dir / c.name;
        ASSERT_TRUE(ffmpeg(c.arguments + " " + q(file))) << c.name;
        const auto clip = VideoProbe::clip(file);
        ASSERT_TRUE(clip) << c.name;
        const float d = ClipMatch::distance(*base, *clip);
        EXPECT_EQ(d <= normal, c.same) << c.name << ": distance " << d;
        EXPECT_EQ(ClipMatch::distance(*clip, *base), d) << c.name << ": either way round";
    }
}

TEST(ClipMatchTest, AVideoWithoutFramesHasNoDescriptor) {
    testing::TempDir dir;
    const fs::path whole = dir / "whole.mp4";
    ASSERT_TRUE(ffmpeg("-f lavfi -i testsrc2=size=160x120:rate=25:duration=4 -c:v libx264 "
                       "-movflags +faststart " +
                       q(whole)));
    // The header (at the front) says four seconds; the frames behind it are gone.
    fs::copy_file(whole, dir / "cut.mp4");
    ASSERT_TRUE(testing::dropFrames(dir / "cut.mp4"));
    EXPECT_TRUE(VideoProbe::probe(dir / "cut.mp4"));
    EXPECT_FALSE(VideoProbe::clip(dir / "cut.mp4"));
    EXPECT_TRUE(VideoProbe::clip(whole));
}

} // namespace
} // namespace quillaby
