// AssetRecord: the cached measurements of one library asset, kept by
// ScanCache under the asset's identifier. A plain value.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace quillaby {

struct AssetRecord {
    double mod = 0;         // modification date when measured, seconds since 1970; 0 when none
    std::int64_t bytes = 0; // the asset's size (an estimate when est)
    std::optional<std::vector<std::uint8_t>> sig; // 256-byte picture signature; photos only
    double sharp = -1;                            // -1 when not measured
    double contrast = -1;                         // -1 when not measured
    // Near pairs recorded in this (the later) photo's record: earlier id → distance.
    std::optional<std::unordered_map<std::string, float>> near;
    std::optional<bool> est; // true when bytes is an estimate; the scanner writes only true
    // The fine signature (colour and detail) that tells a stored copy from an
    // edit of it; photos only, absent like sig.
    std::optional<std::vector<std::uint8_t>> fine;
    // A video's encoded ClipDescriptor; empty when the video could not be
    // decoded (so it is not tried again until it changes). Absent for photos
    // and for videos measured before clips were.
    std::optional<std::vector<std::uint8_t>> clip;

    bool operator==(const AssetRecord&) const = default;
};

} // namespace quillaby
