// The 64-bit DCT perceptual hash (pHash), the baseline the descriptor
// benchmark compares against: the picture drawn 32 x 32 in grey, its 2-D DCT,
// and one bit per low frequency (rows and columns 1...8) above their median.
#pragma once

#include "core/image/Picture.hpp"

#include <cstdint>
#include <optional>

namespace quillaby::bench {

std::optional<std::uint64_t> perceptualHash(const Picture& p);
int hammingDistance(std::uint64_t a, std::uint64_t b);

} // namespace quillaby::bench
