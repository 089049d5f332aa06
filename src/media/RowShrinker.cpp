#include "media/RowShrinker.hpp"

#include "core/image/ImageMath.hpp"
#include "media/PictureTransform.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace quillaby {

// Area-average taps from `from` samples down to `to` (to <= from).
std::vector<RowShrinker::Tap> RowShrinker::boxTaps(int from, int to, std::vector<float>& weights) {
    std::vector<Tap> taps(static_cast<std::size_t>(to));
    const double scale = static_cast<double>(from) / to;
    const auto covers = ImageMath::boxCovers(from, to);
    for (int o = 0; o < to; ++o) {
        const ImageMath::BoxCover& c = covers[static_cast<std::size_t>(o)];
        Tap& t = taps[static_cast<std::size_t>(o)];
        t.first = c.first;
        t.count = c.last - c.first + 1;
        t.weightAt = weights.size();
        for (int i = c.first; i <= c.last; ++i) {
            weights.push_back(static_cast<float>(c.coverage(i) / scale));
        }
    }
    return taps;
}

RowShrinker::RowShrinker(int width, int height, Picture::Format format, int maxSide)
    : width_(width), height_(height), channels_(format == Picture::Format::Rgba8 ? 4 : 1) {
    const auto to = PictureTransform::fitting(width, height, maxSide);
    out_ = Picture{to.width, to.height, format,
                   std::vector<std::uint8_t>(static_cast<std::size_t>(to.width) *
                                             static_cast<std::size_t>(to.height) * channels_)};
    copies_ = to.width == width && to.height == height;
    if (copies_ || to.width <= 0 || to.height <= 0) {
        return;
    }
    across_ = boxTaps(width, to.width, acrossWeights_);
    down_ = boxTaps(height, to.height, downWeights_);
    for (const Tap& t : down_) {
        ring_ = std::max(ring_, static_cast<std::size_t>(t.count));
    }
    const std::size_t rowFloats = static_cast<std::size_t>(to.width) * channels_;
    rows_.resize(ring_ * rowFloats);
    sums_.resize(rowFloats);
}

void RowShrinker::push(const std::uint8_t* row) {
    if (pushed_ >= height_ || out_.pixels.empty()) {
        return;
    }
    const std::size_t y = static_cast<std::size_t>(pushed_++);
    if (copies_) {
        const std::size_t bytes = static_cast<std::size_t>(width_) * channels_;
        std::memcpy(out_.pixels.data() + y * bytes, row, bytes);
        return;
    }
    // Horizontal pass into premultiplied floats. Every sum is taken in the
    // order of its taps.
    const std::size_t w = static_cast<std::size_t>(out_.width);
    float* dst = rows_.data() + (y % ring_) * w * channels_;
    for (std::size_t x = 0; x < w; ++x) {
        const Tap& t = across_[x];
        const float* wt = acrossWeights_.data() + t.weightAt;
        const std::uint8_t* px = row + static_cast<std::size_t>(t.first) * channels_;
        if (channels_ == 4) {
            float r = 0, g = 0, b = 0, a = 0;
            for (int k = 0; k < t.count; ++k, px += 4) {
                const float alpha = px[3] * wt[k];
                r += px[0] * alpha;
                g += px[1] * alpha;
                b += px[2] * alpha;
                a += alpha;
            }
            dst[x * 4] = r;
            dst[x * 4 + 1] = g;
            dst[x * 4 + 2] = b;
            dst[x * 4 + 3] = a;
        } else {
            float v = 0;
            for (int k = 0; k < t.count; ++k) {
                v += wt[k] * px[k];
            }
            dst[x] = v;
        }
    }
    // Every output row whose last source row this was.
    while (emitted_ < down_.size() &&
           static_cast<std::size_t>(down_[emitted_].first + down_[emitted_].count - 1) <= y) {
        emitRow(emitted_++);
    }
}

void RowShrinker::emitRow(std::size_t y) {
    const Tap& t = down_[y];
    const std::size_t w = static_cast<std::size_t>(out_.width);
    const std::size_t n = w * channels_;
    std::fill(sums_.begin(), sums_.end(), 0.0F);
    for (int k = 0; k < t.count; ++k) {
        const float wt = downWeights_[t.weightAt + static_cast<std::size_t>(k)];
        const float* row = rows_.data() + (static_cast<std::size_t>(t.first + k) % ring_) * n;
        for (std::size_t i = 0; i < n; ++i) {
            sums_[i] += wt * row[i];
        }
    }
    std::uint8_t* dst = out_.pixels.data() + y * n;
    if (channels_ == 1) {
        for (std::size_t x = 0; x < w; ++x) {
            dst[x] = ImageMath::roundedByte(sums_[x]);
        }
        return;
    }
    for (std::size_t x = 0; x < w; ++x) {
        const float* px = sums_.data() + x * 4;
        const float a = px[3];
        const float inv = a > 0 ? 1.0F / a : 0.0F;
        dst[x * 4 + 0] = ImageMath::roundedByte(px[0] * inv);
        dst[x * 4 + 1] = ImageMath::roundedByte(px[1] * inv);
        dst[x * 4 + 2] = ImageMath::roundedByte(px[2] * inv);
        dst[x * 4 + 3] = ImageMath::roundedByte(a);
    }
}

Picture RowShrinker::take() {
    if (pushed_ < height_) {
        return {};
    }
    return std::move(out_);
}

} // namespace quillaby
