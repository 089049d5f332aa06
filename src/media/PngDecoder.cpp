// PNG through libpng, a row at a time into a RowShrinker: the full-size
// picture is never held. Every chunk's checksum is checked through IEND, so
// a damaged or cut-off file is refused rather than painted half. Interlaced
// files are left to Qt's plugin (their rows arrive in seven passes).
#include "media/Decoders.hpp"
#include "media/PictureTransform.hpp"
#include "media/RowShrinker.hpp"

#include <csetjmp>
#include <cstring>
#include <optional>
#include <png.h>

namespace quillaby::detail {

namespace {

struct Source {
    std::span<const std::uint8_t> bytes;
    std::size_t at = 0;
};

void readBytes(png_structp png, png_bytep out, png_size_t length) {
    auto* source = static_cast<Source*>(png_get_io_ptr(png));
    if (length > source->bytes.size() - source->at) {
        png_error(png, "cut off");
    }
    std::memcpy(out, source->bytes.data() + source->at, length);
    source->at += length;
}

[[noreturn]] void fail(png_structp png, png_const_charp) {
    png_longjmp(png, 1);
}

void ignore(png_structp, png_const_charp) {}

// What decoding needs across the jump back from an error: made before it,
// so that no destructor is skipped.
struct Decode {
    Source source;
    int maxSide = 0;
    std::vector<std::uint8_t> row;
    std::optional<RowShrinker> shrinker;
};

// Plain C control flow only: png_longjmp returns here through setjmp.
bool run(png_structp png, png_infop info, Decode& d) {
    if (setjmp(png_jmpbuf(png))) {
        return false;
    }
    png_set_read_fn(png, &d.source, readBytes);
    png_set_crc_action(png, PNG_CRC_ERROR_QUIT, PNG_CRC_ERROR_QUIT);
    png_read_info(png, info);
    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    const int colourType = png_get_color_type(png, info);
    if (png_get_interlace_type(png, info) != PNG_INTERLACE_NONE || width == 0 || height == 0 ||
        static_cast<std::int64_t>(width) * height > kMaxFullPixels) {
        return false;
    }
    // Eight bits a channel, grey alone or RGBA: palettes and low bit depths
    // expanded, transparency made alpha, 16 bits rounded to 8.
    png_set_expand(png);
    png_set_scale_16(png);
    const bool grey = (colourType & PNG_COLOR_MASK_COLOR) == 0 &&
                      (colourType & PNG_COLOR_MASK_ALPHA) == 0 &&
                      png_get_valid(png, info, PNG_INFO_tRNS) == 0;
    if (!grey) {
        png_set_gray_to_rgb(png);
        png_set_add_alpha(png, 0xff, PNG_FILLER_AFTER);
    }
    png_read_update_info(png, info);
    const std::size_t channels = grey ? 1 : 4;
    if (png_get_rowbytes(png, info) != width * channels) {
        return false; // a layout the transforms above should not give
    }
    d.row.resize(width * channels);
    d.shrinker.emplace(static_cast<int>(width), static_cast<int>(height),
                       grey ? Picture::Format::Grey8 : Picture::Format::Rgba8, d.maxSide);
    for (png_uint_32 y = 0; y < height; ++y) {
        png_read_row(png, d.row.data(), nullptr);
        d.shrinker->push(d.row.data());
    }
    png_read_end(png, nullptr);
    return true;
}

} // namespace

std::optional<Picture> decodePng(std::span<const std::uint8_t> bytes, int orientation,
                                 int maxSide) {
    if (bytes.size() < 8 || png_sig_cmp(bytes.data(), 0, 8) != 0 || maxSide <= 0) {
        return std::nullopt;
    }
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, fail, ignore);
    if (!png) {
        return std::nullopt;
    }
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return std::nullopt;
    }
    Decode d;
    d.source.bytes = bytes;
    d.maxSide = maxSide;
    const bool ok = run(png, info, d);
    png_destroy_read_struct(&png, &info, nullptr);
    if (!ok) {
        return std::nullopt;
    }
    return PictureTransform::orient(d.shrinker->take(), orientation);
}

} // namespace quillaby::detail
