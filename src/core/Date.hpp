// Date: a point in time with sub-second precision, held as seconds since the
// Unix epoch in a double. Values are plain and thread-safe to copy.
#pragma once

#include <chrono>
#include <optional>

namespace quillaby {

using Seconds = std::chrono::duration<double>;
using Date = std::chrono::time_point<std::chrono::system_clock, Seconds>;
using OptionalDate = std::optional<Date>;

// Seconds between 1970-01-01 and 2001-01-01 UTC, the reference date of the
// scan cache file format.
inline constexpr double kSecondsFrom1970To2001 = 978307200.0;

inline double secondsSince1970(Date d) {
    return d.time_since_epoch().count();
}
inline Date dateFromSecondsSince1970(double s) {
    return Date(Seconds(s));
}
inline double secondsSince2001(Date d) {
    return secondsSince1970(d) - kSecondsFrom1970To2001;
}
inline Date dateFromSecondsSince2001(double s) {
    return dateFromSecondsSince1970(s + kSecondsFrom1970To2001);
}
inline Date now() {
    return std::chrono::time_point_cast<Seconds>(std::chrono::system_clock::now());
}

} // namespace quillaby
