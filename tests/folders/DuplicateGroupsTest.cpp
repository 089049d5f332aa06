#include "folders/FileDuplicateFinder.hpp"
#include "support/TempDir.hpp"

#include <atomic>
#include <gtest/gtest.h>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <sys/resource.h>

namespace quillaby {
namespace {

namespace fs = std::filesystem;
using FileDuplicateFinder::Entry;
using FileDuplicateFinder::Group;
using testing::TempDir;

std::vector<Entry> list(const TempDir& t) {
    return FileDuplicateFinder::listFiles({t.path()}, nullptr);
}

std::vector<Group> groupsOf(const std::vector<Entry>& entries) {
    return FileDuplicateFinder::duplicateGroups(entries, nullptr, nullptr);
}

std::vector<std::set<fs::path>> asSets(const std::vector<Group>& groups) {
    std::vector<std::set<fs::path>> out;
    for (const auto& g : groups) {
        std::set<fs::path> s;
        for (const auto& e : g) {
            s.insert(e.url);
        }
        EXPECT_EQ(s.size(), g.size()) << "a file is listed twice in one group";
        out.push_back(s);
    }
    return out;
}

std::string noise(std::size_t n, unsigned seed) {
    std::mt19937 gen(seed);
    std::string s(n, '\0');
    for (auto& c : s) {
        c = static_cast<char>(gen());
    }
    return s;
}

TEST(DuplicateGroups, ComparesSizeThenPrefixThenWholeFile) {
    TempDir t;
    const auto at64k = noise(65536, 1);
    const auto above = noise(65537, 2);
    auto aboveChanged = above;
    aboveChanged.back() ^= 1;
    const auto sameSize = noise(5000, 3);
    const auto a1 = t.write("a1", at64k);
    const auto a2 = t.write("x/a2", at64k);
    t.write("b1", above);
    t.write("b2", aboveChanged); // same first 64 KiB, differs in its last byte
    t.write("c1", sameSize);
    t.write("c2", noise(5000, 4)); // same size, other contents
    t.write("e1", "");
    t.write("e2", ""); // empty files are never duplicates
    const auto d1 = t.write("d1", above + "tail");
    const auto d2 = t.write("d2", above + "tail");
    const auto d3 = t.write("y/d3", above + "tail");

    const auto groups = groupsOf(list(t));
    // Three copies (waste 2 × 65541) come before two (waste 65536).
    const std::vector<std::set<fs::path>> expected = {{d1, d2, d3}, {a1, a2}};
    EXPECT_EQ(asSets(groups), expected);
}

TEST(DuplicateGroups, OrdersCopiesOldestFirstAndGroupsByWaste) {
    TempDir t;
    const auto big = noise(300'000, 5);
    const auto bigger = noise(450'000, 6);
    // Three copies of 300 kB (waste 600 kB) before two of 450 kB (waste 450 kB).
    const auto newest = t.write("m/newest", big);
    const auto oldest = t.write("z/oldest", big);
    const auto middle = t.write("a/middle", big);
    testing::setModificationTime(newest, 3000);
    testing::setModificationTime(oldest, 1000);
    testing::setModificationTime(middle, 2000);
    const auto tieB = t.write("tie-b", bigger);
    const auto tieA = t.write("tie-a", bigger);
    testing::setModificationTime(tieB, 500);
    testing::setModificationTime(tieA, 500);

    auto entries = list(t);
    const auto groups = groupsOf(entries);
    ASSERT_EQ(groups.size(), 2u);
    std::vector<fs::path> first, second;
    for (const auto& e : groups[0]) {
        first.push_back(e.url);
    }
    for (const auto& e : groups[1]) {
        second.push_back(e.url);
    }
    EXPECT_EQ(first, (std::vector<fs::path>{oldest, middle, newest}));
    EXPECT_EQ(second, (std::vector<fs::path>{tieA, tieB})); // equal dates: by path

    // An undated copy comes last, even behind a later path.
    for (auto& e : entries) {
        if (e.url == oldest) {
            e.date.reset();
        }
    }
    const auto undated = groupsOf(entries);
    ASSERT_EQ(undated.size(), 2u);
    EXPECT_EQ(undated[0].back().url, oldest);
    EXPECT_EQ(undated[0].front().url, middle);
}

TEST(DuplicateGroups, FilesThatVanishOrChangeTakeNoPart) {
    TempDir t;
    const auto small = noise(1000, 7);
    const auto large = noise(200'000, 8);
    const auto s1 = t.write("s1", small);
    const auto s2 = t.write("s2", small);
    const auto s3 = t.write("s3", small);
    const auto l1 = t.write("l1", large);
    const auto l2 = t.write("l2", large);
    const auto other = noise(1000, 70);
    const auto g1 = t.write("g1", other);
    const auto g2 = t.write("g2", other);
    t.write("q1", noise(3000, 9));
    t.write("q2", noise(3000, 9));
    const auto entries = list(t);

    fs::remove(s3);                           // vanished: the other two stay a group
    fs::remove(l2);                           // leaves l1 alone: no group
    t.write("g2", other + noise(70'000, 10)); // grew past 64 KiB with the same start
    t.write("q2", noise(2999, 9) + "!");      // same size, changed contents

    const std::vector<std::set<fs::path>> expected = {{s1, s2}};
    EXPECT_EQ(asSets(groupsOf(entries)), expected);
    (void)l1, (void)g1, (void)g2;
}

// Up to 16 candidates are compared side by side, more by whole-file digests:
// both ways give the same classes.
TEST(DuplicateGroups, ManyCandidatesOfOneSize) {
    for (const int copies : {3, 16, 17, 40}) {
        TempDir t;
        const auto data = noise(70'000, 20);
        auto other = data;
        other[69'999] ^= 0x55; // same first 64 KiB
        std::set<fs::path> expected;
        for (int i = 0; i < copies; ++i) {
            expected.insert(t.write("c" + std::to_string(i), data));
            t.write("o" + std::to_string(i), i < 2 ? other : noise(70'000, 100 + i));
        }
        const auto sets = asSets(groupsOf(list(t)));
        ASSERT_EQ(sets.size(), 2u) << copies;
        EXPECT_EQ(sets[0], expected) << copies;
        EXPECT_EQ(sets[1], (std::set<fs::path>{t / "o0", t / "o1"})) << copies;
    }
}

// The first page only narrows the candidates: files that share it are told
// apart by the rest, wherever they differ and whichever way they are settled
// (side by side for a few, by whole-file digests for many).
TEST(DuplicateGroups, SharedFirstPageIsNotEnough) {
    struct Case {
        std::size_t size;
        std::size_t differAt; // the one byte the decoy changes
        int copies;           // of the original, besides the decoy
    };
    const Case cases[] = {
        {4095, 4094, 2}, {4096, 4095, 2},  {4097, 4096, 2},       {4097, 4096, 17},
        {9000, 4096, 3}, {9000, 8999, 20}, {300'000, 299'999, 2}, {300'000, 5000, 17},
    };
    for (const auto& c : cases) {
        TempDir t;
        const auto data = noise(c.size, static_cast<unsigned>(c.size));
        auto decoy = data;
        decoy[c.differAt] ^= 0x01;
        std::set<fs::path> expected;
        for (int i = 0; i < c.copies; ++i) {
            expected.insert(t.write("c" + std::to_string(i), data));
        }
        t.write("decoy", decoy);
        const auto sets = asSets(groupsOf(list(t)));
        EXPECT_EQ(sets, std::vector<std::set<fs::path>>{expected})
            << c.size << " bytes, differing at " << c.differAt << ", " << c.copies << " copies";
    }
}

// A file that changes after its first page was read, before its whole
// contents are: shrunk, or grown back to its size with other bytes, it takes
// no part. The change is made when the last first-stage read is reported,
// before any whole-file read of the single size group can start.
TEST(DuplicateGroups, FileChangedBetweenStagesTakesNoPart) {
    enum class Change { shrink, sameSizeOtherTail };
    for (const int copies : {3, 18}) {
        for (const auto change : {Change::shrink, Change::sameSizeOtherTail}) {
            TempDir t;
            const auto data = noise(20'000, 30);
            std::set<fs::path> rest;
            for (int i = 0; i < copies; ++i) {
                rest.insert(t.write("c" + std::to_string(i), data));
            }
            const auto changed = t / "c0";
            rest.erase(changed);
            const auto entries = list(t);
            const auto groups = FileDuplicateFinder::duplicateGroups(
                entries,
                [&](const Progress& p) {
                    if (p.done == p.total) {
                        auto other = data;
                        other.back() ^= 0x01;
                        t.write("c0", change == Change::shrink ? data.substr(0, 10'000) : other);
                    }
                },
                nullptr);
            EXPECT_EQ(asSets(groups), std::vector<std::set<fs::path>>{rest})
                << copies << " copies, change " << static_cast<int>(change);
        }
    }
}

TEST(DuplicateGroups, TwoPathsToOneInodeAreOneFile) {
    TempDir t;
    const auto data = noise(100'000, 11);
    const auto original = t.write("original", data);
    const auto link = t / "hard-link";
    fs::create_hard_link(original, link);
    // Listed once, so no group: trashing one path would free nothing.
    EXPECT_TRUE(groupsOf(list(t)).empty());
    // Handed both paths anyway, it still sees one file.
    const std::vector<Entry> both = {{original, 100'000, std::nullopt},
                                     {link, 100'000, std::nullopt}};
    EXPECT_TRUE(groupsOf(both).empty());
    // A real copy beside them makes a group of two files, not three.
    const auto copy = t.write("copy", data);
    // The path met first in the walk ("hard-link" sorts before "original").
    const std::vector<std::set<fs::path>> expected = {{link, copy}};
    EXPECT_EQ(asSets(groupsOf(list(t))), expected);
}

TEST(DuplicateGroups, UnreadableCopyDropsOut) {
    TempDir t;
    const auto data = noise(4000, 12);
    const auto a = t.write("a", data);
    const auto b = t.write("b", data);
    const auto c = t.write("c", data);
    const auto entries = list(t);
    fs::permissions(c, fs::perms::none);
    if (testing::permissionsAreIgnored()) {
        GTEST_SKIP() << "permissions do not stop reads for this user (root)";
    }
    const std::vector<std::set<fs::path>> expected = {{a, b}};
    EXPECT_EQ(asSets(groupsOf(entries)), expected);
    fs::permissions(b, fs::perms::none);
    EXPECT_TRUE(groupsOf(entries).empty());
}

// Many size groups hashed by several threads: the result is the same every
// time and matches what a plain comparison of contents says.
TEST(DuplicateGroups, ProgressCountsEveryFileOnceAndResultIsStable) {
    TempDir t;
    std::mt19937 gen(13);
    std::map<std::string, std::set<fs::path>> byContent;
    for (int i = 0; i < 120; ++i) {
        // Few sizes and seeds: many same-size files, some of them equal.
        const std::size_t sizes[] = {100, 65'536, 65'537, 90'000};
        const auto contents = noise(sizes[gen() % 4], gen() % 12);
        const auto p = t.write("d" + std::to_string(i % 7) + "/f" + std::to_string(i), contents);
        byContent[contents].insert(p);
    }
    std::set<std::set<fs::path>> expected;
    for (const auto& [contents, paths] : byContent) {
        if (paths.size() >= 2) {
            expected.insert(paths);
        }
    }
    ASSERT_FALSE(expected.empty());

    const auto entries = list(t);
    std::vector<std::pair<std::int64_t, std::int64_t>> reports;
    std::mutex m;
    const auto groups = FileDuplicateFinder::duplicateGroups(
        entries,
        [&](const Progress& p) {
            std::lock_guard l(m);
            reports.emplace_back(p.done, p.total);
        },
        nullptr);
    const auto sets = asSets(groups);
    EXPECT_EQ(std::set(sets.begin(), sets.end()), expected);
    EXPECT_EQ(groupsOf(entries), groups);

    std::map<std::int64_t, int> sizes;
    for (const auto& e : entries) {
        ++sizes[e.bytes];
    }
    std::int64_t inSizeGroups = 0;
    for (const auto& [size, count] : sizes) {
        inSizeGroups += count >= 2 ? count : 0;
    }
    ASSERT_EQ(static_cast<std::int64_t>(reports.size()), inSizeGroups);
    for (std::size_t i = 0; i < reports.size(); ++i) {
        EXPECT_EQ(reports[i], std::make_pair(static_cast<std::int64_t>(i) + 1, inSizeGroups));
    }
}

TEST(DuplicateGroups, CancelledReturnsCompleteGroupsFoundSoFar) {
    TempDir t;
    for (int g = 0; g < 30; ++g) {
        const auto data = noise(70'000 + static_cast<std::size_t>(g), static_cast<unsigned>(g));
        for (int k = 0; k < 3; ++k) {
            t.write("g" + std::to_string(g) + "_" + std::to_string(k), data);
        }
    }
    const auto entries = list(t);
    EXPECT_TRUE(
        FileDuplicateFinder::duplicateGroups(entries, nullptr, [] { return true; }).empty());

    std::atomic<int> checks{0};
    const auto partial =
        FileDuplicateFinder::duplicateGroups(entries, nullptr, [&] { return ++checks > 40; });
    EXPECT_LT(partial.size(), 30u);
    for (const auto& g : partial) {
        ASSERT_EQ(g.size(), 3u); // only whole groups, never a copy missing
        for (const auto& e : g) {
            EXPECT_EQ(FileDuplicateFinder::hash(e.url), FileDuplicateFinder::hash(g[0].url));
        }
    }
}

// Listing and first looks at once: the same entries, groups and progress as
// the two steps one after the other, whether every folder is kept open for
// opening its files by name or the descriptor limit leaves most of them to
// be named by their paths.
TEST(ListAndFindDuplicates, SameAsListingThenSearching) {
    TempDir t;
    std::mt19937 gen(17);
    for (int i = 0; i < 400; ++i) {
        // Few sizes and seeds across many folders: sizes repeat in folders
        // listed long apart; some files share their first page only.
        const std::size_t sizes[] = {1, 3000, 4096, 4097, 20'000};
        auto contents = noise(sizes[gen() % 5], gen() % 6);
        if (contents.size() > 4096 && gen() % 4 == 0) {
            contents.back() ^= 1;
        }
        t.write("d" + std::to_string(i % 40) + "/e" + std::to_string(i % 3) + "/f" +
                    std::to_string(i),
                contents);
    }
    fs::create_hard_link(t / "d0/e0/f0", t / "d0/e0/f0-link");
    t.write("d1/empty", "");

    struct rlimit original {};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &original), 0);
    const auto entries = list(t);
    const auto expected = groupsOf(entries);
    ASSERT_GE(expected.size(), 10u);
    const auto opened = [] { return std::distance(fs::directory_iterator("/proc/self/fd"), {}); };
    const auto openBefore = opened();
    const rlim_t limits[] = {original.rlim_cur, std::min<rlim_t>(original.rlim_cur, 300)};
    for (const rlim_t soft : limits) {
        struct rlimit lowered = original;
        lowered.rlim_cur = soft;
        ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &lowered), 0);
        std::vector<Entry> listed;
        std::int64_t told = -1;
        std::int64_t reports = 0;
        std::mutex m;
        const auto groups = FileDuplicateFinder::listAndFindDuplicates(
            {t.path()}, nullptr,
            [&](const Progress&) {
                std::lock_guard l(m);
                ++reports;
            },
            nullptr, listed, [&](std::int64_t files) { told = files; });
        ::setrlimit(RLIMIT_NOFILE, &original);
        EXPECT_EQ(listed, entries) << "descriptor limit " << soft;
        EXPECT_EQ(told, static_cast<std::int64_t>(entries.size()));
        EXPECT_EQ(groups, expected) << "descriptor limit " << soft;
        std::map<std::int64_t, int> sizes;
        for (const auto& e : entries) {
            sizes[e.bytes] += e.bytes > 0 ? 1 : 0;
        }
        std::int64_t inSizeGroups = 0;
        for (const auto& [size, count] : sizes) {
            inSizeGroups += count >= 2 ? count : 0;
        }
        EXPECT_EQ(reports, inSizeGroups);
    }
    EXPECT_EQ(opened(), openBefore); // every folder kept open was closed again
}

} // namespace
} // namespace quillaby
