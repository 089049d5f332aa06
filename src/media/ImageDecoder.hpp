// decodeImage: the one entry point for "decode this file to fit inside
// maxSide x maxSide, orientation applied". Never upscales. The format is
// recognised by content, not by extension. Thread-safe; silent on bad input.
#pragma once

#include "core/Picture.hpp"

#include <filesystem>
#include <optional>

namespace quillaby {

struct DecodeOptions {
    // Take an embedded preview (HEIC thumbnail, RAW preview, EXIF thumbnail)
    // when it is at least as large as asked.
    bool allowEmbeddedPreview = false;
};

std::optional<Picture> decodeImage(const std::filesystem::path& path, int maxSide,
                                   DecodeOptions options = {});

} // namespace quillaby
