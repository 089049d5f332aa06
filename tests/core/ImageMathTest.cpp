#include "core/image/ImageMath.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <gtest/gtest.h>

namespace quillaby {
namespace {

Picture greyPicture(int w, int h, std::uint8_t v) {
    return {
        w, h, Picture::Format::Grey8,
        std::vector<std::uint8_t>(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), v)};
}

Picture rgbaPicture(int w, int h, std::array<std::uint8_t, 4> c) {
    Picture p{w, h, Picture::Format::Rgba8, {}};
    for (int i = 0; i < w * h; ++i) {
        p.pixels.insert(p.pixels.end(), c.begin(), c.end());
    }
    return p;
}

TEST(ImageMath, FittingSizesKeepAspectNeverEnlargeAndRaiseToOne) {
    struct Case {
        int w, h, maxSide, wantW, wantH;
    };
    const std::vector<Case> cases{{4032, 3024, 256, 256, 192}, {3024, 4032, 256, 192, 256},
                                  {100, 50, 256, 100, 50},     {1000, 1, 256, 256, 1},
                                  {1, 1000, 256, 1, 256},      {512, 512, 256, 256, 256},
                                  {300, 199, 256, 256, 170}};
    for (const Case& c : cases) {
        const auto g = ImageMath::greyFitting(greyPicture(c.w, c.h, 90), c.maxSide);
        ASSERT_TRUE(g) << c.w << "x" << c.h;
        EXPECT_EQ(g->width, c.wantW) << c.w << "x" << c.h;
        EXPECT_EQ(g->height, c.wantH) << c.w << "x" << c.h;
        EXPECT_EQ(g->bytes,
                  std::vector<std::uint8_t>(static_cast<std::size_t>(c.wantW * c.wantH), 90));
    }
    EXPECT_FALSE(ImageMath::greyFitting(greyPicture(10, 10, 0), 0));
    EXPECT_FALSE(ImageMath::greyFitting(Picture{}, 256));
}

TEST(ImageMath, GreyRefusesSurfacesOutsideOneTo4096) {
    const Picture p = greyPicture(8, 8, 10);
    for (const auto& [w, h] :
         std::vector<std::pair<int, int>>{{0, 5}, {5, 0}, {-1, 5}, {4097, 1}, {1, 4097}}) {
        EXPECT_FALSE(ImageMath::grey(p, w, h)) << w << "x" << h;
    }
    EXPECT_TRUE(ImageMath::grey(p, 4096, 1));
    EXPECT_FALSE(ImageMath::grey(Picture{2, 2, Picture::Format::Grey8, {1, 2, 3}}, 2, 2))
        << "short pixel buffer";
}

TEST(ImageMath, GreyIsRec601LumaOverWhite) {
    struct Case {
        std::array<std::uint8_t, 4> rgba;
        std::uint8_t want;
    };
    const std::vector<Case> cases{
        {{255, 0, 0, 255}, 76},      {{0, 255, 0, 255}, 150}, {{0, 0, 255, 255}, 29},
        {{255, 255, 255, 255}, 255}, {{0, 0, 0, 0}, 255},     {{0, 0, 0, 128}, 127},
    };
    for (const Case& c : cases) {
        const auto g = ImageMath::grey(rgbaPicture(3, 3, c.rgba), 2, 2);
        ASSERT_TRUE(g);
        EXPECT_EQ(g->bytes, std::vector<std::uint8_t>(4, c.want))
            << int(c.rgba[0]) << "," << int(c.rgba[3]);
    }
}

TEST(ImageMath, ShrinkingAveragesAreasAndEnlargingInterpolates) {
    // Two columns black and white averaged into one pixel.
    const auto one = ImageMath::grey(Picture{2, 1, Picture::Format::Grey8, {0, 255}}, 1, 1);
    EXPECT_EQ(one->bytes, std::vector<std::uint8_t>{128});
    // Three source pixels onto two: each output covers 1.5 pixels.
    const auto two = ImageMath::grey(Picture{3, 1, Picture::Format::Grey8, {0, 90, 180}}, 2, 1);
    EXPECT_EQ(two->bytes, (std::vector<std::uint8_t>{30, 150}));
    // Enlarging 0 | 200 to four pixels: edges clamp, the middle blends.
    const auto four = ImageMath::grey(Picture{2, 1, Picture::Format::Grey8, {0, 200}}, 4, 1);
    EXPECT_EQ(four->bytes, (std::vector<std::uint8_t>{0, 50, 150, 200}));
    // Stretching ignores the aspect ratio.
    const auto stretched = ImageMath::grey(greyPicture(40, 10, 77), 16, 16);
    EXPECT_EQ(stretched->bytes, std::vector<std::uint8_t>(256, 77));
}

TEST(ImageMath, RoundedByteIsLroundClampedToAByte) {
    // Halves, the values either side of them, and what lies outside a byte.
    const double cases[] = {-300,
                            -0.5,
                            -0.2,
                            -0.0,
                            0.0,
                            0.2,
                            std::nextafter(0.5, 0.0),
                            0.5,
                            1.5,
                            2.5,
                            127.49999,
                            127.5,
                            std::nextafter(254.5, 0.0),
                            254.5,
                            254.9,
                            255.0,
                            255.4,
                            255.5,
                            1e9};
    for (const double v : cases) {
        const auto want = static_cast<std::uint8_t>(std::clamp(std::lround(v), 0L, 255L));
        EXPECT_EQ(ImageMath::roundedByte(v), want) << v;
        const auto f = static_cast<float>(v);
        const auto wantF = static_cast<std::uint8_t>(std::clamp(std::lround(f), 0L, 255L));
        EXPECT_EQ(ImageMath::roundedByte(f), wantF) << f;
    }
    const float below = std::nextafter(0.5F, 0.0F);
    EXPECT_EQ(ImageMath::roundedByte(below), 0) << "just under a half";
}

TEST(ImageMath, SharpnessIsTheVarianceOfTheLaplacian) {
    EXPECT_EQ(ImageMath::laplacianVariance(50, 40, greyPicture(50, 40, 128).pixels), 0);
    EXPECT_EQ(ImageMath::laplacianVariance(2, 100, std::vector<std::uint8_t>(200, 7)), 0);
    std::vector<std::uint8_t> stripes(200);
    for (std::size_t i = 0; i < stripes.size(); ++i) {
        stripes[i] = i % 2 ? 255 : 0;
    }
    EXPECT_EQ(ImageMath::laplacianVariance(2, 100, stripes), 0) << "no interior pixel";
    // Interior L values 40 and -10: mean 15, variance 850 - 225.
    const std::vector<std::uint8_t> dot{0, 0, 0, 0, 0, 10, 0, 0, 0, 0, 0, 0};
    EXPECT_DOUBLE_EQ(ImageMath::laplacianVariance(4, 3, dot), 625.0);
    EXPECT_EQ(ImageMath::laplacianVariance(4, 3, std::vector<std::uint8_t>(5, 1)), 0)
        << "short buffer";
}

TEST(ImageMath, ContrastIsTheStandardDeviation) {
    EXPECT_EQ(ImageMath::contrast({}), 0);
    EXPECT_EQ(ImageMath::contrast(std::vector<std::uint8_t>(100, 200)), 0);
    std::vector<std::uint8_t> half(100, 0);
    std::fill(half.begin() + 50, half.end(), 255);
    EXPECT_DOUBLE_EQ(ImageMath::contrast(half), 127.5);
    EXPECT_DOUBLE_EQ(ImageMath::contrast(std::vector<std::uint8_t>{10, 20, 30, 40}),
                     std::sqrt(125.0));
}

TEST(ImageMath, SignatureIsThe16By16GreyDrawing) {
    Picture p = rgbaPicture(64, 32, {0, 0, 0, 255});
    for (int y = 0; y < 32; ++y) {
        for (int x = 32; x < 64; ++x) {
            std::fill_n(p.pixels.begin() + (y * 64 + x) * 4, 3, 255); // right half white
        }
    }
    const auto sig = ImageMath::signature(p);
    ASSERT_TRUE(sig);
    ASSERT_EQ(sig->size(), 256u);
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            EXPECT_EQ((*sig)[static_cast<std::size_t>(y * 16 + x)], x < 8 ? 0 : 255)
                << x << "," << y;
        }
    }
    EXPECT_EQ(sig, ImageMath::grey(p, 16, 16)->bytes);
    EXPECT_FALSE(ImageMath::signature(Picture{}));
}

} // namespace
} // namespace quillaby
