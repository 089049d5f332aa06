#include "core/grouping/GroupBuilder.hpp"

#include "support/Items.hpp"

#include <algorithm>
#include <gtest/gtest.h>
#include <map>
#include <random>
#include <set>
#include <stdexcept>

namespace quillaby {
namespace {

using test::at;
using test::photo;
using test::video;
using Ids = std::vector<std::string>;
using PairSet = std::set<std::pair<std::string, std::string>>;

Signature flatSig(std::uint8_t value) {
    return Signature(256, value);
}

PairSet pairsOf(const std::vector<MediaItem>& items, const Signatures& sigs) {
    PairSet out;
    GroupBuilder::exactPhotoPairs(items, sigs, [&](const std::string& a, const std::string& b) {
        out.emplace(std::min(a, b), std::max(a, b));
    });
    return out;
}

Ids idsOf(const std::vector<MediaItem>& items) {
    Ids out;
    for (const auto& m : items) {
        out.push_back(m.id);
    }
    return out;
}

MediaItem sized(std::string id, int w, int h) {
    MediaItem m = photo(std::move(id));
    m.pixelWidth = w;
    m.pixelHeight = h;
    return m;
}

TEST(ExactPhotoPairsTest, BucketsByOrientationFreeSize) {
    const std::vector<MediaItem> items{sized("land", 4032, 3024), sized("port", 3024, 4032),
                                       sized("other", 4000, 3000)};
    const Signatures sigs{{"land", flatSig(10)}, {"port", flatSig(10)}, {"other", flatSig(10)}};
    EXPECT_EQ(pairsOf(items, sigs), (PairSet{{"land", "port"}}));
}

TEST(ExactPhotoPairsTest, ToleranceIsTwoAndAHalfPerByteInclusive) {
    Signature a = flatSig(100);
    Signature atLimit = a;
    for (int i = 0; i < 128; ++i) {
        atLimit[i] += 5; // 640 in all, mean +2.5
    }
    Signature overLimit = atLimit;
    overLimit[200] += 1; // 641
    const std::vector<MediaItem> items{photo("a"), photo("b")};
    EXPECT_EQ(pairsOf(items, {{"a", a}, {"b", atLimit}}).size(), 1u);
    EXPECT_TRUE(pairsOf(items, {{"a", a}, {"b", overLimit}}).empty());
}

TEST(ExactPhotoPairsTest, SkipsBurstMatesUnequalScreenshotsAndMissingSignatures) {
    auto with = [](MediaItem m, auto change) {
        change(m);
        return m;
    };
    const auto burst = [](const char* b) { return [b](MediaItem& m) { m.burstID = b; }; };
    const auto screenshot = [](std::int64_t bytes, bool known) {
        return [=](MediaItem& m) {
            m.isScreenshot = true;
            m.bytes = bytes;
            m.sizeKnown = known;
        };
    };
    const struct {
        const char* name;
        MediaItem a, b;
        bool pairs;
    } cases[] = {
        {"same burst", with(photo("a"), burst("x")), with(photo("b"), burst("x")), false},
        {"other burst", with(photo("a"), burst("x")), with(photo("b"), burst("y")), true},
        {"burst and loner", with(photo("a"), burst("x")), photo("b"), true},
        {"screenshots same size", with(photo("a"), screenshot(9, true)),
         with(photo("b"), screenshot(9, true)), true},
        {"screenshots differ", with(photo("a"), screenshot(9, true)),
         with(photo("b"), screenshot(8, true)), false},
        {"screenshot size unknown", with(photo("a"), screenshot(9, false)),
         with(photo("b"), screenshot(9, true)), false},
    };
    for (const auto& c : cases) {
        const Signatures sigs{{"a", flatSig(7)}, {"b", flatSig(7)}};
        EXPECT_EQ(pairsOf({c.a, c.b}, sigs).size(), c.pairs ? 1u : 0u) << c.name;
    }
    EXPECT_TRUE(pairsOf({photo("a"), photo("b")}, {{"a", flatSig(1)}}).empty());
    EXPECT_TRUE(pairsOf({photo("a"), photo("b")}, {{"a", {}}, {"b", {}}}).empty());
    EXPECT_TRUE(pairsOf({photo("a")}, {{"a", flatSig(1)}}).empty());
}

// The plain reading of the pairing rule, for comparison with the fast one.
PairSet referencePairs(const std::vector<MediaItem>& items, const Signatures& sigs) {
    struct E {
        std::string id;
        const Signature* sig;
        double mean;
        std::optional<std::string> burst;
        bool shot;
        std::int64_t bytes;
    };
    std::map<std::string, std::vector<E>> buckets;
    for (const auto& m : items) {
        auto it = sigs.find(m.id);
        if (it == sigs.end()) {
            continue;
        }
        double sum = 0;
        for (auto b : it->second) {
            sum += b;
        }
        const double mean = it->second.empty() ? 0 : sum / static_cast<double>(it->second.size());
        const std::string key = std::to_string(std::min(m.pixelWidth, m.pixelHeight)) + "x" +
                                std::to_string(std::max(m.pixelWidth, m.pixelHeight));
        buckets[key].push_back(
            {m.id, &it->second, mean, m.burstID, m.isScreenshot, m.sizeKnown ? m.bytes : -1});
    }
    PairSet out;
    for (auto& [key, b] : buckets) {
        std::stable_sort(b.begin(), b.end(),
                         [](const E& x, const E& y) { return x.mean < y.mean; });
        for (std::size_t i = 0; i < b.size(); ++i) {
            for (std::size_t j = i + 1; j < b.size() && j <= i + 400; ++j) {
                if (b[j].mean - b[i].mean > 2.5) {
                    break;
                }
                if (b[i].burst && b[j].burst && *b[i].burst == *b[j].burst) {
                    continue;
                }
                if ((b[i].shot || b[j].shot) && (b[i].bytes <= 0 || b[i].bytes != b[j].bytes)) {
                    continue;
                }
                const Signature& x = *b[i].sig;
                const Signature& y = *b[j].sig;
                if (x.empty() || x.size() != y.size()) {
                    continue;
                }
                long diff = 0;
                for (std::size_t k = 0; k < x.size(); ++k) {
                    diff += std::abs(int(x[k]) - int(y[k]));
                }
                if (diff <= static_cast<long>(x.size() * 5 / 2)) {
                    out.emplace(std::min(b[i].id, b[j].id), std::max(b[i].id, b[j].id));
                }
            }
        }
    }
    return out;
}

TEST(ExactPhotoPairsTest, MatchesThePlainRuleOnALargeLibrary) {
    // Enough photos for the parallel path; families of near-copies whose byte
    // differences straddle the limit, some bursts and screenshots, a few
    // signatures of other lengths.
    std::mt19937 rng(3);
    std::uniform_int_distribution<int> byte(0, 255);
    std::uniform_int_distribution<int> small(-3, 3);
    std::vector<MediaItem> items;
    Signatures sigs;
    Signature family;
    for (int i = 0; i < 6000; ++i) {
        MediaItem m = sized("p" + std::to_string(i), 4032, i % 3 == 0 ? 3024 : 3000);
        if (i % 5 == 0) {
            family.assign(256, 0);
            for (auto& b : family) {
                b = static_cast<std::uint8_t>(80 + byte(rng) % 64);
            }
        }
        Signature sig = family;
        for (auto& b : sig) {
            b = static_cast<std::uint8_t>(std::clamp(b + small(rng), 0, 255));
        }
        if (i % 97 == 0) {
            sig.resize(64);
        }
        if (i % 11 == 0) {
            m.burstID = "burst" + std::to_string(i % 4);
        }
        if (i % 13 == 0) {
            m.isScreenshot = true;
            m.bytes = i % 2;
        }
        sigs.emplace(m.id, std::move(sig));
        items.push_back(std::move(m));
    }
    const PairSet expected = referencePairs(items, sigs);
    ASSERT_GT(expected.size(), 1000u);
    EXPECT_EQ(pairsOf(items, sigs), expected);
}

TEST(GroupBuilderTest, EmptyLibraryGivesEightEmptyCategories) {
    const ScanResults r = GroupBuilder::build({}, {}, {}, {});
    EXPECT_EQ(r.checked, 0);
    EXPECT_EQ(r.categories.size(), 8u);
    for (const auto& [c, result] : r.categories) {
        EXPECT_TRUE(result.isEmpty());
        EXPECT_EQ(result.grouped, grouped(c));
    }
}

TEST(GroupBuilderTest, DuplicatesKeepOneCopyAndSimilarSeesOnlyTheKeeper) {
    MediaItem a = photo("a", 100);
    a.date = at(10);
    MediaItem b = photo("b", 100);
    b.date = at(20);
    MediaItem c = photo("c", 100);
    c.date = at(30);
    c.favorite = true; // a favourite copy is kept... but only the keeper is in keep
    MediaItem d = photo("d", 100);
    d.date = at(40);
    const std::vector<MediaItem> items{a, b, c, d};
    const Signatures sigs{{"a", flatSig(50)}, {"b", flatSig(50)}, {"c", flatSig(50)}};
    const NearMap near{{"d", {{"b", 0.2f}}}};
    const ScanResults r = GroupBuilder::build(items, sigs, near, {});

    const auto& dups = r.categories.at(Category::duplicates).groups;
    ASSERT_EQ(dups.size(), 1u);
    EXPECT_EQ(dups[0].id, "d-c");
    EXPECT_EQ(idsOf(dups[0].items), (Ids{"a", "b", "c"}));
    EXPECT_EQ(dups[0].keep, std::set<std::string>{"c"});
    EXPECT_EQ(GroupBuilder::groupBytes(dups[0]), 200);

    const auto& similar = r.categories.at(Category::similar).groups;
    ASSERT_EQ(similar.size(), 1u);
    EXPECT_EQ(idsOf(similar[0].items), (Ids{"c", "d"}));
    EXPECT_TRUE(similar[0].keep.contains("c")); // favourite
}

TEST(GroupBuilderTest, SimilarityLevelsClampAndIncludeTheThreshold) {
    const std::vector<MediaItem> items{photo("a"), photo("b")};
    const struct {
        int level;
        float distance;
        bool joined;
    } cases[] = {
        {-3, 0.35f, true}, {-3, 0.36f, false}, {1, 0.5f, true},  {1, 0.51f, false},
        {7, 0.56f, true},  {7, 0.57f, false},  {2, 0.56f, true},
    };
    for (const auto& c : cases) {
        ScanSettings s;
        s.similarity = c.level;
        const NearMap near{{"b", {{"a", c.distance}}}};
        const ScanResults r = GroupBuilder::build(items, {}, near, s);
        const auto& groups = r.categories.at(Category::similar).groups;
        EXPECT_EQ(groups.size(), c.joined ? 1u : 0u) << c.level << " " << c.distance;
    }
}

// A preparation made once must group exactly as a fresh build does under
// every setting, since the app regroups from it whenever a setting changes.
TEST(GroupBuilderTest, OnePreparationServesEverySetting) {
    std::mt19937 random(7);
    std::vector<MediaItem> items;
    Signatures sigs;
    NearMap near;
    for (int i = 0; i < 400; ++i) {
        MediaItem m = photo("p" + std::to_string(i), 1000 + i);
        m.sharpness = i % 150;
        m.contrast = 20;
        m.isScreenshot = i % 37 == 0;
        if (i % 50 < 4) {
            m.burstID = "burst" + std::to_string(i / 50);
        }
        items.push_back(m);
        // Every fifth photo is a copy of the one before it.
        sigs[m.id] = flatSig(static_cast<std::uint8_t>(i % 5 == 0 && i > 0 ? (i - 1) : i));
        if (i > 0) {
            const float distance = 0.3f + 0.3f * float(random() % 1000) / 1000.0f;
            near[m.id]["p" + std::to_string(i - 1 - int(random() % std::min(i, 5)))] = distance;
        }
    }
    for (int i = 0; i < 6; ++i) {
        items.push_back(video("v" + std::to_string(i), (i % 3 + 1) * 40'000'000));
    }
    items.push_back(items.front()); // an identifier listed twice
    const auto prepared = GroupBuilder::prepare(items, sigs, near);
    for (int similarity : {0, 1, 2}) {
        for (int blur : {0, 2}) {
            for (int largeVideoMB : {50, 100}) {
                ScanSettings s;
                s.similarity = similarity;
                s.blur = blur;
                s.largeVideoMB = largeVideoMB;
                const auto fresh = GroupBuilder::build(items, sigs, near, s);
                const auto reused = GroupBuilder::build(items, prepared, s);
                EXPECT_EQ(reused.categories, fresh.categories)
                    << similarity << blur << largeVideoMB;
                EXPECT_EQ(reused.checked, fresh.checked);
            }
        }
    }
    ScanSettings loose;
    loose.similarity = 2;
    EXPECT_FALSE(GroupBuilder::build(items, prepared, loose)
                     .categories.at(Category::similar)
                     .groups.empty());
    EXPECT_FALSE(GroupBuilder::build(items, prepared, loose)
                     .categories.at(Category::duplicates)
                     .groups.empty());
    const std::vector<MediaItem> fewer(items.begin(), items.end() - 1);
    EXPECT_THROW(GroupBuilder::build(fewer, prepared, loose), std::logic_error);
}

TEST(GroupBuilderTest, SimilarSkipsScreenshotsBurstMatesAndDeletedItems) {
    MediaItem a = photo("a");
    MediaItem shot = photo("shot");
    shot.isScreenshot = true;
    MediaItem b1 = photo("b1");
    b1.burstID = "B";
    MediaItem b2 = photo("b2");
    b2.burstID = "B";
    MediaItem loner = photo("loner");
    const NearMap near{{"shot", {{"a", 0.1f}}},
                       {"b2", {{"b1", 0.1f}}},
                       {"loner", {{"b1", 0.1f}, {"gone", 0.1f}}},
                       {"gone", {{"a", 0.1f}}}};
    const auto r = GroupBuilder::build({a, shot, b1, b2, loner}, {}, near, {});
    const auto& groups = r.categories.at(Category::similar).groups;
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(idsOf(groups[0].items), (Ids{"b1", "loner"}));
}

TEST(GroupBuilderTest, VideoDuplicatesNeedSizeDurationAndKnownBytes) {
    MediaItem v1 = video("v1", 5000);
    MediaItem v2 = video("v2", 5000);
    MediaItem unknown = video("v3", 5000);
    unknown.sizeKnown = false;
    MediaItem rotated = video("v4", 5000);
    std::swap(rotated.pixelWidth, rotated.pixelHeight);
    MediaItem nearDuration = video("v5", 5000);
    nearDuration.duration = 12.26; // rounds to the same tenth
    const auto r = GroupBuilder::build({v1, v2, unknown, rotated, nearDuration}, {}, {}, {});
    const auto& groups = r.categories.at(Category::duplicates).groups;
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(idsOf(groups[0].items), (Ids{"v1", "v2", "v5"}));
}

TEST(GroupBuilderTest, DuplicateGroupsAreSortedByBytesFreed) {
    const std::vector<MediaItem> items{photo("a1", 10), photo("a2", 10), photo("b1", 99),
                                       photo("b2", 99)};
    const Signatures sigs{
        {"a1", flatSig(1)}, {"a2", flatSig(1)}, {"b1", flatSig(200)}, {"b2", flatSig(200)}};
    const ScanResults r = GroupBuilder::build(items, sigs, {}, {});
    const auto& groups = r.categories.at(Category::duplicates).groups;
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0].id, "d-b1"); // equal dates and sizes: the first identifier is kept
    EXPECT_EQ(groups[1].id, "d-a1");
}

