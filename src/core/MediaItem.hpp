// MediaItem: one photo, video or file under review. A plain value; equality
// and hashing cover all twenty fields.
#pragma once

#include "Date.hpp"
#include "MediaKind.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quillaby {

struct MediaItem {
    std::string id; // library identifier, or the path of a file
    MediaKind kind = MediaKind::photo;
    std::int64_t bytes = 0; // size on disk; an estimate when !sizeKnown
    OptionalDate date;      // creation date
    int pixelWidth = 0;     // 0 when unknown
    int pixelHeight = 0;
    double duration = 0; // seconds; 0 for photos
    bool favorite = false;
    double sharpness = -1; // Laplacian variance; -1 when not measured
    double contrast = -1;  // grey standard deviation; -1 when not measured
    bool isScreenshot = false;
    bool isScreenRecording = false;
    bool isLive = false;
    std::optional<std::string> burstID;
    bool burstPick = false;             // the user picked this shot of its burst
    std::optional<std::string> fileURL; // absolute path; items from folders only
    bool sizeKnown = true;
    bool burstKey = false; // the shot that represents its burst
    // Items from folders: the file's further names (hard links) in the
    // searched folders, which go to the Trash with it; and whether it also
    // has names elsewhere, so that trashing it frees no space.
    std::vector<std::string> otherNames = {};
    bool namedElsewhere = false;

    // The bytes trashing the item frees: 0 while another name keeps the file.
    std::int64_t freeableBytes() const { return namedElsewhere ? 0 : bytes; }

    // pixelWidth × pixelHeight, negative dimensions counted as 0.
    std::int64_t pixels() const {
        const std::int64_t w = pixelWidth > 0 ? pixelWidth : 0;
        const std::int64_t h = pixelHeight > 0 ? pixelHeight : 0;
        return w * h;
    }

    bool operator==(const MediaItem&) const = default;
};

std::size_t hashValue(const MediaItem& item);

} // namespace quillaby

template <> struct std::hash<quillaby::MediaItem> {
    std::size_t operator()(const quillaby::MediaItem& item) const noexcept {
        return quillaby::hashValue(item);
    }
};
