#include "core/ProgressThrottle.hpp"

#include <gtest/gtest.h>
#include <vector>

namespace quillaby {
namespace {

using Stage = Progress::Stage;

std::vector<std::int64_t> admittedDone(ProgressThrottle& throttle,
                                       const std::vector<Progress>& reports) {
    std::vector<std::int64_t> out;
    for (const auto& p : reports) {
        if (throttle.admit(p)) {
            out.push_back(p.done);
        }
    }
    return out;
}

// A million units: only the first reports, one per tenth of a percent and
// the last pass.
TEST(ProgressThrottle, PassesOneReportPerStepOfTheBar) {
    ProgressThrottle throttle;
    std::vector<Progress> reports;
    for (std::int64_t d = 0; d <= 1'000'000; ++d) {
        reports.push_back({Stage::comparing, d, 1'000'000});
    }
    const auto passed = admittedDone(throttle, reports);
    ASSERT_EQ(passed.size(), 1001u + 1u); // 0, 1, then every 1,000th up to the last
    EXPECT_EQ(passed[0], 0);
    EXPECT_EQ(passed[1], 1);
    EXPECT_EQ(passed[2], 1000);
    EXPECT_EQ(passed.back(), 1'000'000);
}

TEST(ProgressThrottle, ANewStageSubjectOrTotalAlwaysPasses) {
    ProgressThrottle throttle;
    EXPECT_TRUE(throttle.admit({Stage::comparing, 500, 100'000}));
    EXPECT_FALSE(throttle.admit({Stage::comparing, 501, 100'000}));
    EXPECT_TRUE(throttle.admit({Stage::comparing, 502, 100'001}));          // total
    EXPECT_TRUE(throttle.admit({Stage::comparing, 503, 100'001, 0, 0, 9})); // subject
    EXPECT_TRUE(throttle.admit({Stage::measuring, 503, 100'001, 0, 0, 9})); // stage
    EXPECT_FALSE(throttle.admit({Stage::measuring, 504, 100'001, 0, 0, 9}));
    EXPECT_TRUE(throttle.admit({Stage::measuring, 100'001, 100'001, 0, 0, 9})); // the end
}

TEST(ProgressThrottle, WithoutATotalEachNewCountPasses) {
    ProgressThrottle throttle;
    EXPECT_EQ(admittedDone(throttle, {{Stage::listing, 0, 0},
                                      {Stage::listing, 0, 0},
                                      {Stage::listing, 5, 0},
                                      {Stage::listing, 5, 0},
                                      {Stage::listing, 6, 0}}),
              (std::vector<std::int64_t>{0, 0, 5, 6}));
}

} // namespace
} // namespace quillaby