TEST(GroupBuilderTest, FlatCategoriesAndTheirOrder) {
    MediaItem s1 = photo("s1");
    s1.isScreenshot = true;
    s1.date = at(10);
    MediaItem s2 = photo("s2");
    s2.isScreenshot = true;
    MediaItem s3 = photo("s3");
    s3.isScreenshot = true;
    s3.date = at(20);
    s3.sharpness = 1; // never blurry
    s3.contrast = 50;
    MediaItem rec = video("rec", 10'000'000);
    rec.isScreenRecording = true;
    MediaItem atLimit = video("limit", 50'000'000);
    MediaItem below = video("below", 49'999'999);
    MediaItem soft = photo("soft");
    soft.sharpness = 10;
    soft.contrast = 12.0;
    MediaItem softer = photo("softer");
    softer.sharpness = 5;
    softer.contrast = 40;
    MediaItem flat = photo("flat");
    flat.sharpness = 1;
    flat.contrast = 11.9;
    MediaItem edge = photo("edge");
    edge.sharpness = 60;
    edge.contrast = 40;
    MediaItem live = photo("live", 10);
    live.isLive = true;
    MediaItem liveBig = photo("liveBig", 20);
    liveBig.isLive = true;

    const auto r = GroupBuilder::build(
        {s1, s2, s3, rec, atLimit, below, soft, softer, flat, edge, live, liveBig}, {}, {}, {});
    EXPECT_EQ(idsOf(r.categories.at(Category::screenshots).items), (Ids{"s3", "s1", "s2"}));
    EXPECT_EQ(idsOf(r.categories.at(Category::screenRecordings).items), Ids{"rec"});
    EXPECT_EQ(idsOf(r.categories.at(Category::largeVideos).items), Ids{"limit"});
    EXPECT_EQ(idsOf(r.categories.at(Category::blurry).items), (Ids{"softer", "soft"}));
    EXPECT_EQ(idsOf(r.categories.at(Category::livePhotos).items), (Ids{"liveBig", "live"}));

    ScanSettings tiny;
    tiny.largeVideoMB = -4; // counts as 1 MB
    tiny.blur = 9;          // level 2: below 120
    const auto loose = GroupBuilder::build({rec, below, edge}, {}, {}, tiny);
    EXPECT_EQ(idsOf(loose.categories.at(Category::largeVideos).items), (Ids{"below", "rec"}));
    EXPECT_EQ(idsOf(loose.categories.at(Category::blurry).items), Ids{"edge"});
}

