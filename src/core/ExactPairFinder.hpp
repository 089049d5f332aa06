// ExactPairFinder: the fast search behind GroupBuilder::exactPhotoPairs.
// Pure; safe from any thread. Large inputs are compared on every core.
#pragma once

#include "GroupBuilder.hpp"

#include <cstdint>
#include <functional>
#include <vector>

namespace quillaby::ExactPairFinder {

// Calls pair(i, j), with positions in items, for every two photos that are
// the same picture; calls come from the calling thread. Within a size bucket
// i is the member first in mean order.
void forEach(const std::vector<const MediaItem*>& items, const Signatures& sigs,
             const std::function<void(std::uint32_t, std::uint32_t)>& pair);

} // namespace quillaby::ExactPairFinder
