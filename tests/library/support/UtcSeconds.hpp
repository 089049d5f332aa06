// Seconds since 1970 of a UTC calendar time, for expected dates in tests.
#pragma once

#include <ctime>

namespace quillaby::testing {

inline double utc(int y, int mo, int d, int h, int mi, int s) {
    std::tm tm{};
    tm.tm_year = y - 1900;
    tm.tm_mon = mo - 1;
    tm.tm_mday = d;
    tm.tm_hour = h;
    tm.tm_min = mi;
    tm.tm_sec = s;
    return static_cast<double>(timegm(&tm));
}

} // namespace quillaby::testing