TEST(GroupBuilderTest, BurstsKeepThePickKeyShotAndFavourites) {
    auto shot = [](std::string id, std::string burst) {
        MediaItem m = photo(std::move(id));
        m.burstID = std::move(burst);
        return m;
    };
    MediaItem x1 = shot("x1", "X");
    MediaItem x2 = shot("x2", "X");
    x2.burstPick = true;
    MediaItem x3 = shot("x3", "X");
    x3.burstKey = true;
    MediaItem x4 = shot("x4", "X");
    x4.favorite = true;
    MediaItem lone = shot("y1", "Y");
    MediaItem z1 = shot("z1", "Z");
    z1.sharpness = 1;
    MediaItem z2 = shot("z2", "Z");
    z2.sharpness = 9;
    const auto r = GroupBuilder::build({z1, x1, x2, lone, x3, z2, x4}, {}, {}, {});
    const auto& groups = r.categories.at(Category::bursts).groups;
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0].id, "b-Z");
    EXPECT_EQ(groups[0].keep, std::set<std::string>{"z2"});
    EXPECT_EQ(groups[1].id, "b-X");
    EXPECT_EQ(idsOf(groups[1].items), (Ids{"x1", "x2", "x3", "x4"}));
    EXPECT_EQ(groups[1].keep, (std::set<std::string>{"x2", "x3", "x4"}));
}

