#include "library/index/DateText.hpp"

#include "support/UtcSeconds.hpp"

#include <cstdlib>
#include <ctime>
#include <gtest/gtest.h>

namespace quillaby {
namespace {

using testing::utc;

double local(int y, int mo, int d, int h, int mi, int s) {
    std::tm tm{};
    tm.tm_year = y - 1900;
    tm.tm_mon = mo - 1;
    tm.tm_mday = d;
    tm.tm_hour = h;
    tm.tm_min = mi;
    tm.tm_sec = s;
    tm.tm_isdst = -1;
    return static_cast<double>(std::mktime(&tm));
}

TEST(DateTextTest, ExifDates) {
    struct Case {
        const char* text;
        const char* sub;
        const char* offset;
        std::optional<double> expected;
    };
    const Case cases[] = {
        {"2020:04:17 10:03:40", "", "-06:00", utc(2020, 4, 17, 16, 3, 40)},
        {"2020:04:17 10:03:40", "830", "+02:00", utc(2020, 4, 17, 8, 3, 40) + 0.83},
        {"2020:04:17 10:03:40", "05", "Z", utc(2020, 4, 17, 10, 3, 40) + 0.05},
        {"2020-04-17 10:03:40", "", "+0530", utc(2020, 4, 17, 4, 33, 40)},
        {"2019:04:14 13:46:10", "", "", local(2019, 4, 14, 13, 46, 10)},
        {"2019:04:14 13:46:10\0", "", "   ", local(2019, 4, 14, 13, 46, 10)},
        {"0000:00:00 00:00:00", "", "", std::nullopt},
        {"", "", "", std::nullopt},
        {"2020:13:01 00:00:00", "", "", std::nullopt},
        {"2020:04:17", "", "", std::nullopt},
        {"garbage", "", "", std::nullopt},
    };
    for (const auto& c : cases) {
        auto d = DateText::fromExif(c.text, c.sub, c.offset);
        ASSERT_EQ(d.has_value(), c.expected.has_value()) << c.text << " " << c.offset;
        if (d) {
            EXPECT_NEAR(secondsSince1970(*d), *c.expected, 1e-6) << c.text << " " << c.offset;
        }
    }
}

TEST(DateTextTest, IsoDates) {
    struct Case {
        const char* text;
        std::optional<double> expected;
    };
    const Case cases[] = {
        {"2021-06-01T12:00:00.000000Z", utc(2021, 6, 1, 12, 0, 0)},
        {"2020-04-17T10:03:40-0600", utc(2020, 4, 17, 16, 3, 40)},
        {"2020-04-17T10:03:40.25+02:00", utc(2020, 4, 17, 8, 3, 40) + 0.25},
        {"2020-04-17T10:03+01:00", utc(2020, 4, 17, 9, 3, 0)},
        {"2020-04-17", local(2020, 4, 17, 0, 0, 0)},
        {"2020-04-17T10:03:40", local(2020, 4, 17, 10, 3, 40)},
        {"2020-04-17T10:03:40 junk", std::nullopt},
        {"17/04/2020", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        auto d = DateText::fromIso(c.text);
        ASSERT_EQ(d.has_value(), c.expected.has_value()) << c.text;
        if (d) {
            EXPECT_NEAR(secondsSince1970(*d), *c.expected, 1e-6) << c.text;
        }
    }
}

} // namespace
} // namespace quillaby
