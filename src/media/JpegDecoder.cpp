// JPEG through TurboJPEG, scaled in the DCT domain: the decoder produces the
// smallest of its scales (1/8 ... 1) that still covers the asked size, and
// the rest is area-averaged.
#include "media/Decoders.hpp"
#include "media/PictureTransform.hpp"

#include <cstring>
#include <memory>
#include <turbojpeg.h>

namespace quillaby::detail {

namespace {

struct HandleDeleter {
    void operator()(void* h) const { tjDestroy(h); }
};

// Adobe CMYK JPEGs store inverted ink values; the usual approximation.
void cmykToRgba(const std::vector<std::uint8_t>& cmyk, std::vector<std::uint8_t>& rgba) {
    for (std::size_t i = 0; i * 4 < cmyk.size(); ++i) {
        const unsigned k = cmyk[i * 4 + 3];
        for (std::size_t c = 0; c < 3; ++c) {
            rgba[i * 4 + c] = static_cast<std::uint8_t>(cmyk[i * 4 + c] * k / 255);
        }
        rgba[i * 4 + 3] = 255;
    }
}

} // namespace

std::optional<Picture> decodeJpeg(std::span<const std::uint8_t> bytes, int maxSide,
                                  bool applyOrientation) {
    const auto header = parseImageHeader(bytes);
    if (!header || header->format != ImageFormat::jpeg || maxSide <= 0) {
        return std::nullopt;
    }
    std::unique_ptr<void, HandleDeleter> tj(tjInitDecompress());
    if (!tj) {
        return std::nullopt;
    }
    int width = 0, height = 0, subsampling = 0, colourspace = 0;
    if (tjDecompressHeader3(tj.get(), bytes.data(), static_cast<unsigned long>(bytes.size()),
                            &width, &height, &subsampling, &colourspace) != 0 ||
        width <= 0 || height <= 0) {
        return std::nullopt;
    }
    const std::int64_t sourcePixels = static_cast<std::int64_t>(width) * height;
    // A progressive file keeps every coefficient of the image until the end.
    if (sourcePixels > kMaxJpegPixels || (header->progressive && sourcePixels > kMaxFullPixels)) {
        return std::nullopt;
    }

    const PictureTransform::Size want = PictureTransform::fitting(width, height, maxSide);
    int factorCount = 0;
    const tjscalingfactor* factors = tjGetScalingFactors(&factorCount);
    tjscalingfactor best{1, 1};
    int bestW = width, bestH = height;
    for (int i = 0; factors && i < factorCount; ++i) {
        const tjscalingfactor f = factors[i];
        if (f.num > f.denom) {
            continue;
        }
        const int sw = TJSCALED(width, f), sh = TJSCALED(height, f);
        if (sw >= want.width && sh >= want.height &&
            static_cast<std::int64_t>(sw) * sh < static_cast<std::int64_t>(bestW) * bestH) {
            best = f;
            bestW = sw;
            bestH = sh;
        }
    }
    if (static_cast<std::int64_t>(bestW) * bestH > kMaxFullPixels) {
        return std::nullopt;
    }

    Picture p{bestW, bestH, Picture::Format::Rgba8, {}};
    int pixelFormat = TJPF_RGBA;
    if (colourspace == TJCS_GRAY) {
        p.format = Picture::Format::Grey8;
        pixelFormat = TJPF_GRAY;
    } else if (colourspace == TJCS_CMYK || colourspace == TJCS_YCCK) {
        pixelFormat = TJPF_CMYK;
    }
    std::vector<std::uint8_t> out(static_cast<std::size_t>(bestW) *
                                  static_cast<std::size_t>(bestH) *
                                  static_cast<std::size_t>(tjPixelSize[pixelFormat]));
    if (tjDecompress2(tj.get(), bytes.data(), static_cast<unsigned long>(bytes.size()), out.data(),
                      bestW, 0, bestH, pixelFormat, 0) != 0) {
        // Warnings about stray bytes still give a whole picture; a file that
        // ends early does not.
        if (tjGetErrorCode(tj.get()) != TJERR_WARNING ||
            std::strstr(tjGetErrorStr2(tj.get()), "Premature end") != nullptr) {
            return std::nullopt;
        }
    }
    if (pixelFormat == TJPF_CMYK) {
        p.pixels.resize(out.size());
        cmykToRgba(out, p.pixels);
    } else {
        p.pixels = std::move(out);
    }
    p = PictureTransform::fitInside(std::move(p), maxSide);
    return applyOrientation ? PictureTransform::orient(std::move(p), header->orientation) : p;
}

} // namespace quillaby::detail
