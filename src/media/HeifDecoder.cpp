// HEIF, HEIC and AVIF through libheif. libheif applies the file's rotation
// and mirroring properties itself; the EXIF orientation inside a HEIF file
// only repeats them and must not be applied again.
#include "media/Decoders.hpp"
#include "media/PictureTransform.hpp"
#include "media/SharedLibrary.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <libheif/heif.h>
#include <libheif/heif_version.h>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace quillaby::detail {

namespace {

// libheif is opened at the first HEIF picture, not when the program starts:
// it and its codecs (x265, libde265, dav1d, aom) cost every start ten
// milliseconds, and most runs of the companion never meet a HEIF file.
// The functions looked up in it, each listed once here.
#define QUILLABY_LIBHEIF_FUNCTIONS(X)                                                              \
    X(heif_context_alloc)                                                                          \
    X(heif_context_free)                                                                           \
    X(heif_context_get_primary_image_handle)                                                       \
    X(heif_context_read_from_file)                                                                 \
    X(heif_context_read_from_memory_without_copy)                                                  \
    X(heif_context_set_maximum_image_size_limit)                                                   \
    X(heif_decode_image)                                                                           \
    X(heif_decoding_options_alloc)                                                                 \
    X(heif_decoding_options_free)                                                                  \
    X(heif_image_get_height)                                                                       \
    X(heif_image_get_plane_readonly)                                                               \
    X(heif_image_get_width)                                                                        \
    X(heif_image_handle_get_height)                                                                \
    X(heif_image_handle_get_ispe_height)                                                           \
    X(heif_image_handle_get_ispe_width)                                                            \
    X(heif_image_handle_get_list_of_thumbnail_IDs)                                                 \
    X(heif_image_handle_get_number_of_thumbnails)                                                  \
    X(heif_image_handle_get_thumbnail)                                                             \
    X(heif_image_handle_get_width)                                                                 \
    X(heif_image_handle_release)                                                                   \
    X(heif_image_release)                                                                          \
    X(heif_init)

struct Libheif {
#define QUILLABY_LIBHEIF_POINTER(name) decltype(&::name) name = nullptr;
    QUILLABY_LIBHEIF_FUNCTIONS(QUILLABY_LIBHEIF_POINTER)
#undef QUILLABY_LIBHEIF_POINTER
    void* library = nullptr;
    bool ready = false;
};

Libheif loadLibheif() {
    Libheif f;
    f.library = SharedLibrary::open("heif", LIBHEIF_NUMERIC_VERSION >> 24);
    bool found = true;
#define QUILLABY_LIBHEIF_LOOKUP(name)                                                              \
    found = SharedLibrary::symbol(f.library, #name, f.name) && found;
    QUILLABY_LIBHEIF_FUNCTIONS(QUILLABY_LIBHEIF_LOOKUP)
#undef QUILLABY_LIBHEIF_LOOKUP
    f.ready = found;
    return f;
}

#undef QUILLABY_LIBHEIF_FUNCTIONS

// The loaded functions; ready is false when libheif is missing (no HEIF
// picture is then readable, as with a damaged one). Kept for the process.
const Libheif& hf() {
    static const Libheif loaded = loadLibheif();
    return loaded;
}

// Longest side libheif may allocate; larger files are refused before decoding.
constexpr int kMaxHeifSide = 32768;
// How far a thumbnail's aspect ratio may stray from the image's (rounding of
// small sides) before it is not the same picture any more.
constexpr double kMaxAspectDifference = 0.03;

struct ContextDeleter {
    void operator()(heif_context* c) const { hf().heif_context_free(c); }
};
struct HandleDeleter {
    void operator()(heif_image_handle* h) const { hf().heif_image_handle_release(h); }
};
struct ImageDeleter {
    void operator()(heif_image* i) const { hf().heif_image_release(i); }
};
struct OptionsDeleter {
    void operator()(heif_decoding_options* o) const { hf().heif_decoding_options_free(o); }
};
using Context = std::unique_ptr<heif_context, ContextDeleter>;
using Handle = std::unique_ptr<heif_image_handle, HandleDeleter>;

Context newContext() {
    if (!hf().ready) {
        return nullptr;
    }
    // libheif's one-time set-up (decoder plugins) is not meant to race.
    static std::once_flag initialised;
    std::call_once(initialised, [] { hf().heif_init(nullptr); });
    Context ctx(hf().heif_context_alloc());
    if (ctx) {
        hf().heif_context_set_maximum_image_size_limit(ctx.get(), kMaxHeifSide);
    }
    return ctx;
}

bool sameAspect(int w1, int h1, int w2, int h2) {
    if (w1 <= 0 || h1 <= 0 || w2 <= 0 || h2 <= 0) {
        return false;
    }
    const double a = static_cast<double>(w1) / h1, b = static_cast<double>(w2) / h2;
    return std::abs(a / b - 1) <= kMaxAspectDifference;
}

Handle primary(heif_context* ctx) {
    heif_image_handle* h = nullptr;
    if (hf().heif_context_get_primary_image_handle(ctx, &h).code != heif_error_Ok) {
        return nullptr;
    }
    return Handle(h);
}

// The smallest thumbnail large enough for maxSide, of the image's shape.
Handle usableThumbnail(heif_image_handle* image, int maxSide) {
    const int count = hf().heif_image_handle_get_number_of_thumbnails(image);
    if (count <= 0) {
        return nullptr;
    }
    std::vector<heif_item_id> ids(static_cast<std::size_t>(count));
    hf().heif_image_handle_get_list_of_thumbnail_IDs(image, ids.data(), count);
    const int iw = hf().heif_image_handle_get_width(image),
              ih = hf().heif_image_handle_get_height(image);
    Handle best;
    int bestSide = 0;
    for (const heif_item_id id : ids) {
        heif_image_handle* t = nullptr;
        if (hf().heif_image_handle_get_thumbnail(image, id, &t).code != heif_error_Ok) {
            continue;
        }
        Handle thumb(t);
        const int tw = hf().heif_image_handle_get_width(t),
                  th = hf().heif_image_handle_get_height(t);
        const int side = std::max(tw, th);
        if (previewLargeEnough(side, maxSide) && sameAspect(tw, th, iw, ih) &&
            (!best || side < bestSide)) {
            best = std::move(thumb);
            bestSide = side;
        }
    }
    return best;
}

// The whole decoded picture, the file's rotation and mirroring applied
// unless ignoreTransformations.
std::optional<Picture> decodeWhole(heif_image_handle* handle, bool ignoreTransformations) {
    const std::int64_t pixels =
        static_cast<std::int64_t>(hf().heif_image_handle_get_width(handle)) *
        hf().heif_image_handle_get_height(handle);
    if (pixels <= 0 || pixels > kMaxFullPixels) {
        return std::nullopt;
    }
    std::unique_ptr<heif_decoding_options, OptionsDeleter> options(
        hf().heif_decoding_options_alloc());
    options->ignore_transformations = ignoreTransformations ? 1 : 0;
    options->convert_hdr_to_8bit = 1;
    heif_image* raw = nullptr;
    if (hf().heif_decode_image(handle, &raw, heif_colorspace_RGB, heif_chroma_interleaved_RGBA,
                               options.get())
            .code != heif_error_Ok) {
        return std::nullopt;
    }
    std::unique_ptr<heif_image, ImageDeleter> image(raw);
    const int w = hf().heif_image_get_width(raw, heif_channel_interleaved);
    const int h = hf().heif_image_get_height(raw, heif_channel_interleaved);
    int stride = 0;
    const std::uint8_t* plane =
        hf().heif_image_get_plane_readonly(raw, heif_channel_interleaved, &stride);
    if (!plane || w <= 0 || h <= 0 || stride < w * 4) {
        return std::nullopt;
    }
    Picture p{
        w, h, Picture::Format::Rgba8,
        std::vector<std::uint8_t>(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4)};
    for (int y = 0; y < h; ++y) {
        std::memcpy(p.pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(w) * 4,
                    plane + static_cast<std::size_t>(y) * static_cast<std::size_t>(stride),
                    static_cast<std::size_t>(w) * 4);
    }
    return p;
}

std::optional<Picture> decodeHandle(heif_image_handle* handle, int maxSide) {
    auto p = decodeWhole(handle, false);
    if (!p) {
        return std::nullopt;
    }
    return PictureTransform::fitInside(std::move(*p), maxSide);
}

// The top-left width × height of a picture at least that large.
Picture cropped(const Picture& p, int width, int height) {
    Picture out{width, height, p.format,
                std::vector<std::uint8_t>(static_cast<std::size_t>(width) *
                                          static_cast<std::size_t>(height) * 4)};
    for (int y = 0; y < height; ++y) {
        std::memcpy(out.pixels.data() + static_cast<std::size_t>(y) * width * 4,
                    p.pixels.data() + static_cast<std::size_t>(y) * p.width * 4,
                    static_cast<std::size_t>(width) * 4);
    }
    return out;
}

// A thumbnail of the image's shape, or none. Cameras (Canon and Sony .HIF)
// code a thumbnail in whole blocks and declare its real size: 320 × 214 is
// stored as 320 × 320, the picture at the top left and padding below. Such a
// thumbnail is cut to its declared size rather than decoding the whole
// picture (tens of megapixels) instead; one that its file also turns or
// mirrors is not cut, as the padding then need not be below and right.
std::optional<Picture> thumbnailPicture(heif_image_handle* thumb, heif_image_handle* image,
                                        int maxSide) {
    const int iw = hf().heif_image_handle_get_width(image),
              ih = hf().heif_image_handle_get_height(image);
    auto p = decodeWhole(thumb, false);
    if (!p) {
        return std::nullopt;
    }
    const int tw = hf().heif_image_handle_get_width(thumb),
              th = hf().heif_image_handle_get_height(thumb);
    if (p->width == tw && p->height == th) {
        if (!sameAspect(tw, th, iw, ih)) {
            return std::nullopt;
        }
        return PictureTransform::fitInside(std::move(*p), maxSide);
    }
    // Padded: the declared (stored) size is the picture.
    const int dw = hf().heif_image_handle_get_ispe_width(thumb);
    const int dh = hf().heif_image_handle_get_ispe_height(thumb);
    if (dw != tw || dh != th || p->width < dw || p->height < dh || !sameAspect(dw, dh, iw, ih)) {
        return std::nullopt;
    }
    const auto untransformed = decodeWhole(thumb, true);
    if (!untransformed || untransformed->width != p->width || untransformed->height != p->height ||
        untransformed->pixels != p->pixels) {
        return std::nullopt; // turned or mirrored
    }
    return PictureTransform::fitInside(cropped(*p, dw, dh), maxSide);
}

} // namespace

std::optional<Picture> decodeHeif(std::span<const std::uint8_t> bytes, int maxSide,
                                  bool allowPreview) {
    Context ctx = newContext();
    if (!ctx || hf().heif_context_read_from_memory_without_copy(ctx.get(), bytes.data(),
                                                                bytes.size(), nullptr)
                        .code != heif_error_Ok) {
        return std::nullopt;
    }
    Handle image = primary(ctx.get());
    if (!image) {
        return std::nullopt;
    }
    if (allowPreview) {
        if (Handle thumb = usableThumbnail(image.get(), maxSide)) {
            if (auto p = thumbnailPicture(thumb.get(), image.get(), maxSide)) {
                return p;
            }
        }
    }
    return decodeHandle(image.get(), maxSide);
}

std::optional<ImageHeader> heifHeader(const std::filesystem::path& path) {
    Context ctx = newContext();
    if (!ctx ||
        hf().heif_context_read_from_file(ctx.get(), path.c_str(), nullptr).code != heif_error_Ok) {
        return std::nullopt;
    }
    Handle image = primary(ctx.get());
    if (!image) {
        return std::nullopt;
    }
    // The stored size, before rotation: what the file's 'ispe' property says.
    const int w = hf().heif_image_handle_get_ispe_width(image.get());
    const int h = hf().heif_image_handle_get_ispe_height(image.get());
    if (w <= 0 || h <= 0) {
        return std::nullopt;
    }
    return ImageHeader{ImageFormat::heif, w, h};
}

} // namespace quillaby::detail
