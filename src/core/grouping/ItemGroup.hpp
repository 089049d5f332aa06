// ItemGroup: alike items within one grouped result, with the identifiers
// suggested to keep.
#pragma once

#include "core/MediaItem.hpp"

#include <set>
#include <string>
#include <vector>

namespace quillaby {

struct ItemGroup {
    std::string id;               // "d-", "s-", "b-", "f-" or "fs-" + a stable part
    std::vector<MediaItem> items; // at least two, in library order
    std::set<std::string> keep;   // a subset of the members' identifiers
    // Members that are always kept and never marked (files in a folder whose
    // files are always kept); kept besides keep.
    std::set<std::string> locked = {};

    bool operator==(const ItemGroup&) const = default;
};

} // namespace quillaby
