#include "core/Progress.hpp"

#include <algorithm>

namespace quillaby {

double Progress::fraction() const {
    if (total <= 0) {
        return 0.0;
    }
    return std::clamp(static_cast<double>(done) / static_cast<double>(total), 0.0, 1.0);
}

std::string Progress::label(const NumberText& number) const {
    const auto n = [&](std::int64_t v) { return number ? number(v) : std::to_string(v); };
    switch (stage) {
    case Stage::listing:
        return "Listing files…";
    case Stage::comparing:
        return "Comparing " + n(subject) + " files…";
    case Stage::measuring:
        return "Looking at " + n(subject) + " images…";
    case Stage::scanning:
        return "Checked " + n(done) + " of " + n(total) + " photos and videos";
    }
    return {};
}

} // namespace quillaby
