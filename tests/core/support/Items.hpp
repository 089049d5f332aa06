// Small builders for media items in core tests.
#pragma once

#include "core/MediaItem.hpp"

#include <string>

namespace quillaby::test {

inline MediaItem photo(std::string id, std::int64_t bytes = 1000) {
    MediaItem m;
    m.id = std::move(id);
    m.kind = MediaKind::photo;
    m.bytes = bytes;
    m.pixelWidth = 4032;
    m.pixelHeight = 3024;
    return m;
}

inline MediaItem video(std::string id, std::int64_t bytes) {
    MediaItem m = photo(std::move(id), bytes);
    m.kind = MediaKind::video;
    m.pixelWidth = 1920;
    m.pixelHeight = 1080;
    m.duration = 12.3;
    return m;
}

inline Date at(double secondsSince1970) {
    return dateFromSecondsSince1970(secondsSince1970);
}

} // namespace quillaby::test
