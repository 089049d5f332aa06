// AssetGrouping: turns the files of a folder library into assets. A photo
// and a video with one name stem in one folder (or sharing an Apple content
// identifier) are one Live Photo; sidecars (.xmp, .aae) join their photo; a
// burst's key shot is marked; properties follow the asset rules. Pure; safe
// from any thread.
#pragma once

#include "library/index/FileFacts.hpp"
#include "library/PhotoLibrary.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quillaby::AssetGrouping {

struct ListedFile {
    std::string relative; // below the root, raw bytes
    std::int64_t size = 0;
    std::int64_t mtimeNs = 0;
    FileFacts facts;

    bool operator==(const ListedFile&) const = default;
};

struct Asset {
    AssetProperties properties;
    std::vector<std::size_t> resources; // indexes into the files; the primary first
    std::optional<std::size_t> video;   // the resource to play, when there is one

    bool operator==(const Asset&) const = default;
};

// The assets of these files in library order: oldest creation date first,
// ties by identifier. Files that are neither photos nor videos, and sidecars
// without their photo, belong to no asset.
std::vector<Asset> group(const std::vector<ListedFile>& files);

// The file name (last part) of a relative path.
std::string fileName(const std::string& relative);

} // namespace quillaby::AssetGrouping
