#include "Format.hpp"

#include <cmath>
#include <cstdio>

namespace quillaby::Format {

std::string duration(double seconds) {
    const long long s = std::isfinite(seconds) ? std::llround(seconds) : 0;
    char buf[64];
    if (s < 3600) {
        std::snprintf(buf, sizeof buf, "%lld:%02lld", s / 60, s % 60);
    } else {
        std::snprintf(buf, sizeof buf, "%lld:%02lld:%02lld", s / 3600, (s / 60) % 60, s % 60);
    }
    return buf;
}

} // namespace quillaby::Format
