#include "core/Selection.hpp"

#include "core/ScanResults.hpp"
#include "support/Items.hpp"

#include <gtest/gtest.h>

namespace quillaby {
namespace {

using test::photo;
using Ids = std::set<std::string>;

CategoryResult groupedABC() {
    CategoryResult r = CategoryResult::empty(Category::similar);
    r.groups = {ItemGroup{"s-a", {photo("a", 10), photo("b", 20), photo("c", 30)}, {"a"}}};
    return r;
}

CategoryResult flatXY() {
    CategoryResult r = CategoryResult::empty(Category::screenshots);
    r.items = {photo("x", 5), photo("y", 7)};
    return r;
}

TEST(SelectionTest, SuggestionMarksAllButKeptAndFlatOnlyWhenAsked) {
    EXPECT_EQ(Selection::suggested(groupedABC(), false).marked, (Ids{"b", "c"}));
    EXPECT_EQ(Selection::suggested(flatXY(), false).marked, Ids{});
    EXPECT_EQ(Selection::suggested(flatXY(), true).marked, (Ids{"x", "y"}));
}

TEST(SelectionTest, MarkRefusesTheLastUnmarkedMemberOfAGroup) {
    const CategoryResult r = groupedABC();
    Selection s = Selection::suggested(r, false);
    EXPECT_FALSE(s.mark("a", r));
    EXPECT_EQ(s.marked, (Ids{"b", "c"}));
    EXPECT_TRUE(s.mark("b", r)); // already marked
    s.unmark("b");
    EXPECT_TRUE(s.mark("a", r));
    EXPECT_EQ(s.marked, (Ids{"a", "c"}));
    // Flat results and identifiers outside any group have no such rule.
    Selection flat;
    EXPECT_TRUE(flat.mark("x", flatXY()));
    EXPECT_TRUE(flat.mark("y", flatXY()));
    EXPECT_TRUE(flat.mark("elsewhere", r));
}

TEST(SelectionTest, KeepOnlyAndKeepBest) {
    const CategoryResult r = groupedABC();
    Selection s;
    s.keepOnly("b", r);
    EXPECT_EQ(s.marked, (Ids{"a", "c"}));

    Selection flat{{"x", "y"}};
    flat.keepOnly("x", flatXY());
    EXPECT_EQ(flat.marked, Ids{"y"});

    ItemGroup g{
        "s-a", {photo("a"), photo("b"), photo("c"), photo("d"), photo("e")}, {"a", "b", "c"}};
    Selection best{{"a", "outside"}};
    best.keepBest(g);
    EXPECT_EQ(best.marked, (Ids{"d", "e", "outside"}));
}

TEST(SelectionTest, SelectAllDropsMarksOutsideTheResult) {
    Selection s{{"z"}};
    s.selectAll(flatXY());
    EXPECT_EQ(s.marked, (Ids{"x", "y"}));
    s.selectAll(groupedABC());
    EXPECT_EQ(s.marked, (Ids{"b", "c"}));
}

TEST(SelectionTest, CountAndBytesIgnoreStrangersAndCountBytesOnce) {
    CategoryResult r = CategoryResult::empty(Category::duplicates);
    r.groups = {ItemGroup{"d-a", {photo("a", 10), photo("b", 20)}, {"a"}},
                ItemGroup{"d-c", {photo("c", 30), photo("b", 20)}, {"c"}}};
    const Selection s{{"b", "ghost"}};
    EXPECT_EQ(s.count(r), 2); // b appears in two groups
    EXPECT_EQ(s.bytes(r), 20);
}

// A group with locked members (files in a folder whose files are always
// kept): no edit ever marks them.
TEST(SelectionTest, LockedMembersAreNeverMarked) {
    CategoryResult r = CategoryResult::empty(Category::duplicates);
    r.groups = {
        ItemGroup{"f-a", {photo("a"), photo("b"), photo("c"), photo("d")}, {"a"}, {"a", "b"}}};
    EXPECT_EQ(Selection::suggested(r, false).marked, (Ids{"c", "d"}));
    Selection s;
    EXPECT_FALSE(s.mark("b", r));
    EXPECT_TRUE(Selection::isLocked("b", r));
    EXPECT_FALSE(Selection::isLocked("c", r));
    s.keepOnly("c", r);
    EXPECT_EQ(s.marked, Ids{"d"});
    Selection best{{"b", "c"}};
    best.keepBest(r.groups[0]);
    EXPECT_EQ(best.marked, (Ids{"c", "d"}));
    s.selectAll(r);
    EXPECT_EQ(s.marked, (Ids{"c", "d"}));
    EXPECT_EQ(s.bytes(r), 2000);
}

TEST(CategoryResultTest, RemovingKeepsLockedMembersAndDropsGroupsOfOnlyThem) {
    CategoryResult r = CategoryResult::empty(Category::duplicates);
    r.groups = {ItemGroup{"f-a", {photo("a"), photo("b"), photo("c")}, {"a"}, {"a", "b"}}};
    const CategoryResult withoutA = r.removing({"a"});
    ASSERT_EQ(withoutA.groups.size(), 1u);
    EXPECT_EQ(withoutA.groups[0].locked, Ids{"b"});
    EXPECT_EQ(withoutA.groups[0].keep, Ids{"b"});  // the new keeper is a locked one
    EXPECT_TRUE(r.removing({"c"}).groups.empty()); // only locked ones are left
}

TEST(CategoryResultTest, RemovingShrinksGroupsAndRepicksTheKeeper) {
    CategoryResult r = groupedABC();
    r.groups[0].items[1].sharpness = 5; // b sharper than c
    r.groups[0].items[2].sharpness = 1;
    const CategoryResult without = r.removing({"a"});
    ASSERT_EQ(without.groups.size(), 1u);
    EXPECT_EQ(without.groups[0].id, "s-a");
    EXPECT_EQ(without.groups[0].items.size(), 2u);
    EXPECT_EQ(without.groups[0].keep, Ids{"b"});

    EXPECT_TRUE(r.removing({"a", "b"}).groups.empty());
    EXPECT_EQ(r.removing({"c"}).groups[0].keep, Ids{"a"});

    const CategoryResult flat = flatXY().removing({"x"});
    ASSERT_EQ(flat.items.size(), 1u);
    EXPECT_EQ(flat.items[0].id, "y");
    EXPECT_EQ(flat.category, Category::screenshots);
}

TEST(ScanResultsTest, ResultRemovingAndSuggestedBytes) {
    ScanResults results;
    results.checked = 4;
    // A screenshot that is also an exact duplicate copy counts once; large
    // videos and Live Photos never count.
    MediaItem shot = photo("shot", 300);
    shot.isScreenshot = true;
    CategoryResult dups = CategoryResult::empty(Category::duplicates);
    dups.groups = {ItemGroup{"d-orig", {photo("orig", 300), shot}, {"orig"}}};
    CategoryResult shots = CategoryResult::empty(Category::screenshots);
    shots.items = {shot};
    CategoryResult large = CategoryResult::empty(Category::largeVideos);
    large.items = {test::video("big", 2'000'000'000)};
    CategoryResult live = CategoryResult::empty(Category::livePhotos);
    live.items = {photo("live", 5000)};
    results.categories = {{Category::duplicates, dups},
                          {Category::screenshots, shots},
                          {Category::largeVideos, large},
                          {Category::livePhotos, live}};
    EXPECT_EQ(results.suggestedBytes(), 300);

    const CategoryResult missing = results.result(Category::bursts);
    EXPECT_TRUE(missing.isEmpty());
    EXPECT_TRUE(missing.grouped);
    EXPECT_FALSE(results.result(Category::blurry).grouped);

    const ScanResults after = results.removing({"shot"});
    EXPECT_EQ(after.checked, 4);
    EXPECT_TRUE(after.result(Category::duplicates).groups.empty());
    EXPECT_TRUE(after.result(Category::screenshots).items.empty());
    EXPECT_EQ(after.suggestedBytes(), 0);
}

} // namespace
} // namespace quillaby
