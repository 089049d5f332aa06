#include "media/PictureTransform.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace quillaby::PictureTransform {

namespace {

struct Tap {
    int first = 0;
    int count = 0;
    std::size_t weightAt = 0; // index of the first weight in the shared table
};

// Area-average taps from `from` samples down to `to` (to <= from).
std::vector<Tap> boxTaps(int from, int to, std::vector<float>& weights) {
    std::vector<Tap> taps(static_cast<std::size_t>(to));
    const double scale = static_cast<double>(from) / to;
    for (int o = 0; o < to; ++o) {
        const double start = o * scale;
        const double end = std::min<double>(from, (o + 1) * scale);
        const int first = static_cast<int>(std::floor(start));
        const int last = std::min(from - 1, static_cast<int>(std::ceil(end)) - 1);
        Tap& t = taps[static_cast<std::size_t>(o)];
        t.first = first;
        t.count = last - first + 1;
        t.weightAt = weights.size();
        for (int i = first; i <= last; ++i) {
            const double w = std::min<double>(end, i + 1) - std::max<double>(start, i);
            weights.push_back(static_cast<float>(std::max(0.0, w) / scale));
        }
    }
    return taps;
}

} // namespace

Size fitting(int width, int height, int maxSide) {
    if (width <= 0 || height <= 0 || maxSide <= 0) {
        return {};
    }
    const double scale = std::min(1.0, static_cast<double>(maxSide) / std::max(width, height));
    return {std::max(1, static_cast<int>(std::round(width * scale))),
            std::max(1, static_cast<int>(std::round(height * scale)))};
}

Picture fitInside(Picture p, int maxSide) {
    const Size to = fitting(p.width, p.height, maxSide);
    if (!p.isValid() || (to.width == p.width && to.height == p.height)) {
        return p;
    }
    const int ch = p.channels();
    const auto C = static_cast<std::size_t>(ch);
    const auto W = static_cast<std::size_t>(p.width);
    const auto w = static_cast<std::size_t>(to.width);
    std::vector<float> wx, wy;
    const std::vector<Tap> across = boxTaps(p.width, to.width, wx);
    const std::vector<Tap> down = boxTaps(p.height, to.height, wy);

    // Horizontal pass into premultiplied floats, w x H.
    std::vector<float> rows(w * static_cast<std::size_t>(p.height) * C);
    for (int y = 0; y < p.height; ++y) {
        const std::uint8_t* src = p.pixels.data() + static_cast<std::size_t>(y) * W * C;
        float* dst = rows.data() + static_cast<std::size_t>(y) * w * C;
        for (std::size_t x = 0; x < w; ++x) {
            const Tap& t = across[x];
            float acc[4] = {0, 0, 0, 0};
            for (int k = 0; k < t.count; ++k) {
                const float wt = wx[t.weightAt + static_cast<std::size_t>(k)];
                const std::uint8_t* px = src + static_cast<std::size_t>(t.first + k) * C;
                if (ch == 1) {
                    acc[0] += wt * px[0];
                } else {
                    const float a = px[3] * wt;
                    acc[0] += px[0] * a;
                    acc[1] += px[1] * a;
                    acc[2] += px[2] * a;
                    acc[3] += a;
                }
            }
            std::copy(acc, acc + ch, dst + x * C);
        }
    }
    Picture out{to.width, to.height, p.format,
                std::vector<std::uint8_t>(w * static_cast<std::size_t>(to.height) * C)};
    const auto clampByte = [](float v) {
        return static_cast<std::uint8_t>(std::clamp(std::lround(v), 0L, 255L));
    };
    for (std::size_t y = 0; y < static_cast<std::size_t>(to.height); ++y) {
        const Tap& t = down[y];
        std::uint8_t* dst = out.pixels.data() + y * w * C;
        for (std::size_t x = 0; x < w; ++x) {
            float acc[4] = {0, 0, 0, 0};
            for (int k = 0; k < t.count; ++k) {
                const float wt = wy[t.weightAt + static_cast<std::size_t>(k)];
                const float* px = rows.data() + (static_cast<std::size_t>(t.first + k) * w + x) * C;
                for (int c = 0; c < ch; ++c) {
                    acc[c] += wt * px[c];
                }
            }
            if (ch == 1) {
                dst[x] = clampByte(acc[0]);
            } else {
                const float a = acc[3];
                const float inv = a > 0 ? 1.0F / a : 0.0F;
                dst[x * 4 + 0] = clampByte(acc[0] * inv);
                dst[x * 4 + 1] = clampByte(acc[1] * inv);
                dst[x * 4 + 2] = clampByte(acc[2] * inv);
                dst[x * 4 + 3] = clampByte(a);
            }
        }
    }
    return out;
}

Picture orient(Picture p, int orientation) {
    if (orientation < 2 || orientation > 8 || !p.isValid()) {
        return p;
    }
    const bool swap = orientation >= 5;
    const int W = p.width, H = p.height;
    const int ow = swap ? H : W, oh = swap ? W : H;
    const auto C = static_cast<std::size_t>(p.channels());
    Picture out{ow, oh, p.format, std::vector<std::uint8_t>(p.pixels.size())};
    for (int y = 0; y < oh; ++y) {
        for (int x = 0; x < ow; ++x) {
            int sx = x, sy = y;
            switch (orientation) {
            case 2:
                sx = W - 1 - x;
                break;
            case 3:
                sx = W - 1 - x;
                sy = H - 1 - y;
                break;
            case 4:
                sy = H - 1 - y;
                break;
            case 5:
                sx = y;
                sy = x;
                break;
            case 6:
                sx = y;
                sy = H - 1 - x;
                break;
            case 7:
                sx = W - 1 - y;
                sy = H - 1 - x;
                break;
            case 8:
                sx = W - 1 - y;
                sy = x;
                break;
            default:
                break;
            }
            const std::uint8_t* src =
                p.pixels.data() + (static_cast<std::size_t>(sy) * static_cast<std::size_t>(W) +
                                   static_cast<std::size_t>(sx)) *
                                      C;
            std::uint8_t* dst =
                out.pixels.data() + (static_cast<std::size_t>(y) * static_cast<std::size_t>(ow) +
                                     static_cast<std::size_t>(x)) *
                                        C;
            std::copy(src, src + C, dst);
        }
    }
    return out;
}

} // namespace quillaby::PictureTransform
