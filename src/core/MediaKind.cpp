#include "MediaKind.hpp"

namespace quillaby {

std::string_view rawValue(MediaKind kind) {
    switch (kind) {
    case MediaKind::photo:
        return "photo";
    case MediaKind::video:
        return "video";
    case MediaKind::file:
        return "file";
    }
    return "file";
}

std::optional<MediaKind> mediaKindFromRaw(std::string_view raw) {
    for (MediaKind k : {MediaKind::photo, MediaKind::video, MediaKind::file}) {
        if (rawValue(k) == raw) {
            return k;
        }
    }
    return std::nullopt;
}

} // namespace quillaby
