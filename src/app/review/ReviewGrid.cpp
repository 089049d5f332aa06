#include "app/review/ReviewGrid.hpp"

#include <algorithm>
#include <cmath>

namespace quillaby {

int ReviewGrid::columns(double width) {
    return std::max(1, int(std::floor((width + kSpacing) / (kMinTile + kSpacing))));
}

double ReviewGrid::tileWidth(double width) {
    const int n = columns(width);
    const double fill = (width - kSpacing * (n - 1)) / n;
    return std::clamp(std::floor(fill), 1.0, double(kMaxTile));
}

} // namespace quillaby
