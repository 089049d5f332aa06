#include "core/image/FineSignature.hpp"

#include "core/image/ImageMath.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>

namespace quillaby::FineSignature {

namespace {

// Detail is taken at half the measuring side: finer than that, decoders differ
// (a JPEG decoded in the DCT domain, a PNG shrunk from full size) as much as
// a mild blur does.
constexpr int kDetailSide = 180;
constexpr int kGrid = 16;
constexpr int kColourGrid = 8;
// Detail byte = kLogScale × log2(1 + mean |Laplacian|): relative changes
// weigh alike in dark and bright, flat and busy cells.
constexpr double kLogScale = 28.0;
// Cell colours rarely stray more than 64 from grey; doubling them halves the
// rounding that copies differ by.
constexpr double kColourGain = 2.0;
constexpr std::size_t kDetailTail = 16;
// Bounds of a copy, from media_copies_bench on the corpus: re-encodes down to
// JPEG 70, PNG, WebP, orientation flags and re-exports stay inside them;
// grey and colour changes, blur of 2 px and more at 1600 px, sharpening,
// drawings, captions, crops and mirrors mostly fall outside. JPEG 60 loses
// about as much detail as a slight blur, so a few such copies fall outside
// too and are left to the similar photos rather than letting edits in.
constexpr double kMaxDetailMean = 5.0;
constexpr double kMaxDetailBias = 4.0;
constexpr double kMaxDetailTail = 15.0;
constexpr double kMaxColourMean = 1.5;
constexpr double kMaxColourTail = 3.2;
constexpr std::size_t kColourTail = 8;

double tailMean(std::vector<int>& d, std::size_t n) {
    n = std::min(n, d.size());
    std::partial_sort(d.begin(), d.begin() + static_cast<std::ptrdiff_t>(n), d.end(),
                      std::greater<>());
    double sum = 0;
    for (std::size_t i = 0; i < n; ++i) {
        sum += d[i];
    }
    return n == 0 ? 0.0 : sum / static_cast<double>(n);
}

} // namespace

std::optional<std::vector<std::uint8_t>> make(const Picture& p) {
    const auto grey = ImageMath::greyFitting(p, kDetailSide);
    const auto blue = ImageMath::drawn(p, kColourGrid, kColourGrid,
                                       ImageMath::Channel::blueDifference, kColourGain);
    const auto red = ImageMath::drawn(p, kColourGrid, kColourGrid,
                                      ImageMath::Channel::redDifference, kColourGain);
    if (!grey || !blue || !red) {
        return std::nullopt;
    }
    const int w = grey->width;
    const int h = grey->height;
    std::vector<double> sum(kGrid * kGrid, 0.0);
    std::vector<int> count(kGrid * kGrid, 0);
    const auto at = [&](int x, int y) {
        return static_cast<int>(
            grey->bytes[static_cast<std::size_t>(y) * static_cast<std::size_t>(w) +
                        static_cast<std::size_t>(x)]);
    };
    for (int y = 1; y < h - 1; ++y) {
        const int cy = y * kGrid / h;
        for (int x = 1; x < w - 1; ++x) {
            const int l = 4 * at(x, y) - at(x + 1, y) - at(x - 1, y) - at(x, y - 1) - at(x, y + 1);
            const std::size_t cell = static_cast<std::size_t>(cy * kGrid + x * kGrid / w);
            sum[cell] += std::abs(l);
            ++count[cell];
        }
    }
    std::vector<std::uint8_t> out;
    out.reserve(kBytes);
    for (std::size_t c = 0; c < sum.size(); ++c) {
        const double mean = count[c] > 0 ? sum[c] / count[c] : 0.0;
        out.push_back(static_cast<std::uint8_t>(
            std::clamp(std::lround(kLogScale * std::log2(1 + mean)), 0L, 255L)));
    }
    out.insert(out.end(), blue->bytes.begin(), blue->bytes.end());
    out.insert(out.end(), red->bytes.begin(), red->bytes.end());
    return out;
}

Difference difference(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b) {
    Difference d;
    if (a.size() != kBytes || b.size() != kBytes) {
        return d;
    }
    std::vector<int> detail(kDetailBytes);
    long signedSum = 0;
    long absSum = 0;
    for (std::size_t i = 0; i < kDetailBytes; ++i) {
        const int diff = static_cast<int>(a[i]) - static_cast<int>(b[i]);
        signedSum += diff;
        detail[i] = std::abs(diff);
        absSum += detail[i];
    }
    d.detailMean = static_cast<double>(absSum) / kDetailBytes;
    d.detailBias = std::abs(static_cast<double>(signedSum)) / kDetailBytes;
    d.detailTail = tailMean(detail, kDetailTail);
    std::vector<int> colour(kColourBytes);
    long colourSum = 0;
    for (std::size_t i = 0; i < kColourBytes; ++i) {
        colour[i] =
            std::abs(static_cast<int>(a[kDetailBytes + i]) - static_cast<int>(b[kDetailBytes + i]));
        colourSum += colour[i];
    }
    d.colourMean = static_cast<double>(colourSum) / kColourBytes;
    d.colourTail = tailMean(colour, kColourTail);
    return d;
}

bool same(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b) {
    if (a.size() != kBytes || b.size() != kBytes) {
        return false;
    }
    const Difference d = difference(a, b);
    return d.detailMean <= kMaxDetailMean && d.detailBias <= kMaxDetailBias &&
           d.detailTail <= kMaxDetailTail && d.colourMean <= kMaxColourMean &&
           d.colourTail <= kMaxColourTail;
}

} // namespace quillaby::FineSignature
