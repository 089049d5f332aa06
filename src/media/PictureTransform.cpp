#include "media/PictureTransform.hpp"

#include "media/RowShrinker.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace quillaby::PictureTransform {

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
    RowShrinker shrinker(p.width, p.height, p.format, maxSide);
    const std::size_t row =
        static_cast<std::size_t>(p.width) * static_cast<std::size_t>(p.channels());
    for (int y = 0; y < p.height; ++y) {
        shrinker.push(p.pixels.data() + static_cast<std::size_t>(y) * row);
    }
    return shrinker.take();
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
