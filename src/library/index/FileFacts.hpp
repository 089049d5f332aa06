// FileFacts: what one file of the folder library says about itself: its
// kind (by content) and the metadata the asset rules read. Produced by the
// metadata readers, kept in the library index, turned into AssetProperties
// when the files are grouped into assets. A plain value.
#pragma once

#include "core/Date.hpp"

#include <cstdint>
#include <optional>
#include <string>

namespace quillaby {

enum class MediaFileKind { other, image, video, sidecar };

struct FileFacts {
    MediaFileKind kind = MediaFileKind::other;
    int pixelWidth = 0; // as displayed (orientation or rotation applied)
    int pixelHeight = 0;
    OptionalDate created;   // from the metadata; none when it has no date
    double duration = 0;    // seconds; videos
    std::optional<int> rating;
    std::string userComment; // EXIF or XMP user comment
    std::string software;    // PNG "Software" text, EXIF Software
    std::string encoder;     // video container "encoder" tag
    std::string title;       // video container "title" tag
    std::string burstId;     // Apple MakerNote BurstUUID or XMP GCamera:BurstID
    bool appleBurst = false; // burstId came from the Apple MakerNote
    bool burstPrimary = false;
    std::optional<int> pickLabel; // XMP digiKam:PickLabel
    bool motionPhoto = false;     // XMP GCamera:MotionPhoto or MicroVideo = 1
    std::string contentId;        // Apple content identifier (still or video)

    bool operator==(const FileFacts&) const = default;
};

} // namespace quillaby
