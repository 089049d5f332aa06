// HEIF, HEIC and AVIF through libheif. libheif applies the file's rotation
// and mirroring properties itself; the EXIF orientation inside a HEIF file
// only repeats them and must not be applied again.
#include "media/Decoders.hpp"
#include "media/PictureTransform.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <libheif/heif.h>
#include <memory>
#include <mutex>
#include <vector>

namespace quillaby::detail {

namespace {

// Longest side libheif may allocate; larger files are refused before decoding.
constexpr int kMaxHeifSide = 32768;
// How far a thumbnail's aspect ratio may stray from the image's (rounding of
// small sides) before it is not the same picture any more.
constexpr double kMaxAspectDifference = 0.03;

struct ContextDeleter {
    void operator()(heif_context* c) const { heif_context_free(c); }
};
struct HandleDeleter {
    void operator()(heif_image_handle* h) const { heif_image_handle_release(h); }
};
struct ImageDeleter {
    void operator()(heif_image* i) const { heif_image_release(i); }
};
struct OptionsDeleter {
    void operator()(heif_decoding_options* o) const { heif_decoding_options_free(o); }
};
using Context = std::unique_ptr<heif_context, ContextDeleter>;
using Handle = std::unique_ptr<heif_image_handle, HandleDeleter>;

Context newContext() {
    // libheif's one-time set-up (decoder plugins) is not meant to race.
    static std::once_flag initialised;
    std::call_once(initialised, [] { heif_init(nullptr); });
    Context ctx(heif_context_alloc());
    if (ctx) {
        heif_context_set_maximum_image_size_limit(ctx.get(), kMaxHeifSide);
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
    if (heif_context_get_primary_image_handle(ctx, &h).code != heif_error_Ok) {
        return nullptr;
    }
    return Handle(h);
}

// The smallest thumbnail large enough for maxSide, of the image's shape.
Handle usableThumbnail(heif_image_handle* image, int maxSide) {
    const int count = heif_image_handle_get_number_of_thumbnails(image);
    if (count <= 0) {
        return nullptr;
    }
    std::vector<heif_item_id> ids(static_cast<std::size_t>(count));
    heif_image_handle_get_list_of_thumbnail_IDs(image, ids.data(), count);
    const int iw = heif_image_handle_get_width(image), ih = heif_image_handle_get_height(image);
    Handle best;
    int bestSide = 0;
    for (const heif_item_id id : ids) {
        heif_image_handle* t = nullptr;
        if (heif_image_handle_get_thumbnail(image, id, &t).code != heif_error_Ok) {
            continue;
        }
        Handle thumb(t);
        const int tw = heif_image_handle_get_width(t), th = heif_image_handle_get_height(t);
        const int side = std::max(tw, th);
        if (previewLargeEnough(side, maxSide) && sameAspect(tw, th, iw, ih) &&
            (!best || side < bestSide)) {
            best = std::move(thumb);
            bestSide = side;
        }
    }
    return best;
}

std::optional<Picture> decodeHandle(heif_image_handle* handle, int maxSide) {
    const std::int64_t pixels = static_cast<std::int64_t>(heif_image_handle_get_width(handle)) *
                                heif_image_handle_get_height(handle);
    if (pixels <= 0 || pixels > kMaxFullPixels) {
        return std::nullopt;
    }
    std::unique_ptr<heif_decoding_options, OptionsDeleter> options(heif_decoding_options_alloc());
    options->ignore_transformations = 0;
    options->convert_hdr_to_8bit = 1;
    heif_image* raw = nullptr;
    if (heif_decode_image(handle, &raw, heif_colorspace_RGB, heif_chroma_interleaved_RGBA,
                          options.get())
            .code != heif_error_Ok) {
        return std::nullopt;
    }
    std::unique_ptr<heif_image, ImageDeleter> image(raw);
    const int w = heif_image_get_width(raw, heif_channel_interleaved);
    const int h = heif_image_get_height(raw, heif_channel_interleaved);
    int stride = 0;
    const std::uint8_t* plane =
        heif_image_get_plane_readonly(raw, heif_channel_interleaved, &stride);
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
    image.reset();
    return PictureTransform::fitInside(std::move(p), maxSide);
}

} // namespace

std::optional<Picture> decodeHeif(std::span<const std::uint8_t> bytes, int maxSide,
                                  bool allowPreview) {
    Context ctx = newContext();
    if (!ctx ||
        heif_context_read_from_memory_without_copy(ctx.get(), bytes.data(), bytes.size(), nullptr)
                .code != heif_error_Ok) {
        return std::nullopt;
    }
    Handle image = primary(ctx.get());
    if (!image) {
        return std::nullopt;
    }
    if (allowPreview) {
        if (Handle thumb = usableThumbnail(image.get(), maxSide)) {
            // Check the decoded picture too: some thumbnails are padded to a square.
            auto p = decodeHandle(thumb.get(), maxSide);
            if (p && sameAspect(p->width, p->height, heif_image_handle_get_width(image.get()),
                                heif_image_handle_get_height(image.get()))) {
                return p;
            }
        }
    }
    return decodeHandle(image.get(), maxSide);
}

std::optional<ImageHeader> heifHeader(const std::filesystem::path& path) {
    Context ctx = newContext();
    if (!ctx ||
        heif_context_read_from_file(ctx.get(), path.c_str(), nullptr).code != heif_error_Ok) {
        return std::nullopt;
    }
    Handle image = primary(ctx.get());
    if (!image) {
        return std::nullopt;
    }
    // The stored size, before rotation: what the file's 'ispe' property says.
    const int w = heif_image_handle_get_ispe_width(image.get());
    const int h = heif_image_handle_get_ispe_height(image.get());
    if (w <= 0 || h <= 0) {
        return std::nullopt;
    }
    return ImageHeader{ImageFormat::heif, w, h};
}

} // namespace quillaby::detail
