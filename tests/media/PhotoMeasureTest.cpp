#include "media/PhotoMeasure.hpp"

#include "core/image/FineSignature.hpp"
#include "core/image/ImageMath.hpp"
#include "Fixtures.hpp"
#include "media/FeaturePrint.hpp"

#include <gtest/gtest.h>

namespace quillaby {
namespace {

TEST(PhotoMeasure, MeasuresGreyOf256SignatureOfThePictureAndPrintOnlyWhenAsked) {
    const Picture p = test::scene(360, 240, 3);
    const PhotoMeasure m = PhotoMeasure::measure(p, true);
    const auto grey = ImageMath::greyFitting(p, 256);
    ASSERT_TRUE(grey);
    ASSERT_EQ(grey->width, 256);
    ASSERT_EQ(grey->height, 171);
    EXPECT_EQ(m.sig, ImageMath::signature(p));
    ASSERT_TRUE(m.sig);
    EXPECT_EQ(m.sig->size(), 256u);
    EXPECT_DOUBLE_EQ(m.sharpness,
                     ImageMath::laplacianVariance(grey->width, grey->height, grey->bytes));
    EXPECT_DOUBLE_EQ(m.contrast, ImageMath::contrast(grey->bytes));
    EXPECT_GT(m.sharpness, 0);
    EXPECT_GT(m.contrast, 0);
    EXPECT_EQ(m.print, FeaturePrint::make(p));
    EXPECT_EQ(m.fine, FineSignature::make(p));
    ASSERT_TRUE(m.fine);
    EXPECT_EQ(m.fine->size(), FineSignature::kBytes);

    const PhotoMeasure withoutPrint = PhotoMeasure::measure(p, false);
    EXPECT_FALSE(withoutPrint.print);
    EXPECT_EQ(withoutPrint.sig, m.sig);
    EXPECT_EQ(withoutPrint.sharpness, m.sharpness);
}

TEST(PhotoMeasure, NothingMeasurableGivesMinusOneAndNoValues) {
    for (const Picture& p :
         {Picture{}, Picture{2, 2, Picture::Format::Rgba8, std::vector<std::uint8_t>(3)}}) {
        const PhotoMeasure m = PhotoMeasure::measure(p, true);
        EXPECT_EQ(m, (PhotoMeasure{std::nullopt, -1, -1, std::nullopt, std::nullopt}));
    }
}

} // namespace
} // namespace quillaby
