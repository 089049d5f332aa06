#include "core/Progress.hpp"

#include <gtest/gtest.h>

namespace quillaby {
namespace {

using Stage = Progress::Stage;

TEST(Progress, LineNamesTheStageAndItsCounts) {
    const struct {
        Progress progress;
        const char* line;
    } cases[] = {
        {{Stage::listing, 5, 9}, "Listing files…"},
        {{Stage::comparing, 3, 40, 0, 0, 1234}, "Comparing 1234 files…"},
        {{Stage::measuring, 0, 20, 0, 0, 20}, "Looking at 20 images…"},
        {{Stage::scanning, 3, 10}, "Checked 3 of 10 photos and videos"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.progress.label(), c.line);
    }
}

TEST(Progress, CountsAreWrittenByTheGivenNumberText) {
    const Progress p{Stage::scanning, 1500, 20000};
    EXPECT_EQ(p.label([](std::int64_t n) { return "<" + std::to_string(n) + ">"; }),
              "Checked <1500> of <20000> photos and videos");
}

TEST(Progress, FractionIsClampedAndZeroWhileTheTotalIsUnknown) {
    const struct {
        std::int64_t done, total;
        double fraction;
        bool indeterminate;
    } cases[] = {
        {0, 0, 0.0, true},   {7, 0, 0.0, true},  {0, 4, 0.0, false},
        {1, 4, 0.25, false}, {4, 4, 1.0, false}, {9, 4, 1.0, false},
    };
    for (const auto& c : cases) {
        const Progress p{Stage::comparing, c.done, c.total};
        EXPECT_DOUBLE_EQ(p.fraction(), c.fraction) << c.done << "/" << c.total;
        EXPECT_EQ(p.indeterminate(), c.indeterminate) << c.done << "/" << c.total;
    }
}

} // namespace
} // namespace quillaby
