// MediaKind: what an item under review is.
#pragma once

#include <optional>
#include <string_view>

namespace quillaby {

enum class MediaKind { photo, video, file };

// "photo", "video" or "file".
std::string_view rawValue(MediaKind kind);
std::optional<MediaKind> mediaKindFromRaw(std::string_view raw);

} // namespace quillaby
