#include "core/Format.hpp"

#include <gtest/gtest.h>

namespace quillaby {
namespace {

TEST(FormatTest, DurationRoundsHalfAwayAndSwitchesToHours) {
    const struct {
        double seconds;
        const char* text;
    } cases[] = {
        {0, "0:00"},         {59.5, "1:00"},    {75, "1:15"},   {3599.4, "59:59"},
        {3599.5, "1:00:00"}, {3725, "1:02:05"}, {0.49, "0:00"}, {36000, "10:00:00"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Format::duration(c.seconds), c.text) << c.seconds;
    }
}

} // namespace
} // namespace quillaby
