#include "media/PhotoMeasure.hpp"

#include "core/image/FineSignature.hpp"
#include "core/image/ImageMath.hpp"
#include "media/FeaturePrint.hpp"

namespace quillaby {

namespace {
// The grey picture for sharpness and contrast; the thresholds of the blur
// levels are tuned to this size.
constexpr int kGreySide = 256;
} // namespace

PhotoMeasure PhotoMeasure::measure(const Picture& picture, bool makePrint) {
    PhotoMeasure m;
    const auto grey = ImageMath::greyFitting(picture, kGreySide);
    m.sig = ImageMath::signature(picture);
    m.fine = FineSignature::make(picture);
    if (grey) {
        m.sharpness = ImageMath::laplacianVariance(grey->width, grey->height, grey->bytes);
        m.contrast = ImageMath::contrast(grey->bytes);
    }
    if (makePrint) {
        m.print = FeaturePrint::make(picture);
    }
    return m;
}

} // namespace quillaby
