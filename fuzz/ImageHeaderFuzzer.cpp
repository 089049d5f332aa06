// Feeds arbitrary bytes to the image header reader: sniffing, header parsing,
// the structural completeness check and the EXIF orientation must never crash
// or read outside the bytes, and a header found is a sane one.
#include "media/ImageHeader.hpp"

#include <cstdint>
#include <cstdlib>
#include <span>

using namespace quillaby;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    const ImageFormat format = sniffImageFormat(bytes);
    if (const auto header = parseImageHeader(bytes)) {
        if (header->width <= 0 || header->height <= 0 || header->orientation < 1 ||
            header->orientation > 8) {
            std::abort();
        }
    }
    for (const ImageFormat f : {format, ImageFormat::png, ImageFormat::gif, ImageFormat::bmp}) {
        (void)looksComplete(bytes, f);
    }
    const int orientation = exifOrientation(bytes);
    if (orientation < 1 || orientation > 8) {
        std::abort();
    }
    return 0;
}
