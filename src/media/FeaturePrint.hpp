// FeaturePrint: a compact descriptor of what a photograph shows, used to find
// near-identical shots. Two prints are compared with featureDistance(); a
// distance near 0 means the same scene, about 1 is two unrelated photographs.
#pragma once

#include "core/Picture.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace quillaby::FeaturePrint {

// The descriptor of a picture (any size; the measuring picture is at most
// 360 px). None when the picture is empty or invalid.
std::optional<std::vector<float>> make(const Picture& p);

// Turns a stored or foreign element buffer into floats. count is the number
// of elements; data holds them in host byte order.
enum class ElementType { float32, float64, other };
std::optional<std::vector<float>> floats(std::int64_t count, ElementType type,
                                         std::span<const std::byte> data);

} // namespace quillaby::FeaturePrint
