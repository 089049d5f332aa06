// ExactPairFinder: the fast search behind GroupBuilder::exactPhotoPairs.
// Pure; safe from any thread. Large inputs are compared on every core.
#pragma once

#include "core/grouping/GroupBuilder.hpp"

#include <cstdint>
#include <functional>
#include <vector>

namespace quillaby::ExactPairFinder {

// Calls pair(i, j), with positions in items, for every two photos that are
// the same picture. A signature of 256 + FineSignature::kBytes bytes is the
// grey signature followed by the fine one, and both must agree; any other
// length is a grey signature alone. Calls come from the calling thread. Within a size bucket
// i is the member first in mean order.
void forEach(const std::vector<const MediaItem*>& items, const Signatures& sigs,
             const std::function<void(std::uint32_t, std::uint32_t)>& pair);

} // namespace quillaby::ExactPairFinder
