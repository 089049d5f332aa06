#include "library/index/DateText.hpp"

#include <cctype>
#include <cmath>
#include <ctime>
#include <optional>
#include <string>

namespace quillaby::DateText {

namespace {

struct Cursor {
    std::string_view s;
    std::size_t i = 0;

    bool done() const { return i >= s.size(); }
    char peek() const { return done() ? '\0' : s[i]; }
    // Exactly n digits.
    std::optional<int> digits(int n) {
        int v = 0;
        for (int k = 0; k < n; ++k) {
            if (done() || std::isdigit(static_cast<unsigned char>(s[i])) == 0) {
                return std::nullopt;
            }
            v = v * 10 + (s[i++] - '0');
        }
        return v;
    }
    bool take(char c) {
        if (peek() == c) {
            ++i;
            return true;
        }
        return false;
    }
};

std::string_view trimmed(std::string_view s) {
    while (!s.empty() &&
           (std::isspace(static_cast<unsigned char>(s.front())) != 0 || s.front() == '\0')) {
        s.remove_prefix(1);
    }
    while (!s.empty() &&
           (std::isspace(static_cast<unsigned char>(s.back())) != 0 || s.back() == '\0')) {
        s.remove_suffix(1);
    }
    return s;
}

// Offset in seconds east of UTC from "Z", "+HH:MM", "+HHMM", "+HH".
std::optional<int> offsetSeconds(Cursor& c) {
    if (c.take('Z') || c.take('z')) {
        return 0;
    }
    int sign = 0;
    if (c.take('+')) {
        sign = 1;
    } else if (c.take('-')) {
        sign = -1;
    } else {
        return std::nullopt;
    }
    auto h = c.digits(2);
    if (!h) {
        return std::nullopt;
    }
    c.take(':');
    int m = 0;
    if (!c.done()) {
        auto mm = c.digits(2);
        if (!mm) {
            return std::nullopt;
        }
        m = *mm;
    }
    if (*h > 14 || m > 59) {
        return std::nullopt;
    }
    return sign * (*h * 3600 + m * 60);
}

struct Fields {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};

bool plausible(const Fields& f) {
    return f.year >= 1800 && f.year <= 9999 && f.month >= 1 && f.month <= 12 && f.day >= 1 &&
           f.day <= 31 && f.hour <= 24 && f.minute <= 59 && f.second <= 60;
}

OptionalDate toDate(const Fields& f, double fraction, std::optional<int> offset) {
    if (!plausible(f)) {
        return std::nullopt;
    }
    std::tm tm{};
    tm.tm_year = f.year - 1900;
    tm.tm_mon = f.month - 1;
    tm.tm_mday = f.day;
    tm.tm_hour = f.hour;
    tm.tm_min = f.minute;
    tm.tm_sec = f.second;
    double seconds = 0;
    if (offset) {
        seconds = static_cast<double>(timegm(&tm)) - *offset;
    } else {
        tm.tm_isdst = -1;
        seconds = static_cast<double>(std::mktime(&tm));
    }
    return dateFromSecondsSince1970(seconds + fraction);
}

double fractionFrom(std::string_view digitsText) {
    double f = 0;
    double scale = 0.1;
    for (char ch : digitsText) {
        if (std::isdigit(static_cast<unsigned char>(ch)) == 0) {
            break;
        }
        f += (ch - '0') * scale;
        scale /= 10;
    }
    return f;
}

} // namespace

OptionalDate fromExif(std::string_view dateTime, std::string_view subSeconds,
                      std::string_view offset) {
    Cursor c{trimmed(dateTime)};
    Fields f;
    auto y = c.digits(4);
    const bool sep1 = c.take(':') || c.take('-');
    auto mo = c.digits(2);
    const bool sep2 = c.take(':') || c.take('-');
    auto d = c.digits(2);
    const bool sep3 = c.take(' ') || c.take('T');
    auto h = c.digits(2);
    const bool sep4 = c.take(':');
    auto mi = c.digits(2);
    const bool sep5 = c.take(':');
    auto s = c.digits(2);
    if (!y || !mo || !d || !h || !mi || !s || !sep1 || !sep2 || !sep3 || !sep4 || !sep5) {
        return std::nullopt;
    }
    f = {*y, *mo, *d, *h, *mi, *s};
    std::optional<int> zone;
    const auto off = trimmed(offset);
    if (!off.empty()) {
        Cursor oc{off};
        zone = offsetSeconds(oc);
    }
    return toDate(f, fractionFrom(trimmed(subSeconds)), zone);
}

OptionalDate fromIso(std::string_view text) {
    Cursor c{trimmed(text)};
    Fields f;
    auto y = c.digits(4);
    if (!y || !c.take('-')) {
        return std::nullopt;
    }
    auto mo = c.digits(2);
    if (!mo || !c.take('-')) {
        return std::nullopt;
    }
    auto d = c.digits(2);
    if (!d) {
        return std::nullopt;
    }
    f.year = *y;
    f.month = *mo;
    f.day = *d;
    double fraction = 0;
    std::optional<int> zone;
    if (c.take('T') || c.take(' ')) {
        auto h = c.digits(2);
        if (!h || !c.take(':')) {
            return std::nullopt;
        }
        auto mi = c.digits(2);
        if (!mi) {
            return std::nullopt;
        }
        f.hour = *h;
        f.minute = *mi;
        if (c.take(':')) {
            auto s = c.digits(2);
            if (!s) {
                return std::nullopt;
            }
            f.second = *s;
            if (c.take('.') || c.take(',')) {
                const std::size_t start = c.i;
                while (!c.done() && std::isdigit(static_cast<unsigned char>(c.peek())) != 0) {
                    ++c.i;
                }
                fraction = fractionFrom(c.s.substr(start, c.i - start));
            }
        }
        if (!c.done()) {
            zone = offsetSeconds(c);
            if (!zone || !c.done()) {
                return std::nullopt;
            }
        }
    } else if (!c.done()) {
        return std::nullopt;
    }
    return toDate(f, fraction, zone);
}

} // namespace quillaby::DateText
