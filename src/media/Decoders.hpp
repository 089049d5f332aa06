// The format decoders behind decodeImage, private to the media layer. Each
// takes the file's bytes and returns the picture fitted inside
// maxSide x maxSide with its orientation applied, or none. None of them
// prints anything, whatever the input.
#pragma once

#include "core/image/Picture.hpp"
#include "media/ImageHeader.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>

namespace quillaby::detail {

// Decoders refuse pictures with more pixels than this when they must hold
// the whole picture in memory (RGBA: 4 bytes a pixel).
inline constexpr std::int64_t kMaxFullPixels = 100'000'000;
// JPEG decodes at up to 1/8 scale in the DCT domain, so its ceiling is on
// the scaled output; the source may be larger.
inline constexpr std::int64_t kMaxJpegPixels = 400'000'000;

// An embedded preview is taken (when allowed) if its longer side reaches the
// asked size, give or take this fraction: phones embed 320 px thumbnails in
// HEIC files and the scanner asks for 360.
inline constexpr double kPreviewSlack = 0.88;
inline bool previewLargeEnough(int longerSide, int maxSide) {
    return longerSide >= maxSide * kPreviewSlack;
}

// applyOrientation: false when the caller knows the orientation from
// elsewhere (a RAW file's embedded preview).
std::optional<Picture> decodeJpeg(std::span<const std::uint8_t> bytes, int maxSide,
                                  bool applyOrientation = true);
std::optional<Picture> decodeHeif(std::span<const std::uint8_t> bytes, int maxSide,
                                  bool allowPreview);
std::optional<Picture> decodeRaw(std::span<const std::uint8_t> bytes, int maxSide,
                                 bool allowPreview);
// Still WebP only; none for an animated file, which Qt's plugin reads.
std::optional<Picture> decodeWebp(std::span<const std::uint8_t> bytes, int orientation,
                                  int maxSide);
// Non-interlaced PNG whose every chunk is whole; none otherwise.
std::optional<Picture> decodePng(std::span<const std::uint8_t> bytes, int orientation, int maxSide);
std::optional<Picture> decodeWithQt(std::span<const std::uint8_t> bytes, ImageFormat format,
                                    int orientation, int maxSide);

std::optional<ImageHeader> heifHeader(const std::filesystem::path& path);
std::optional<ImageHeader> rawHeader(const std::filesystem::path& path);

} // namespace quillaby::detail
