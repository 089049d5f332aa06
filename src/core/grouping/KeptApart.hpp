// KeptApart: the items the user said are "not the same", as the group
// builder sees them. Remembered by content key, not by identifier, so a
// rename or a move keeps them apart. Pure; safe to call from any thread.
#pragma once

#include "core/MediaItem.hpp"

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace quillaby {

using Signatures = std::unordered_map<std::string, std::vector<std::uint8_t>>;

namespace KeptApart {

using IdPairs = std::vector<std::pair<std::string, std::string>>;
using KeyOf = std::function<std::string(const MediaItem&)>;

// A photo library item's content key: its byte count with a digest of its
// exact-duplicate signature (photos), or with its pixel size and length
// (videos). Renaming or moving keeps it; editing the picture changes it.
std::string photoKey(const MediaItem& item, const Signatures& sigs);

// Every two items to keep apart: for each remembered group of keys (one key
// per item of the group when it was remembered), every item with one of its
// keys and every item with another; and two items with one key when that key
// was in the group twice (copies kept on purpose).
IdPairs pairs(const std::vector<MediaItem>& items, const KeyOf& keyOf,
              const std::vector<std::vector<std::string>>& groups);

} // namespace KeptApart
} // namespace quillaby
