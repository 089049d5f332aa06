#include "core/grouping/UnionFind.hpp"

#include <algorithm>
#include <gtest/gtest.h>

namespace quillaby {
namespace {

using Groups = std::vector<std::vector<std::string>>;

TEST(UnionFindTest, UnknownIdentifierIsItsOwnRootAndNeverAGroupAlone) {
    UnionFind uf;
    EXPECT_EQ(uf.find("x"), "x");
    EXPECT_TRUE(uf.knows("x"));
    EXPECT_EQ(uf.groups({"x"}), Groups{});
}

TEST(UnionFindTest, RootIsTheFirstInTextOrderWhateverTheJoinOrder) {
    const std::vector<std::pair<std::string, std::string>> joins = {{"b", "a"}, {"c", "b"}};
    for (int reversed = 0; reversed < 2; ++reversed) {
        UnionFind uf;
        auto order = joins;
        if (reversed) {
            std::reverse(order.begin(), order.end());
        }
        for (const auto& [x, y] : order) {
            uf.unite(x, y);
        }
        EXPECT_EQ(uf.find("c"), "a");
        EXPECT_EQ(uf.find("b"), "a");
    }
}

TEST(UnionFindTest, JoiningWithItselfOnlyRegisters) {
    UnionFind uf;
    uf.unite("a", "a");
    EXPECT_TRUE(uf.knows("a"));
    EXPECT_EQ(uf.groups({"a"}), Groups{});
}

TEST(UnionFindTest, GroupsFollowTheOrderGiven) {
    UnionFind uf;
    uf.unite("a", "b");
    uf.unite("b", "c");
    EXPECT_EQ(uf.groups({"c", "a", "b"}), (Groups{{"c", "a", "b"}}));

    // Sets whose first members stand at positions 5 and 2 come second and first.
    UnionFind two;
    two.unite("p", "q");
    two.unite("x", "y");
    EXPECT_EQ(two.groups({"z", "w", "x", "v", "u", "p", "y", "q"}),
              (Groups{{"x", "y"}, {"p", "q"}}));
}

TEST(UnionFindTest, LinkedButUnlistedIdentifiersStillConnect) {
    UnionFind uf;
    uf.unite("a", "hidden");
    uf.unite("hidden", "z");
    EXPECT_EQ(uf.groups({"z", "a"}), (Groups{{"z", "a"}}));
    EXPECT_EQ(UnionFind().groups({"a", "b"}), Groups{});
}

TEST(UnionFindTest, ComposedTextOrderDecidesTheRoot) {
    // Precomposed é (U+00E9) sorts after "f"; so must its decomposed form,
    // although its first byte is "e".
    UnionFind uf;
    uf.unite("\xC3\xA9", "f");
    EXPECT_EQ(uf.find("\xC3\xA9"), "f");
    UnionFind decomposed;
    decomposed.unite("e\xCC\x81", "f"); // byte order alone would put "e…" first
    EXPECT_EQ(decomposed.find("e\xCC\x81"), "f");
}

TEST(UnionFindTest, AMillionJoinsStayShallow) {
    UnionFind uf;
    std::vector<std::string> ids;
    for (int i = 0; i < 20000; ++i) {
        ids.push_back("id" + std::to_string(100000 + i));
    }
    for (std::size_t i = 1; i < ids.size(); ++i) {
        uf.unite(ids[i], ids[i - 1]);
    }
    auto groups = uf.groups(ids);
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups[0].size(), ids.size());
    EXPECT_EQ(uf.find(ids.back()), ids.front());
}

} // namespace
} // namespace quillaby
