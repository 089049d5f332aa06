// Picture: a decoded bitmap, row after row without padding. Rgba8 holds
// straight (not premultiplied) red, green, blue, alpha bytes; Grey8 one byte
// per pixel, 0 black to 255 white. A plain value.
#pragma once

#include <cstdint>
#include <vector>

namespace quillaby {

struct Picture {
    enum class Format { Grey8, Rgba8 };

    int width = 0;
    int height = 0;
    Format format = Format::Rgba8;
    std::vector<std::uint8_t> pixels;

    int channels() const { return format == Format::Rgba8 ? 4 : 1; }
    bool isValid() const {
        return width > 0 && height > 0 &&
               pixels.size() == static_cast<std::size_t>(width) * static_cast<std::size_t>(height) *
                                    static_cast<std::size_t>(channels());
    }

    bool operator==(const Picture&) const = default;
};

} // namespace quillaby
