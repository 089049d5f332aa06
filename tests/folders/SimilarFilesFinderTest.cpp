#include "folders/SimilarFilesFinder.hpp"

#include <cmath>
#include <gtest/gtest.h>

namespace quillaby {
namespace {

using SimilarFilesFinder::Measured;

// An image on a line: its print is (x, 0), so two images are |x1 - x2| apart.
Measured image(const std::string& id, float x, std::optional<double> day = 0, double sharpness = 10,
               int side = 100) {
    Measured m;
    m.item.id = id;
    m.item.fileURL = id;
    if (day) {
        m.item.date = dateFromSecondsSince1970(*day * 86400);
    }
    m.item.sharpness = sharpness;
    m.item.pixelWidth = side;
    m.item.pixelHeight = side;
    m.print = {x, 0.0f};
    return m;
}

std::vector<std::vector<std::string>> ids(const std::vector<ItemGroup>& groups) {
    std::vector<std::vector<std::string>> out;
    for (const auto& g : groups) {
        std::vector<std::string> members;
        for (const auto& i : g.items) {
            members.push_back(i.id);
        }
        out.push_back(members);
    }
    return out;
}

TEST(SimilarFiles, JoinsWithinThresholdTransitivelyInMeasuredOrder) {
    const std::vector<Measured> in = {
        image("/p/e", 10.0f), image("/p/a", 0.0f),  image("/p/b", 0.5f),
        image("/p/c", 1.0f),  image("/p/f", 10.4f), image("/p/lone", 20.0f),
    };
    // a–b and b–c sit exactly at the threshold; a–c is twice as far.
    const auto groups = SimilarFilesFinder::groups(in, 0.5f, {});
    const std::vector<std::vector<std::string>> expected = {{"/p/e", "/p/f"},
                                                            {"/p/a", "/p/b", "/p/c"}};
    EXPECT_EQ(ids(groups), expected);
    EXPECT_TRUE(SimilarFilesFinder::groups(in, 0.39f, {}).empty());
}

TEST(SimilarFiles, KeepsTheBestScoringImage) {
    // Score: 0.6 × relative sharpness (half the top counts as 1) + 0.4 ×
    // relative pixel count.
    const std::vector<Measured> in = {
        image("/p/soft-big", 0, 0, 20, 200),     // 0.6 × 0.4 + 0.4 × 1    = 0.64
        image("/p/sharp-small", 0, 0, 100, 100), // 0.6 × 1 + 0.4 × 0.25 = 0.70
        image("/p/unmeasured", 0, 0, -1, 200),   // sharpness -1 scores 0: 0.40
    };
    const auto groups = SimilarFilesFinder::groups(in, 0.1f, {});
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups[0].id, "fs-/p/sharp-small");
    EXPECT_EQ(groups[0].keep, std::set<std::string>{"/p/sharp-small"});
    EXPECT_EQ(groups[0].items.size(), 3u);
}

TEST(SimilarFiles, LeavesOutCopiesThatAreNotKept) {
    const std::vector<Measured> in = {
        image("/p/copy1", 0.0f),
        image("/p/kept", 0.0f),
        image("/p/copy2", 0.0f),
        image("/p/resized", 0.1f, 0, 10, 50),
    };
    const SimilarFilesFinder::SkipMap skip = {
        {"/p/copy1", "/p/kept"}, {"/p/kept", "/p/kept"}, {"/p/copy2", "/p/kept"}};
    const auto groups = SimilarFilesFinder::groups(in, 0.5f, skip);
    const std::vector<std::vector<std::string>> expected = {{"/p/kept", "/p/resized"}};
    EXPECT_EQ(ids(groups), expected);
}

TEST(SimilarFiles, VectorsOfOtherLengthNeverJoin) {
    auto odd = image("/p/odd", 0.0f);
    odd.print = {0.0f, 0.0f, 0.0f};
    auto none = image("/p/none", 0.0f);
    none.print.clear();
    auto none2 = none;
    none2.item.id = "/p/none2";
    const std::vector<Measured> in = {image("/p/a", 0.0f), odd, none, none2};
    EXPECT_TRUE(SimilarFilesFinder::groups(in, 1e30f, {}).empty());
}

// Two alike images with many unrelated ones between them in date order: all
// pairs are compared up to the limit, above it only 39 neighbours.
TEST(SimilarFiles, AboveTheLimitComparesOnlyDateNeighbours) {
    struct Case {
        std::size_t count;
        std::size_t gap; // positions between the pair in date order
        bool joined;
    };
    const Case cases[] = {
        {SimilarFilesFinder::kAllPairsLimit, 3000, true},
        {SimilarFilesFinder::kAllPairsLimit + 1, 3000, false},
        {SimilarFilesFinder::kAllPairsLimit + 1, 39, true},
        {SimilarFilesFinder::kAllPairsLimit + 1, 40, false},
    };
    for (const auto& c : cases) {
        std::vector<Measured> in;
        for (std::size_t i = 0; i < c.count; ++i) {
            // Spread far apart on the line; day i gives the date order.
            in.push_back(image("/p/" + std::to_string(i), 100.0f * static_cast<float>(i),
                               static_cast<double>(c.count - i)));
        }
        // The pair: positions 0 and gap in date order (listed in reverse).
        in[c.count - 1].print = {-5.0f, 0.0f};
        in[c.count - 1 - c.gap].print = {-5.0f, 0.0f};
        const auto groups = SimilarFilesFinder::groups(in, 0.5f, {});
        EXPECT_EQ(groups.size(), c.joined ? 1u : 0u) << c.count << " gap " << c.gap;
    }
}

TEST(SimilarFiles, UndatedImagesComeFirstInDateOrder) {
    std::vector<Measured> in;
    const std::size_t n = SimilarFilesFinder::kAllPairsLimit + 100;
    for (std::size_t i = 0; i < n; ++i) {
        in.push_back(image("/p/" + std::to_string(i), 100.0f * static_cast<float>(i),
                           static_cast<double>(i + 1)));
    }
    // An undated image alike the earliest dated one: neighbours only when an
    // absent date sorts first.
    in.push_back(image("/p/undated", 0.0f, std::nullopt));
    const auto groups = SimilarFilesFinder::groups(in, 0.5f, {});
    const std::vector<std::vector<std::string>> expected = {{"/p/0", "/p/undated"}};
    EXPECT_EQ(ids(groups), expected);
}

} // namespace
} // namespace quillaby
