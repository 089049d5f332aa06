#include "core/grouping/SimilarityWindow.hpp"

#include <gtest/gtest.h>
#include <map>

namespace quillaby {
namespace {

using Entry = SimilarityWindow::Entry;
using Print = std::vector<float>;

Entry entry(std::string id, std::optional<double> date, std::optional<Print> print,
            bool isNew = true) {
    Entry e;
    e.id = std::move(id);
    if (date) {
        e.date = dateFromSecondsSince1970(*date);
    }
    e.print = std::move(print);
    e.isNew = isNew;
    return e;
}

const SimilarityWindow::Fill kNoFill = [](const Entry&) -> std::optional<Print> {
    ADD_FAILURE() << "fill called";
    return std::nullopt;
};

std::vector<std::string> ids(const std::vector<SimilarityWindow::Pair>& pairs) {
    std::vector<std::string> out;
    for (const auto& p : pairs) {
        out.push_back(p.first);
    }
    return out;
}

TEST(SimilarityWindowTest, ExpiresByTimeInclusiveOfTheLimit) {
    for (const auto& [gap, compared] : {std::pair{1200.0, true}, std::pair{1201.0, false}}) {
        SimilarityWindow w;
        w.add(entry("a", 0, Print{0}), kNoFill);
        auto pairs = w.add(entry("b", gap, Print{0}), kNoFill);
        EXPECT_EQ(pairs.size(), compared ? 1u : 0u) << gap;
    }
}

TEST(SimilarityWindowTest, KeepsTwentyFourEntries) {
    SimilarityWindow w;
    for (int i = 0; i < 24; ++i) {
        w.add(entry("p" + std::to_string(i), i, Print{0}), kNoFill);
    }
    EXPECT_EQ(w.add(entry("p24", 24, Print{0}), kNoFill).size(), 24u);
    const auto pairs = w.add(entry("p25", 25, Print{0}), kNoFill);
    EXPECT_EQ(pairs.size(), 24u);
    EXPECT_EQ(pairs.front().first, "p1"); // the first no longer seen
}

TEST(SimilarityWindowTest, UndatedEntriesExpireOnlyByCount) {
    SimilarityWindow w;
    w.add(entry("old", std::nullopt, Print{0}), kNoFill);
    w.add(entry("dated", 0, Print{0}), kNoFill);
    // An undated newcomer removes nobody, a dated one leaves undated entries.
    EXPECT_EQ(ids(w.add(entry("undated", std::nullopt, Print{0}), kNoFill)),
              (std::vector<std::string>{"old", "dated"}));
    EXPECT_EQ(ids(w.add(entry("late", 99999, Print{0}), kNoFill)),
              (std::vector<std::string>{"old", "undated"}));
}

TEST(SimilarityWindowTest, ReportsUpToTheBoundAndNeverMismatchedVectors) {
    SimilarityWindow w;
    w.add(entry("exact", 0, Print{0.6f}), kNoFill);
    w.add(entry("far", 0, Print{0.61f}), kNoFill);
    w.add(entry("long", 0, Print{0, 0}), kNoFill);
    w.add(entry("empty", 0, Print{}), kNoFill);
    const auto pairs = w.add(entry("new", 0, Print{0}), kNoFill);
    ASSERT_EQ(ids(pairs), std::vector<std::string>{"exact"});
    EXPECT_FLOAT_EQ(pairs[0].second, 0.6f);
}

TEST(SimilarityWindowTest, FillsLazilyAndNeverForTwoCachedPhotos) {
    std::map<std::string, int> calls;
    SimilarityWindow::Fill fill = [&](const Entry& e) -> std::optional<Print> {
        ++calls[e.id];
        if (e.id == "broken") {
            return std::nullopt;
        }
        return Print{0.1f};
    };
    SimilarityWindow w;
    w.add(entry("c1", 0, std::nullopt, false), fill);
    w.add(entry("c2", 1, std::nullopt, false), fill);
    EXPECT_TRUE(calls.empty());

    // A new photo makes both cached ones fill once; their vectors stay.
    EXPECT_EQ(w.add(entry("n1", 2, Print{0.1f}), fill).size(), 2u);
    EXPECT_EQ(w.add(entry("n2", 3, Print{0.1f}), fill).size(), 3u);
    EXPECT_EQ(calls["c1"], 1);
    EXPECT_EQ(calls["c2"], 1);

    // A new photo whose vector cannot be made still joins, without pairs.
    EXPECT_TRUE(w.add(entry("broken", 4, std::nullopt), fill).empty());
    EXPECT_EQ(calls["broken"], 1);
    EXPECT_EQ(w.entries().back().id, "broken");
    // It is tried again when a later photo needs it.
    EXPECT_EQ(w.add(entry("n3", 5, Print{0.1f}), fill).size(), 4u);
    EXPECT_EQ(calls["broken"], 2);
}

} // namespace
} // namespace quillaby
