#include "core/image/FeatureDistance.hpp"

#include <cmath>

namespace quillaby {

float featureDistance(std::span<const float> a, std::span<const float> b) {
    if (a.size() != b.size() || a.empty()) {
        return kFarDistance;
    }
    float sum = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const float d = a[i] - b[i];
        sum += d * d;
    }
    return std::sqrt(sum);
}

} // namespace quillaby
