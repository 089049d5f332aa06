// FineSignature: a few hundred bytes that tell a stored copy of a picture
// (re-encoded, converted, its metadata or orientation flag changed) from an
// edit of it at the same size (grey or other colours, blur, sharpening, a
// caption, a crop resized back, a mirror), which the 16 x 16 grey signature
// cannot: at that size most edits look the same.
//
// Layout: 256 bytes of detail, the mean absolute Laplacian of each cell of a
// 16 x 16 grid over the grey picture (at most 180 px) on a log scale; then 64
// bytes of blue and 64 of red colour difference (doubled), an 8 x 8 drawing
// of each. Pure; safe from any thread.
#pragma once

#include "core/image/Picture.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace quillaby::FineSignature {

inline constexpr std::size_t kDetailBytes = 256;
inline constexpr std::size_t kColourBytes = 128;
inline constexpr std::size_t kBytes = kDetailBytes + kColourBytes;

// None when the picture is invalid.
std::optional<std::vector<std::uint8_t>> make(const Picture& p);

// How far apart two fine signatures are, by part. All in signature units:
// one detail unit is about a 2.5 % change of local detail, one colour unit a
// change of 0.5 in a colour difference (Cb or Cr, 0…255).
struct Difference {
    double detailMean = 0; // mean absolute difference of the detail cells
    double detailBias = 0; // |mean signed difference|: detail lost or added everywhere
    double detailTail = 0; // mean of the 16 largest absolute differences: a local change
    double colourMean = 0;
    double colourTail = 0; // mean of the 8 largest
};

// Both must be kBytes long.
Difference difference(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b);

// True when two fine signatures are of the same picture stored twice; false
// when either is not kBytes long.
bool same(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b);

} // namespace quillaby::FineSignature
