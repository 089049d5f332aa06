#include "core/video/ClipMatch.hpp"

#include "core/grouping/GroupBuilder.hpp"
#include "support/Items.hpp"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <random>

namespace quillaby {
namespace {

constexpr float kNoMatch = std::numeric_limits<float>::max();

// A clip of a scene whose picture changes over time (a pattern drifting at
// its own speed), seen from `from` seconds on for `duration` seconds, with
// encoder-like noise of up to `noise` grey levels.
ClipDescriptor clipOf(int scene, double from, double duration, int noise = 0,
                      float aspect = 16.0f / 9) {
    std::mt19937 rng(static_cast<unsigned>(scene * 7919 + static_cast<int>(from * 100)));
    std::uniform_int_distribution<int> jitter(-noise, noise);
    ClipDescriptor d;
    d.duration = duration;
    d.aspect = aspect;
    for (const auto& s : ClipDescriptor::plan(duration)) {
        const double t =
            from + (s.anchor == ClipDescriptor::Anchor::start ? s.offset : duration - s.offset);
        ClipDescriptor::Frame f;
        f.anchor = s.anchor;
        f.offset = static_cast<float>(s.offset);
        for (int y = 0; y < ClipDescriptor::kSide; ++y) {
            for (int x = 0; x < ClipDescriptor::kSide; ++x) {
                const double v = 128 + 90 * std::sin(0.6 * x + 0.25 * y * scene + 0.9 * t * scene);
                f.grey[static_cast<std::size_t>(y * ClipDescriptor::kSide + x)] =
                    static_cast<std::uint8_t>(std::clamp(v + jitter(rng), 0.0, 255.0));
            }
        }
        d.frames.push_back(f);
    }
    return d;
}

TEST(ClipDescriptorTest, PlanTakesFramesFromBothEndsOnALadderOfSteps) {
    EXPECT_EQ(ClipDescriptor::step(14.0), 1.0);
    EXPECT_EQ(ClipDescriptor::step(12.0), 1.0) << "a copy cut by 2 s keeps the step";
    EXPECT_EQ(ClipDescriptor::step(0.3), 1.0 / 32);
    const auto plan = ClipDescriptor::plan(14.0);
    ASSERT_EQ(plan.size(), 16u);
    EXPECT_EQ(plan.front(), (ClipDescriptor::Sample{ClipDescriptor::Anchor::start, 1.0}));
    EXPECT_EQ(plan.back(), (ClipDescriptor::Sample{ClipDescriptor::Anchor::end, 8.0}));
    EXPECT_TRUE(ClipDescriptor::plan(0).empty());
    EXPECT_TRUE(ClipDescriptor::plan(std::nan("")).empty());
}

TEST(ClipDescriptorTest, EncodingRoundTripsAndRejectsOtherBytes) {
    const auto d = clipOf(1, 0, 14, 3);
    const auto bytes = d.encode();
    EXPECT_EQ(ClipDescriptor::decode(bytes), d);
    EXPECT_FALSE(ClipDescriptor::decode(std::vector<std::uint8_t>(256, 7)))
        << "a photo's signature";
    EXPECT_FALSE(ClipDescriptor::decode(std::span(bytes).first(bytes.size() - 1)));
    EXPECT_FALSE(ClipDescriptor::decode({}));
}

// The rules around the frames: lengths, cuts, aspects.
TEST(ClipMatchTest, LengthsCutsAndAspects) {
    const auto original = clipOf(1, 0, 14);
    const float normal = GroupBuilder::kSimilarityLevels[1];
    struct Case {
        const char* name;
        ClipDescriptor other;
        bool same;
    };
    const Case cases[] = {
        {"re-encoded (noise)", clipOf(1, 0, 14, 4), true},
        {"a few tenths longer (sound padding)", clipOf(1, 0, 14.3, 2), true},
        {"cut 2 s at the end", clipOf(1, 0, 12, 2), true},
        {"cut 2 s at the start", clipOf(1, 2, 12, 2), true},
        {"cut 1 s at both ends", clipOf(1, 1, 12, 2), false},
        {"cut by more than a few seconds", clipOf(1, 0, 8, 0), false},
        {"the same scene later", clipOf(1, 20, 14, 0), false},
        {"another scene", clipOf(2, 0, 14, 0), false},
        {"another shape", clipOf(1, 0, 14, 0, 4.0f / 3), false},
    };
    for (const auto& c : cases) {
        const float d = ClipMatch::distance(original, c.other);
        EXPECT_EQ(d <= normal, c.same) << c.name << ": distance " << d;
        EXPECT_EQ(ClipMatch::distance(c.other, original), d) << c.name;
    }
    EXPECT_EQ(ClipMatch::distance(original, ClipDescriptor{}), kNoMatch);
    EXPECT_EQ(ClipMatch::distance(original, original), 0.0f);
}

// Copies of a clip join the Similar category among themselves (never with
// photos), and the original is kept over smaller, shorter copies.
TEST(ClipMatchTest, CopiesJoinSimilarAndKeepTheOriginal) {
    using test::photo;
    using test::video;
    MediaItem original = video("original.mp4", 9'000'000);
    original.duration = 14;
    MediaItem small = video("small.mp4", 2'000'000);
    small.pixelWidth = 960;
    small.pixelHeight = 540;
    small.duration = 14;
    MediaItem cut = video("cut.mp4", 8'000'000);
    cut.duration = 12;
    MediaItem other = video("other.mp4", 9'000'000);
    other.duration = 14;
    MediaItem broken = video("broken.mp4", 9'000'000); // no descriptor
    const std::vector<MediaItem> items{small, photo("a.jpg"), cut,           original,
                                       other, broken,         photo("b.jpg")};
    const Signatures sigs{{"original.mp4", clipOf(1, 0, 14).encode()},
                          {"small.mp4", clipOf(1, 0, 14, 4).encode()},
                          {"cut.mp4", clipOf(1, 2, 12, 3).encode()},
                          {"other.mp4", clipOf(2, 0, 14).encode()}};
    const NearMap near{{"b.jpg", {{"a.jpg", 0.2f}}}};
    for (int level = 0; level <= 2; ++level) {
        ScanSettings settings;
        settings.similarity = level;
        const auto groups = GroupBuilder::build(items, sigs, near, settings)
                                .categories.at(Category::similar)
                                .groups;
        ASSERT_EQ(groups.size(), 2u) << level;
        std::vector<std::string> ids;
        for (const auto& m : groups[0].items) {
            ids.push_back(m.id);
        }
        EXPECT_EQ(ids, (std::vector<std::string>{"small.mp4", "cut.mp4", "original.mp4"}));
        EXPECT_EQ(groups[0].keep, std::set<std::string>{"original.mp4"});
        EXPECT_EQ(groups[0].id, "s-original.mp4");
        EXPECT_EQ(groups[1].items.size(), 2u) << "the photos apart";
    }
}

} // namespace
} // namespace quillaby
