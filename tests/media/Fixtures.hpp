// Pictures drawn in code and encoded into files for the media tests.
#pragma once

#include "core/image/Picture.hpp"
#include "support/TempDir.hpp"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace quillaby::test {

using Bytes = std::vector<std::uint8_t>;

// A picture whose quadrants are red (top left), green (top right), blue
// (bottom left) and white (bottom right), so any rotation or mirror shows.
Picture quadrants(int width, int height);

// A photograph-like scene from a seed: a sky/ground gradient with a few
// shapes and some texture. Different seeds give unrelated scenes.
Picture scene(int width, int height, unsigned seed);

// Encoded with Qt's image writers: "jpg", "png", "webp", "gif", "tiff", "bmp".
// tiffOrientation writes that EXIF orientation into a TIFF.
Bytes encodeQt(const Picture& p, const char* format, int quality = 92, int tiffOrientation = 1);

// HEIC through libheif. orientation is written as rotation/mirror
// properties; exifOrientation, when not 0, adds an EXIF block saying so too.
// thumbnail, when valid, is scaled to fit thumbnailSide and stored as the
// image's thumbnail (libheif stores none when it already fits).
Bytes encodeHeic(const Picture& p, int orientation = 1, int exifOrientation = 0,
                 const Picture& thumbnail = {}, int thumbnailSide = 0);

// A JPEG with an EXIF block carrying the orientation inserted after SOI.
Bytes withExifOrientation(const Bytes& jpeg, int orientation);
// A simple (VP8 or VP8L) WebP rewrapped as an extended file with an EXIF chunk.
Bytes webpWithExifOrientation(const Bytes& webp, int width, int height, int orientation);
// A PNG whose header claims width x height (CRC fixed up).
Bytes pngWithSize(const Bytes& png, std::uint32_t width, std::uint32_t height);
// A JPEG whose frame header claims width x height.
Bytes jpegWithSize(const Bytes& jpeg, std::uint16_t width, std::uint16_t height);

// The picture converted to RGBA, for comparing pixels.
Picture rgba(const Picture& p);
// The colour at (x, y) as r, g, b.
struct Rgb {
    int r = 0, g = 0, b = 0;
};
Rgb colourAt(const Picture& p, int x, int y);

// Captures everything written to stdout and stderr (file descriptors 1 and
// 2, so C libraries are caught too) while alive.
class OutputCapture {
public:
    OutputCapture();
    ~OutputCapture();
    OutputCapture(const OutputCapture&) = delete;
    OutputCapture& operator=(const OutputCapture&) = delete;
    std::string finish(); // restores the descriptors and returns what was written

private:
    int savedOut_ = -1, savedErr_ = -1;
    std::FILE* file_ = nullptr;
};

} // namespace quillaby::test
