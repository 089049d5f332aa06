// Camera RAW files through LibRaw (thread-safe build): the embedded JPEG
// preview when allowed and large enough, otherwise a half-size demosaic,
// which is plenty for the sizes we show and measure. LibRaw (with OpenMP,
// LittleCMS and libjpeg behind it) is opened at the first RAW file, through
// its C interface, so that programs that never meet one do not load it.
#include "media/Decoders.hpp"
#include "media/PictureTransform.hpp"
#include "media/SharedLibrary.hpp"

#include <algorithm>
#include <libraw/libraw.h>
#include <memory>

namespace quillaby::detail {

namespace {

struct Libraw {
    decltype(&::libraw_init) init = nullptr;
    decltype(&::libraw_close) close = nullptr;
    decltype(&::libraw_set_dataerror_handler) setDataErrorHandler = nullptr;
    decltype(&::libraw_set_memerror_handler) setMemoryErrorHandler = nullptr;
    decltype(&::libraw_open_buffer) openBuffer = nullptr;
    decltype(&::libraw_open_file) openFile = nullptr;
    decltype(&::libraw_unpack_thumb) unpackThumb = nullptr;
    decltype(&::libraw_unpack) unpack = nullptr;
    decltype(&::libraw_dcraw_process) process = nullptr;
    decltype(&::libraw_dcraw_make_mem_image) makeImage = nullptr;
    decltype(&::libraw_dcraw_clear_mem) clearImage = nullptr;
    bool ready = false;
};

Libraw loadLibraw() {
    using SharedLibrary::symbol;
    Libraw f;
    void* library = SharedLibrary::open("raw_r", LIBRAW_SHLIB_CURRENT);
    bool found = symbol(library, "libraw_init", f.init);
    found = symbol(library, "libraw_close", f.close) && found;
    found = symbol(library, "libraw_set_dataerror_handler", f.setDataErrorHandler) && found;
    found = symbol(library, "libraw_set_memerror_handler", f.setMemoryErrorHandler) && found;
    found = symbol(library, "libraw_open_buffer", f.openBuffer) && found;
    found = symbol(library, "libraw_open_file", f.openFile) && found;
    found = symbol(library, "libraw_unpack_thumb", f.unpackThumb) && found;
    found = symbol(library, "libraw_unpack", f.unpack) && found;
    found = symbol(library, "libraw_dcraw_process", f.process) && found;
    found = symbol(library, "libraw_dcraw_make_mem_image", f.makeImage) && found;
    found = symbol(library, "libraw_dcraw_clear_mem", f.clearImage) && found;
    f.ready = found;
    return f;
}

// The loaded functions; ready is false when LibRaw is missing (no RAW file
// is then readable, as with a damaged one). Kept for the process.
const Libraw& lr() {
    static const Libraw loaded = loadLibraw();
    return loaded;
}

struct ProcessorClose {
    void operator()(libraw_data_t* raw) const { lr().close(raw); }
};
using Processor = std::unique_ptr<libraw_data_t, ProcessorClose>;

// Sensor pixels we are willing to demosaic; LibRaw holds the raw data and a
// four-channel working image, about 4 bytes a sensor pixel at half size.
constexpr std::int64_t kMaxRawPixels = 64'000'000;
constexpr unsigned kMaxRawMemoryMB = 1024;

void ignoreDataError(void*, const char*, const int) {}
void ignoreMemoryError(void*, const char*, const char*) {}

// None when LibRaw is missing or out of memory.
Processor newProcessor() {
    if (!lr().ready) {
        return nullptr;
    }
    Processor raw(lr().init(LIBRAW_OPTIONS_NONE));
    if (raw) {
        lr().setDataErrorHandler(raw.get(), ignoreDataError, nullptr);
        lr().setMemoryErrorHandler(raw.get(), ignoreMemoryError, nullptr);
        raw->params.max_raw_memory_mb = kMaxRawMemoryMB;
    }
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

bool tooLarge(const libraw_data_t& raw) {
    const auto& s = raw.sizes;
    const std::int64_t pixels = static_cast<std::int64_t>(std::max(s.raw_width, s.width)) *
                                std::max(s.raw_height, s.height);
    return pixels <= 0 || pixels > kMaxRawPixels;
}

std::optional<Picture> preview(libraw_data_t& raw, int maxSide) {
    if (lr().unpackThumb(&raw) != LIBRAW_SUCCESS ||
        raw.thumbnail.tformat != LIBRAW_THUMBNAIL_JPEG || !raw.thumbnail.thumb) {
        return std::nullopt;
    }
    const std::span<const std::uint8_t> jpeg(
        reinterpret_cast<const std::uint8_t*>(raw.thumbnail.thumb), raw.thumbnail.tlength);
    const auto header = parseImageHeader(jpeg);
    if (!header || !previewLargeEnough(std::max(header->width, header->height), maxSide)) {
        return std::nullopt;
    }
    auto p = decodeJpeg(jpeg, maxSide, false);
    if (!p) {
        return std::nullopt;
    }
    return PictureTransform::orient(std::move(*p), orientationOf(raw.sizes.flip));
}

} // namespace

std::optional<Picture> decodeRaw(std::span<const std::uint8_t> bytes, int maxSide,
                                 bool allowPreview) {
    // LibRaw reads the buffer only; the cast is its API's.
    const auto open = [&] {
        auto raw = newProcessor();
        if (raw && lr().openBuffer(raw.get(), const_cast<std::uint8_t*>(bytes.data()),
                                   bytes.size()) != LIBRAW_SUCCESS) {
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
    const auto& s = raw->sizes;
    raw->params.half_size = std::max(s.width, s.height) / 2 >= maxSide ? 1 : 0;
    raw->params.use_camera_wb = 1;
    raw->params.output_bps = 8;
    if (lr().unpack(raw.get()) != LIBRAW_SUCCESS || lr().process(raw.get()) != LIBRAW_SUCCESS) {
        return std::nullopt;
    }
    int error = 0;
    libraw_processed_image_t* image = lr().makeImage(raw.get(), &error);
    if (!image) {
        return std::nullopt;
    }
    std::unique_ptr<libraw_processed_image_t, void (*)(libraw_processed_image_t*)> owned(
        image, lr().clearImage);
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
    if (!raw || lr().openFile(raw.get(), path.c_str()) != LIBRAW_SUCCESS) {
        return std::nullopt;
    }
    const auto& s = raw->sizes;
    if (s.width == 0 || s.height == 0) {
        return std::nullopt;
    }
    return ImageHeader{ImageFormat::raw, s.width, s.height, orientationOf(s.flip)};
}

} // namespace quillaby::detail
