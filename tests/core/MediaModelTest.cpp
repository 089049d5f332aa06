#include "core/Category.hpp"
#include "core/CategoryResult.hpp"
#include "core/MediaItem.hpp"
#include "core/ScanSettings.hpp"
#include "core/SettingsStore.hpp"
#include "support/Items.hpp"

#include <gtest/gtest.h>
#include <unordered_set>

namespace quillaby {
namespace {

using test::photo;

TEST(MediaItemTest, PixelsCountNegativeDimensionsAsZero) {
    MediaItem m;
    m.pixelWidth = -5;
    m.pixelHeight = 100;
    EXPECT_EQ(m.pixels(), 0);
    m.pixelWidth = 70000;
    m.pixelHeight = 70000; // would overflow 32 bits
    EXPECT_EQ(m.pixels(), 4'900'000'000LL);
}

TEST(MediaItemTest, EqualityAndHashCoverEveryField) {
    const MediaItem base = photo("a");
    std::vector<MediaItem> variants;
    auto vary = [&](auto change) {
        MediaItem m = base;
        change(m);
        variants.push_back(m);
    };
    vary([](MediaItem& m) { m.id = "b"; });
    vary([](MediaItem& m) { m.kind = MediaKind::video; });
    vary([](MediaItem& m) { m.bytes = 1; });
    vary([](MediaItem& m) { m.date = test::at(5); });
    vary([](MediaItem& m) { m.pixelWidth = 1; });
    vary([](MediaItem& m) { m.pixelHeight = 1; });
    vary([](MediaItem& m) { m.duration = 1; });
    vary([](MediaItem& m) { m.favorite = true; });
    vary([](MediaItem& m) { m.sharpness = 3; });
    vary([](MediaItem& m) { m.contrast = 3; });
    vary([](MediaItem& m) { m.isScreenshot = true; });
    vary([](MediaItem& m) { m.isScreenRecording = true; });
    vary([](MediaItem& m) { m.isLive = true; });
    vary([](MediaItem& m) { m.burstID = "x"; });
    vary([](MediaItem& m) { m.burstPick = true; });
    vary([](MediaItem& m) { m.fileURL = "/x"; });
    vary([](MediaItem& m) { m.sizeKnown = false; });
    vary([](MediaItem& m) { m.burstKey = true; });
    ASSERT_EQ(variants.size(), 18u);
    std::unordered_set<MediaItem> set{base};
    for (const auto& v : variants) {
        EXPECT_NE(v, base);
        set.insert(v);
    }
    EXPECT_EQ(set.size(), 19u);
    EXPECT_EQ(std::hash<MediaItem>{}(base), std::hash<MediaItem>{}(photo("a")));
}

TEST(CategoryTest, DeclarationOrderAndTable) {
    std::vector<std::string> raw;
    for (Category c : kAllCategories) {
        raw.emplace_back(rawValue(c));
        EXPECT_EQ(categoryFromRaw(rawValue(c)), c);
    }
    EXPECT_EQ(raw,
              (std::vector<std::string>{"duplicates", "similar", "screenshots", "screenRecordings",
                                        "largeVideos", "blurry", "bursts", "livePhotos"}));
    EXPECT_TRUE(grouped(Category::duplicates));
    EXPECT_TRUE(grouped(Category::similar));
    EXPECT_TRUE(grouped(Category::bursts));
    EXPECT_FALSE(grouped(Category::livePhotos));
    EXPECT_EQ(title(Category::screenRecordings), "Screen recordings");
    EXPECT_EQ(symbol(Category::blurry), "drop.halffull");
    EXPECT_EQ(colorName(Category::bursts), "mint");
    EXPECT_EQ(categoryFromRaw("nope"), std::nullopt);
}

TEST(CategoryResultTest, AllItemsGroupAndEmptiness) {
    CategoryResult r = CategoryResult::empty(Category::similar);
    EXPECT_TRUE(r.isEmpty());
    r.groups = {ItemGroup{"s-a", {photo("a"), photo("b")}, {"a"}},
                ItemGroup{"s-c", {photo("c"), photo("d")}, {"c"}}};
    std::vector<std::string> ids;
    for (const auto& m : r.allItems()) {
        ids.push_back(m.id);
    }
    EXPECT_EQ(ids, (std::vector<std::string>{"a", "b", "c", "d"}));
    ASSERT_NE(r.group("c"), nullptr);
    EXPECT_EQ(r.group("c")->id, "s-c");
    EXPECT_EQ(r.group("zzz"), nullptr);
    EXPECT_FALSE(r.isEmpty());

    CategoryResult flat = CategoryResult::empty(Category::screenshots);
    EXPECT_FALSE(flat.grouped);
    EXPECT_TRUE(flat.isEmpty());
    flat.items = {photo("a")};
    EXPECT_EQ(flat.group("a"), nullptr);
}

TEST(ScanSettingsTest, LoadsDefaultsAndStoredValues) {
    auto store = newInMemorySettingsStore();
    EXPECT_EQ(ScanSettings::load(*store), (ScanSettings{1, 1, 50}));
    store->setInteger("largeVideoMB", 0);
    store->setInteger("similarity", 5);
    EXPECT_EQ(ScanSettings::load(*store), (ScanSettings{5, 1, 1}));

    ScanSettings{0, 2, 250}.store(*store);
    EXPECT_EQ(ScanSettings::load(*store), (ScanSettings{0, 2, 250}));
    EXPECT_NE((ScanSettings{0, 2, 250}), (ScanSettings{0, 2, 251}));
}

} // namespace
} // namespace quillaby
