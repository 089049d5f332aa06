#include "core/grouping/KeptApart.hpp"

#include "support/Items.hpp"

#include <gtest/gtest.h>

namespace quillaby {
namespace {

using test::photo;
using test::video;

TEST(KeptApartTest, PhotoKeyFollowsContentNotName) {
    const Signatures sigs{{"a.jpg", std::vector<std::uint8_t>(256, 9)},
                          {"moved/b.jpg", std::vector<std::uint8_t>(256, 9)},
                          {"c.jpg", std::vector<std::uint8_t>(256, 10)}};
    const auto a = KeptApart::photoKey(photo("a.jpg", 500), sigs);
    EXPECT_EQ(a, KeptApart::photoKey(photo("moved/b.jpg", 500), sigs)); // renamed copy
    EXPECT_NE(a, KeptApart::photoKey(photo("c.jpg", 500), sigs));       // other picture
    EXPECT_NE(a, KeptApart::photoKey(photo("moved/b.jpg", 501), sigs)); // other bytes
    EXPECT_EQ(KeptApart::photoKey(video("v1.mp4", 9000), {}),
              KeptApart::photoKey(video("v2.mp4", 9000), {}));
}

// Items carry their key in the identifier's first letter: a1 and a2 are
// copies of one picture, b1 another picture.
TEST(KeptApartTest, PairsAcrossKeysAndAmongCopiesKeptOnPurpose) {
    const std::vector<MediaItem> items{photo("a1"), photo("a2"), photo("b1"), photo("c1")};
    auto keyOf = [](const MediaItem& m) { return m.id.substr(0, 1); };
    const struct {
        const char* name;
        std::vector<std::vector<std::string>> groups;
        KeptApart::IdPairs pairs;
    } cases[] = {
        {"nothing remembered", {}, {}},
        {"a and b apart: both copies of a, not from each other",
         {{"a", "b"}},
         {{"a1", "b1"}, {"a2", "b1"}}},
        {"two copies kept apart", {{"a", "a"}}, {{"a1", "a2"}}},
        {"a key no item has", {{"b", "z"}}, {}},
        {"a group of three",
         {{"a", "b", "c"}},
         {{"a1", "b1"}, {"a2", "b1"}, {"a1", "c1"}, {"a2", "c1"}, {"b1", "c1"}}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(KeptApart::pairs(items, keyOf, c.groups), c.pairs) << c.name;
    }
}

} // namespace
} // namespace quillaby
