// FeaturePrint: a compact descriptor of what a photograph shows, used to find
// near-identical shots. Two prints are compared with featureDistance(); a
// distance near 0 means the same scene, about 1 is two unrelated photographs.
#pragma once

#include "core/image/Picture.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace quillaby::FeaturePrint {

// The descriptor of a picture (any size; the measuring picture is at most
// 360 px). None when the picture is empty or invalid.
std::optional<std::vector<float>> make(const Picture& p);

// The weights of the two histograms and the overall scale. make() uses
// defaultTuning(); the descriptor benchmark tries others.
struct Tuning {
    float edgeWeight = 1;
    float colourWeight = 1;
    float layoutWeight = 1;
    float scale = 1;
    bool operator==(const Tuning&) const = default;
};
Tuning defaultTuning();
std::optional<std::vector<float>> make(const Picture& p, const Tuning& tuning);

// The three parts of every vector, in this order: edge histogram, colour
// histogram, colour layout (see FeaturePrint.cpp).
inline constexpr std::size_t kEdgeLength = 80;
inline constexpr std::size_t kColourLength = 128;
inline constexpr std::size_t kLayoutLength = 48;

// Turns a stored or foreign element buffer into floats. count is the number
// of elements; data holds them in host byte order.
enum class ElementType { float32, float64, other };
std::optional<std::vector<float>> floats(std::int64_t count, ElementType type,
                                         std::span<const std::byte> data);

} // namespace quillaby::FeaturePrint