// Items a, b, c look alike (a–b 0.1, b–c 0.2, a–c 0.3), d is 0.05 from a, and
// e, f are exact copies also 0.0 apart.
TEST(GroupBuilderTest, KeptApartPairsNeverShareAGroup) {
    const std::vector<MediaItem> items{photo("a"), photo("b"),      photo("c"),
                                       photo("d"), photo("e", 500), photo("f", 500)};
    const Signatures sigs{{"e", flatSig(70)}, {"f", flatSig(70)}};
    const NearMap nearWithD{{"a", {{"b", 0.1f}, {"c", 0.3f}, {"d", 0.05f}}},
                            {"b", {{"c", 0.2f}}},
                            {"e", {{"f", 0.0f}}}};
    NearMap nearWithoutD = nearWithD;
    nearWithoutD["a"].erase("d");
    using Groups = std::vector<Ids>;
    const struct {
        const char* name;
        GroupBuilder::IdPairs apart;
        bool withD;
        Groups similar;
        Groups duplicates;
    } cases[] = {
        {"nothing kept apart", {}, false, {{"a", "b", "c"}}, {{"e", "f"}}},
        {"a–b apart: c joins the closer b", {{"a", "b"}}, false, {{"b", "c"}}, {{"e", "f"}}},
        {"a–c apart: b joins the closer a", {{"c", "a"}}, false, {{"a", "b"}}, {{"e", "f"}}},
        {"a new look-alike of a still joins it",
         {{"a", "b"}},
         true,
         {{"a", "d"}, {"b", "c"}},
         {{"e", "f"}}},
        {"exact copies kept apart", {{"e", "f"}}, false, {{"a", "b", "c"}}, {}},
        {"unknown identifiers are ignored", {{"a", "zz"}}, false, {{"a", "b", "c"}}, {{"e", "f"}}},
    };
    auto idsOfGroups = [](const CategoryResult& r) {
        Groups out;
        for (const auto& g : r.groups) {
            out.push_back(idsOf(g.items));
        }
        return out;
    };
    for (const auto& c : cases) {
        auto prepared = GroupBuilder::prepare(items, sigs, c.withD ? nearWithD : nearWithoutD);
        GroupBuilder::keepApart(prepared, items, c.apart);
        const auto r = GroupBuilder::build(items, prepared, {});
        EXPECT_EQ(idsOfGroups(r.result(Category::similar)), c.similar) << c.name;
        EXPECT_EQ(idsOfGroups(r.result(Category::duplicates)), c.duplicates) << c.name;
    }
}

// Copies kept apart stay apart among similar photos too, where each copy
// would otherwise stand in for the other.
TEST(GroupBuilderTest, CopiesKeptApartAreNotJoinedAsLookAlikes) {
    const std::vector<MediaItem> items{photo("e", 500), photo("f", 500), photo("g")};
    const Signatures sigs{{"e", flatSig(70)}, {"f", flatSig(70)}};
    const NearMap near{{"e", {{"f", 0.0f}, {"g", 0.2f}}}, {"f", {{"g", 0.3f}}}};
    auto prepared = GroupBuilder::prepare(items, sigs, near);
    GroupBuilder::keepApart(prepared, items, {{"f", "e"}});
    const auto r = GroupBuilder::build(items, prepared, {});
    EXPECT_TRUE(r.result(Category::duplicates).groups.empty());
    const auto& similar = r.result(Category::similar).groups;
    ASSERT_EQ(similar.size(), 1u);
    EXPECT_EQ(idsOf(similar[0].items), (Ids{"e", "g"}));
}

} // namespace
} // namespace quillaby
