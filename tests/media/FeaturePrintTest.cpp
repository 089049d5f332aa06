#include "media/FeaturePrint.hpp"

#include "core/image/FeatureDistance.hpp"
#include "Fixtures.hpp"

#include <cstring>
#include <gtest/gtest.h>

namespace quillaby {
namespace {

using ET = FeaturePrint::ElementType;

template <typename T> std::vector<std::byte> raw(const std::vector<T>& values) {
    std::vector<std::byte> out(values.size() * sizeof(T));
    std::memcpy(out.data(), values.data(), out.size());
    return out;
}

TEST(FeaturePrint, FloatsFollowCountTypeAndLength) {
    const auto f32 = raw(std::vector<float>{1.5F, -2.0F, 3.25F});
    const auto f64 = raw(std::vector<double>{0.1, -1e-3, 2.5});
    struct Case {
        const char* what;
        std::int64_t count;
        ET type;
        std::vector<std::byte> data;
        std::optional<std::vector<float>> want;
    };
    const std::vector<Case> cases{
        {"floats", 3, ET::float32, f32, std::vector<float>{1.5F, -2.0F, 3.25F}},
        {"first of more floats", 2, ET::float32, f32, std::vector<float>{1.5F, -2.0F}},
        {"floats one byte short", 3, ET::float32, {f32.begin(), f32.end() - 1}, std::nullopt},
        {"doubles narrowed", 3, ET::float64, f64, std::vector<float>{0.1F, -1e-3F, 2.5F}},
        {"doubles read as too many", 4, ET::float64, f64, std::nullopt},
        {"doubles one byte short", 3, ET::float64, {f64.begin(), f64.end() - 1}, std::nullopt},
        {"other type", 3, ET::other, f32, std::nullopt},
        {"zero count", 0, ET::float32, f32, std::nullopt},
        {"negative count", -1, ET::float32, f32, std::nullopt},
        {"no data", 1, ET::float32, {}, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FeaturePrint::floats(c.count, c.type, c.data), c.want) << c.what;
    }
}

Picture brighter(Picture p, int delta) {
    for (std::size_t i = 0; i < p.pixels.size(); ++i) {
        if (i % 4 != 3) {
            p.pixels[i] = static_cast<std::uint8_t>(std::clamp(p.pixels[i] + delta, 0, 255));
        }
    }
    return p;
}

Picture cropped(const Picture& p, int margin) {
    Picture out{p.width - 2 * margin, p.height - 2 * margin, p.format, {}};
    for (int y = margin; y < p.height - margin; ++y) {
        const auto row = p.pixels.begin() + (static_cast<long>(y) * p.width + margin) * 4;
        out.pixels.insert(out.pixels.end(), row, row + static_cast<long>(out.width) * 4);
    }
    return out;
}

TEST(FeaturePrint, NearForTheSameSceneFarForUnrelatedOnes) {
    const Picture a = test::scene(360, 270, 1);
    const auto pa = FeaturePrint::make(a);
    ASSERT_TRUE(pa);
    EXPECT_EQ(pa->size(), 256u);
    EXPECT_EQ(featureDistance(*pa, *FeaturePrint::make(a)), 0.0F);

    // Mild edits: a little brighter, 5 % cropped from each side.
    EXPECT_LT(featureDistance(*pa, *FeaturePrint::make(brighter(a, 12))), 0.35F);
    EXPECT_LT(featureDistance(*pa, *FeaturePrint::make(cropped(a, 14))), 0.35F);

    for (unsigned seed = 2; seed < 8; ++seed) {
        const auto other = FeaturePrint::make(test::scene(360, 270, seed));
        EXPECT_GT(featureDistance(*pa, *other), 0.6F) << "seed " << seed;
    }
}

TEST(FeaturePrint, NoPrintForAnInvalidPicture) {
    EXPECT_FALSE(FeaturePrint::make(Picture{}));
    EXPECT_FALSE(
        FeaturePrint::make(Picture{4, 4, Picture::Format::Rgba8, std::vector<std::uint8_t>(10)}));
    const auto grey =
        FeaturePrint::make(Picture{3, 2, Picture::Format::Grey8, {0, 50, 100, 150, 200, 250}});
    ASSERT_TRUE(grey);
    EXPECT_EQ(grey->size(), 256u);
}

} // namespace
} // namespace quillaby
