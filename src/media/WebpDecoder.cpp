// Still WebP through libwebp, scaled while decoding: its rescaler averages the
// decoded rows as they come, so neither a full-size picture nor a second
// resampling pass is ever held. Animated files are left to Qt's plugin
// (first frame).
#include "media/Decoders.hpp"
#include "media/PictureTransform.hpp"

#include <algorithm>
#include <webp/decode.h>

namespace quillaby::detail {

namespace {

// Frees what libwebp allocated besides the caller's output buffer.
class DecodeConfig {
public:
    DecodeConfig() : ready_(WebPInitDecoderConfig(&config_) != 0) {}
    ~DecodeConfig() { WebPFreeDecBuffer(&config_.output); }
    DecodeConfig(const DecodeConfig&) = delete;
    DecodeConfig& operator=(const DecodeConfig&) = delete;
    bool ready() const { return ready_; }
    WebPDecoderConfig* operator->() { return &config_; }
    WebPDecoderConfig* get() { return &config_; }

private:
    WebPDecoderConfig config_{};
    bool ready_;
};

// Straight colour from premultiplied: libwebp averages premultiplied samples,
// so transparent pixels lend no colour to their neighbours.
void unpremultiply(std::vector<std::uint8_t>& rgba) {
    for (std::size_t i = 0; i + 3 < rgba.size(); i += 4) {
        const unsigned a = rgba[i + 3];
        if (a == 255) {
            continue;
        }
        for (std::size_t c = 0; c < 3; ++c) {
            rgba[i + c] =
                a == 0
                    ? 0
                    : static_cast<std::uint8_t>(std::min(255U, (rgba[i + c] * 255U + a / 2) / a));
        }
    }
}

} // namespace

std::optional<Picture> decodeWebp(std::span<const std::uint8_t> bytes, int orientation,
                                  int maxSide) {
    DecodeConfig config;
    if (!config.ready() || bytes.empty() || maxSide <= 0 ||
        WebPGetFeatures(bytes.data(), bytes.size(), &config->input) != VP8_STATUS_OK) {
        return std::nullopt;
    }
    const WebPBitstreamFeatures& features = config->input;
    if (features.has_animation != 0 || features.width <= 0 || features.height <= 0 ||
        static_cast<std::int64_t>(features.width) * features.height > kMaxFullPixels) {
        return std::nullopt;
    }
    const auto to = PictureTransform::fitting(features.width, features.height, maxSide);
    if (to.width < features.width || to.height < features.height) {
        config->options.use_scaling = 1;
        config->options.scaled_width = to.width;
        config->options.scaled_height = to.height;
    }
    Picture p{to.width, to.height, Picture::Format::Rgba8,
              std::vector<std::uint8_t>(static_cast<std::size_t>(to.width) *
                                        static_cast<std::size_t>(to.height) * 4)};
    const bool alpha = features.has_alpha != 0;
    WebPDecBuffer& out = config->output;
    out.colorspace = alpha ? MODE_rgbA : MODE_RGBA;
    out.is_external_memory = 1;
    out.u.RGBA.rgba = p.pixels.data();
    out.u.RGBA.stride = to.width * 4;
    out.u.RGBA.size = p.pixels.size();
    if (WebPDecode(bytes.data(), bytes.size(), config.get()) != VP8_STATUS_OK) {
        return std::nullopt;
    }
    if (alpha) {
        unpremultiply(p.pixels);
    }
    return PictureTransform::orient(std::move(p), orientation);
}

} // namespace quillaby::detail
