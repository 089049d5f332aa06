// Camera RAW files through LibRaw (thread-safe build): the embedded JPEG
// preview when allowed and large enough, otherwise a half-size demosaic,
// which is plenty for the sizes we show and measure.
#include "media/Decoders.hpp"
#include "media/PictureTransform.hpp"

#include <algorithm>
#include <libraw/libraw.h>
#include <memory>

namespace quillaby::detail {

namespace {

// Sensor pixels we are willing to demosaic; LibRaw holds the raw data and a
// four-channel working image, about 4 bytes a sensor pixel at half size.
constexpr std::int64_t kMaxRawPixels = 64'000'000;
constexpr unsigned kMaxRawMemoryMB = 1024;

void ignoreDataError(void*, const char*, const int) {}
void ignoreMemoryError(void*, const char*, const char*) {}

std::unique_ptr<LibRaw> newProcessor() {
    auto raw = std::make_unique<LibRaw>(LIBRAW_OPTIONS_NONE);
    raw->set_dataerror_handler(ignoreDataError, nullptr);
    raw->set_memerror_handler(ignoreMemoryError, nullptr);
    raw->imgdata.params.max_raw_memory_mb = kMaxRawMemoryMB;
    return raw;
}

// LibRaw's flip code as an EXIF orientation.
int orientationOf(int flip) {
    switch (flip) {
    case 3:
        return 3;
    case 5:
        return 8;
    case 6:
        return 6;
    default:
        return 1;
    }
}

bool tooLarge(const LibRaw& raw) {
    const auto& s = raw.imgdata.sizes;
    const std::int64_t pixels = static_cast<std::int64_t>(std::max(s.raw_width, s.width)) *
                                std::max(s.raw_height, s.height);
    return pixels <= 0 || pixels > kMaxRawPixels;
}

std::optional<Picture> preview(LibRaw& raw, int maxSide) {
    if (raw.unpack_thumb() != LIBRAW_SUCCESS ||
        raw.imgdata.thumbnail.tformat != LIBRAW_THUMBNAIL_JPEG || !raw.imgdata.thumbnail.thumb) {
        return std::nullopt;
    }
    const std::span<const std::uint8_t> jpeg(
        reinterpret_cast<const std::uint8_t*>(raw.imgdata.thumbnail.thumb),
        raw.imgdata.thumbnail.tlength);
    const auto header = parseImageHeader(jpeg);
    if (!header || !previewLargeEnough(std::max(header->width, header->height), maxSide)) {
        return std::nullopt;
    }
    auto p = decodeJpeg(jpeg, maxSide, false);
    if (!p) {
        return std::nullopt;
    }
    return PictureTransform::orient(std::move(*p), orientationOf(raw.imgdata.sizes.flip));
}

} // namespace

std::optional<Picture> decodeRaw(std::span<const std::uint8_t> bytes, int maxSide,
                                 bool allowPreview) {
    // LibRaw reads the buffer only; the cast is its API's.
    const auto open = [&] {
        auto raw = newProcessor();
        if (raw->open_buffer(const_cast<std::uint8_t*>(bytes.data()), bytes.size()) !=
            LIBRAW_SUCCESS) {
            raw.reset();
        }
        return raw;
    };
    auto raw = open();
    if (!raw) {
        return std::nullopt;
    }
    if (allowPreview) {
        if (auto p = preview(*raw, maxSide)) {
            return p;
        }
        raw = open(); // a failed preview leaves LibRaw unable to unpack the sensor data
        if (!raw) {
            return std::nullopt;
        }
    }
    if (tooLarge(*raw)) {
        return std::nullopt;
    }
    const auto& s = raw->imgdata.sizes;
    raw->imgdata.params.half_size = std::max(s.width, s.height) / 2 >= maxSide ? 1 : 0;
    raw->imgdata.params.use_camera_wb = 1;
    raw->imgdata.params.output_bps = 8;
    if (raw->unpack() != LIBRAW_SUCCESS || raw->dcraw_process() != LIBRAW_SUCCESS) {
        return std::nullopt;
    }
    int error = 0;
    libraw_processed_image_t* image = raw->dcraw_make_mem_image(&error);
    if (!image) {
        return std::nullopt;
    }
    std::unique_ptr<libraw_processed_image_t, void (*)(libraw_processed_image_t*)> owned(
        image, LibRaw::dcraw_clear_mem);
    if (image->type != LIBRAW_IMAGE_BITMAP || image->bits != 8 ||
        (image->colors != 3 && image->colors != 1) || image->width == 0 || image->height == 0) {
        return std::nullopt;
    }
    const std::size_t n = static_cast<std::size_t>(image->width) * image->height;
    Picture p{image->width, image->height, Picture::Format::Rgba8,
              std::vector<std::uint8_t>(n * 4)};
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t c = 0; c < 3; ++c) {
            p.pixels[i * 4 + c] = image->data[i * image->colors + (image->colors == 3 ? c : 0)];
        }
        p.pixels[i * 4 + 3] = 255;
    }
    owned.reset();
    raw.reset();
    return PictureTransform::fitInside(std::move(p), maxSide);
}

std::optional<ImageHeader> rawHeader(const std::filesystem::path& path) {
    auto raw = newProcessor();
    if (raw->open_file(path.c_str()) != LIBRAW_SUCCESS) {
        return std::nullopt;
    }
    const auto& s = raw->imgdata.sizes;
    if (s.width == 0 || s.height == 0) {
        return std::nullopt;
    }
    return ImageHeader{ImageFormat::raw, s.width, s.height, orientationOf(s.flip)};
}

} // namespace quillaby::detail
