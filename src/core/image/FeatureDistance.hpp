// The distance between two feature vectors: Euclidean, in 32-bit floats;
// the largest finite float when the lengths differ or are zero, so such
// vectors are never near.
#pragma once

#include <limits>
#include <span>

namespace quillaby {

inline constexpr float kFarDistance = std::numeric_limits<float>::max();

float featureDistance(std::span<const float> a, std::span<const float> b);

} // namespace quillaby
