#include "media/ImageDecoder.hpp"

#include "media/Decoders.hpp"
#include "media/FileBytes.hpp"
#include "media/ImageHeader.hpp"

namespace quillaby {

std::optional<Picture> decodeImage(const std::filesystem::path& path, int maxSide,
                                   DecodeOptions options) {
    if (maxSide <= 0) {
        return std::nullopt;
    }
    const auto bytes = readFileBytes(path, kMaxFileBytes, true);
    if (!bytes || bytes->empty()) {
        return std::nullopt;
    }
    const ImageFormat format = sniffImageFormat(*bytes, path);
    switch (format) {
    case ImageFormat::jpeg:
        return detail::decodeJpeg(*bytes, maxSide);
    case ImageFormat::heif:
        return detail::decodeHeif(*bytes, maxSide, options.allowEmbeddedPreview);
    case ImageFormat::raw:
        return detail::decodeRaw(*bytes, maxSide, options.allowEmbeddedPreview);
    case ImageFormat::png:
    case ImageFormat::gif:
    case ImageFormat::webp:
    case ImageFormat::bmp:
    case ImageFormat::tiff: {
        const auto header = parseImageHeader(*bytes, path);
        if (!header || !looksComplete(*bytes, format)) {
            return std::nullopt;
        }
        return detail::decodeWithQt(*bytes, format, header->orientation, maxSide);
    }
    case ImageFormat::unknown:
        break;
    }
    return std::nullopt;
}

} // namespace quillaby
