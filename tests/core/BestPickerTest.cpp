#include "core/grouping/BestPicker.hpp"

#include "support/Items.hpp"

#include <gtest/gtest.h>

namespace quillaby {
namespace {

using test::at;
using test::photo;

MediaItem shot(std::string id, double sharpness, int w, int h, bool favorite = false) {
    MediaItem m = photo(std::move(id));
    m.sharpness = sharpness;
    m.pixelWidth = w;
    m.pixelHeight = h;
    m.favorite = favorite;
    return m;
}

TEST(BestPickerTest, EmptyGivesNothingAndOneGivesItself) {
    for (Category c : kAllCategories) {
        EXPECT_EQ(BestPicker::best({}, c), std::nullopt);
        const std::vector<MediaItem> one{photo("only")};
        EXPECT_EQ(BestPicker::best(one, c), "only");
    }
    EXPECT_EQ(BestPicker::scored({}), std::nullopt);
}

TEST(BestPickerTest, DuplicatesKeepTheOldestCopy) {
    MediaItem older = photo("b", 10);
    older.date = at(100);
    MediaItem newer = photo("a", 99);
    newer.date = at(200);
    MediaItem undated = photo("0", 500);
    MediaItem favNewer = newer;
    favNewer.id = "z";
    favNewer.favorite = true;
    MediaItem sameA = photo("m", 10);
    sameA.date = at(100);
    MediaItem sameB = photo("k", 10);
    sameB.date = at(100);

    const struct {
        std::vector<MediaItem> items;
        std::string kept;
    } cases[] = {
        {{newer, older}, "b"},    // earlier date wins even when smaller
        {{older, favNewer}, "z"}, // a favourite wins even when newer
        {{undated, newer}, "a"},  // dated beats undated
        {{sameA, sameB}, "k"},    // equal date and size: first identifier
        {{sameB, sameA}, "k"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(BestPicker::best(c.items, Category::duplicates), c.kept);
    }
}

TEST(BestPickerTest, BurstsPreferTheFirstUserPick) {
    MediaItem sharp = shot("a", 100, 4000, 3000);
    MediaItem picked = shot("b", 1, 100, 100);
    picked.burstPick = true;
    MediaItem picked2 = picked;
    picked2.id = "c";
    EXPECT_EQ(BestPicker::best(std::vector{sharp, picked, picked2}, Category::bursts), "b");
    EXPECT_EQ(BestPicker::best(std::vector{sharp, shot("d", 1, 10, 10)}, Category::bursts), "a");
}

TEST(BestPickerTest, ScoreRule) {
    const struct {
        const char* name;
        std::vector<MediaItem> items;
        std::string kept;
    } cases[] = {
        {"no sharpness: largest wins", {shot("a", 0, 100, 100), shot("b", 0, 200, 100)}, "b"},
        {"no pixels: sharpest wins", {shot("a", 3, 0, 0), shot("b", 9, -4, 7)}, "b"},
        {"favourite beats perfect", {shot("a", 100, 4000, 3000), shot("b", 0, 1, 1, true)}, "b"},
        {"0.6 sharpness beats 0.4 size",
         {shot("a", 10, 4000, 3000), shot("b", 40, 2400, 1800)},
         "b"},
        {"a blurred large photo loses", {shot("a", 5, 4000, 3000), shot("b", 50, 2400, 1800)}, "b"},
        {"half the top sharpness is sharp enough: the larger wins",
         {shot("a", 10, 4000, 3000), shot("b", 20, 2400, 1800)},
         "a"},
        {"a web copy under a quarter of the pixels sets no top sharpness",
         {shot("a", 10, 640, 427), shot("b", 100, 256, 171)},
         "a"},
        {"at a quarter of the pixels it still does",
         {shot("a", 10, 640, 428), shot("b", 100, 320, 214)},
         "b"},
        {"unmeasured counts as zero", {shot("a", -1, 100, 100), shot("b", 0, 100, 100)}, "a"},
        {"tie: first identifier", {shot("n", 5, 10, 10), shot("m", 5, 10, 10)}, "m"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(BestPicker::scored(c.items), c.kept) << c.name;
    }
    // On an equal score the larger file wins, wherever it stands.
    MediaItem big = shot("z", 5, 10, 10);
    big.bytes = 5000;
    EXPECT_EQ(BestPicker::scored(std::vector{shot("a", 5, 10, 10), big}), "z");
}

} // namespace
} // namespace quillaby

namespace quillaby {
namespace {

using test::at;
using test::photo;
using Reason = BestPicker::Reason;

MediaItem dated(std::string id, std::int64_t bytes, int when, bool favorite = false) {
    MediaItem m = photo(std::move(id), bytes);
    m.date = at(when);
    m.favorite = favorite;
    return m;
}

MediaItem measured(std::string id, double sharpness, int w, int h, bool favorite = false) {
    MediaItem m = photo(std::move(id));
    m.sharpness = sharpness;
    m.pixelWidth = w;
    m.pixelHeight = h;
    m.favorite = favorite;
    return m;
}

MediaItem clip(std::string id, int width, double duration, std::int64_t bytes) {
    MediaItem m = test::video(std::move(id), bytes);
    m.pixelWidth = width;
    m.pixelHeight = width * 9 / 16;
    m.duration = duration;
    return m;
}

MediaItem clipDated(std::string id, std::int64_t bytes, double secondsSince1970) {
    MediaItem m = clip(std::move(id), 1920, 14, bytes);
    m.date = at(secondsSince1970);
    return m;
}

// The reason names the rule that separated the choice from its closest
// rival, and the choice is best()'s own.
TEST(BestPickerTest, ReasonNamesTheRuleThatDecided) {
    MediaItem burstPick = measured("p", 10, 100, 100);
    burstPick.burstPick = true;
    struct Case {
        const char* name;
        Category category;
        std::vector<MediaItem> items;
        std::string chosen;
        Reason reason;
    };
    const std::vector<Case> cases = {
        {"one item", Category::similar, {photo("a")}, "a", Reason::only},
        {"favourite copy",
         Category::duplicates,
         {dated("a", 10, 100), dated("b", 10, 200, true)},
         "b",
         Reason::favorite},
        {"oldest copy, though smaller",
         Category::duplicates,
         {dated("a", 99, 200), dated("b", 10, 100)},
         "b",
         Reason::oldest},
        {"same date, larger file",
         Category::duplicates,
         {dated("a", 10, 100), dated("b", 20, 100), dated("c", 50, 300)},
         "b",
         Reason::largerFile},
        {"alike in every way",
         Category::duplicates,
         {dated("b", 10, 100), dated("a", 10, 100)},
         "a",
         Reason::firstByName},
        {"user's burst pick",
         Category::bursts,
         {measured("a", 90, 100, 100), burstPick},
         "p",
         Reason::burstPick},
        {"sharper, same size",
         Category::similar,
         {measured("a", 10, 100, 100), measured("b", 90, 100, 100)},
         "b",
         Reason::sharper},
        {"larger, as sharp",
         Category::similar,
         {measured("a", 50, 100, 100), measured("b", 50, 200, 200)},
         "b",
         Reason::morePixels},
        {"favourite beats better",
         Category::similar,
         {measured("a", 90, 400, 400), measured("b", 5, 100, 100, true)},
         "b",
         Reason::favorite},
        {"clip copies: the larger picture, though a smaller file",
         Category::similar,
         {clip("half", 960, 14, 900), clip("original", 1920, 14, 500)},
         "original",
         Reason::morePixels},
        {"clip copies: the longer, though a smaller file",
         Category::similar,
         {clip("original", 1920, 14, 500), clip("cut", 1920, 12, 900)},
         "original",
         Reason::longer},
        {"clip copies: as long, the older though a smaller file",
         Category::similar,
         {clipDated("copy", 900, 200), clipDated("original", 500, 100)},
         "original",
         Reason::oldest},
        {"clip copies: as long (a few tenths apart), the larger file",
         Category::similar,
         {clip("a", 1920, 14.3, 500), clip("b", 1920, 14, 900)},
         "b",
         Reason::largerFile},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(BestPicker::best(c.items, c.category), c.chosen);
        EXPECT_EQ(BestPicker::reason(c.items, c.category), c.reason);
    }
    EXPECT_EQ(BestPicker::reason({}, Category::similar), std::nullopt);
}

} // namespace
} // namespace quillaby
