// Headers read from hostile bytes: only sane sizes come out.
#include "media/ImageHeader.hpp"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace quillaby {
namespace {

std::vector<std::uint8_t> bytes(const std::string& s) {
    return {s.begin(), s.end()};
}

std::string be32(std::uint32_t v) {
    return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
            static_cast<char>(v)};
}

std::string png(std::uint32_t w, std::uint32_t h) {
    return std::string("\x89PNG\r\n\x1A\n", 8) + be32(13) + "IHDR" + be32(w) + be32(h) +
           std::string("\x08\x02\x00\x00\x00", 5) + be32(0);
}

std::string gif(int w, int h) {
    return std::string("GIF89a") + static_cast<char>(w & 0xFF) + static_cast<char>(w >> 8) +
           static_cast<char>(h & 0xFF) + static_cast<char>(h >> 8) + std::string(8, '\0');
}

TEST(ImageHeaderTest, OnlySaneSizesAreReported) {
    struct Case {
        const char* label;
        std::string data;
        int width; // 0: no header
        int height;
    };
    const Case cases[] = {
        {"PNG", png(2, 3), 2, 3},
        {"PNG wider than a signed 32-bit side", png(0xEFEF, 0xEFEFEFEF), 0, 0},
        {"PNG of zero width", png(0, 3), 0, 0},
        {"GIF", gif(5, 7), 5, 7},
        {"GIF of zero height", gif(5, 0), 0, 0},
    };
    for (const auto& c : cases) {
        const auto header = parseImageHeader(bytes(c.data));
        if (c.width == 0) {
            EXPECT_FALSE(header.has_value()) << c.label;
        } else {
            ASSERT_TRUE(header.has_value()) << c.label;
            EXPECT_EQ(header->width, c.width) << c.label;
            EXPECT_EQ(header->height, c.height) << c.label;
        }
    }
}

} // namespace
} // namespace quillaby
