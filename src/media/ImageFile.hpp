// ImageFile: small helpers over image files on disk, for the folder tools.
#pragma once

#include "core/image/Picture.hpp"

#include <filesystem>
#include <optional>

namespace quillaby::ImageFile {

// True when the extension is one of the picture formats we read
// (case-insensitive). SVG and ICO are not counted as pictures.
bool isImage(const std::filesystem::path& p);

// The whole picture (never an embedded preview) fitted inside max x max,
// orientation applied.
std::optional<Picture> thumbnail(const std::filesystem::path& p, int max);

struct PixelSize {
    int width = 0;
    int height = 0;
    bool operator==(const PixelSize&) const = default;
};

// The stored pixel size, read from the headers only; orientation is not
// applied. (0, 0) when the file cannot be read.
PixelSize pixelSize(const std::filesystem::path& p);

} // namespace quillaby::ImageFile
