// decodeImage: the one entry point for "decode this file to fit inside
// maxSide x maxSide, orientation applied". Never upscales. The format is
// recognised by content, not by extension. Thread-safe; silent on bad input.
#pragma once

#include "core/image/Picture.hpp"

#include <filesystem>
#include <optional>

namespace quillaby {

struct DecodeOptions {
    // Take an embedded preview (HEIC thumbnail, RAW preview, EXIF thumbnail)
    // when it is at least as large as asked.
    bool allowEmbeddedPreview = false;
    // Drop the file from the page cache once read: a library scan reads each
    // photo once, and should not push out what the rest of the system uses.
    // The folder tools keep it: they read a file twice (compared, then
    // decoded), and a search is often run again on the same folder.
    bool dropFromPageCache = true;
};

std::optional<Picture> decodeImage(const std::filesystem::path& path, int maxSide,
                                   DecodeOptions options = {});

} // namespace quillaby
