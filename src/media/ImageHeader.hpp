// ImageHeader: what a picture file says about itself before any decoding:
// its format (recognised by content), stored pixel size and EXIF orientation.
// Pure parsing over bytes; every read is bounds-checked, so any input is safe.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>

namespace quillaby {

enum class ImageFormat { unknown, jpeg, png, gif, webp, bmp, tiff, heif, raw };

struct ImageHeader {
    ImageFormat format = ImageFormat::unknown;
    int width = 0; // as stored, orientation not applied
    int height = 0;
    int orientation = 1;      // EXIF orientation 1...8; 1 when absent or unknown
    bool progressive = false; // JPEG only: needs a whole-image coefficient buffer

    bool operator==(const ImageHeader&) const = default;
};

// The format from the first bytes (64 are enough). TIFF-based camera RAW
// files (DNG, CR2, NEF, ARW...) are told apart from plain TIFF by their
// markers; ISO media files by their brands (HEIF and AVIF versus CR3).
ImageFormat sniffImageFormat(std::span<const std::uint8_t> head,
                             const std::filesystem::path& name = {});

// The header of a JPEG, PNG, GIF, WebP, BMP or TIFF file held in memory. None
// for other formats, or when the bytes end before the size is known.
std::optional<ImageHeader> parseImageHeader(std::span<const std::uint8_t> bytes,
                                            const std::filesystem::path& name = {});

// Whether a PNG, GIF or BMP file is structurally whole: every PNG chunk
// present with a correct CRC up to IEND, the first GIF frame's blocks all
// there, the BMP pixel rows inside the file. Qt's readers return half
// pictures from such files and libpng prints its errors; we check first.
// Other formats are the decoders' business and give true.
bool looksComplete(std::span<const std::uint8_t> bytes, ImageFormat format);

// The orientation tag of a TIFF-structured EXIF block (starting at the byte
// order mark); 1 when absent or malformed.
int exifOrientation(std::span<const std::uint8_t> tiff);

// The header of a file on disk, any supported format, reading as little of
// it as the format allows. None when the file cannot be read or recognised.
std::optional<ImageHeader> readImageHeader(const std::filesystem::path& path);

} // namespace quillaby
