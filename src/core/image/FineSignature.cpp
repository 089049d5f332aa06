#include "core/image/FineSignature.hpp"

#include "core/image/ImageMath.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <span>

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
// The largest tail bound, which sizes tailWithin's count.
constexpr std::size_t kMaxTailLimit = 15;
static_assert(kMaxDetailTail <= kMaxTailLimit && kMaxColourTail <= kMaxTailLimit);

// The mean of the n largest of these byte differences (0…255 each), counted
// rather than sorted: the grouping asks this of millions of pairs.
double tailMean(std::span<const int> d, std::size_t n) {
    n = std::min(n, d.size());
    if (n == 0) {
        return 0.0;
    }
    std::array<std::uint32_t, 256> count{};
    for (const int v : d) {
        ++count[static_cast<std::size_t>(v)];
    }
    double sum = 0;
    std::size_t left = n;
    for (int v = 255; v >= 0 && left > 0; --v) {
        const std::size_t take = std::min<std::size_t>(left, count[static_cast<std::size_t>(v)]);
        sum += static_cast<double>(take) * v;
        left -= take;
    }
    return sum / static_cast<double>(n);
}

// Whether the mean of the n largest of these byte differences is at most
// limit: what `same` needs, mostly without counting (the values above the
// limit alone often decide).
bool tailWithin(std::span<const int> d, std::size_t n, double limit) {
    n = std::min(n, d.size());
    const int top = static_cast<int>(limit); // the largest value at or below it
    std::array<std::uint32_t, kMaxTailLimit + 1> count{};
    std::size_t above = 0;
    double aboveSum = 0;
    for (const int v : d) {
        if (v > top) {
            ++above;
            aboveSum += v;
        } else {
            ++count[static_cast<std::size_t>(v)];
        }
    }
    if (above == 0) {
        return true;
    }
    if (above >= n) {
        return false; // the n largest all exceed it
    }
    // The rest of the n largest come from the values at or below the limit.
    double sum = aboveSum;
    std::size_t left = n - above;
    for (int v = top; v >= 0 && left > 0; --v) {
        const std::size_t take = std::min<std::size_t>(left, count[static_cast<std::size_t>(v)]);
        sum += static_cast<double>(take) * v;
        left -= take;
    }
    return sum / static_cast<double>(n) <= limit;
}

// The byte differences of two kBytes-long signatures, with their means.
struct Differences {
    std::array<int, kDetailBytes> detail;
    std::array<int, kColourBytes> colour;
    Difference d;
};

Differences differences(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b) {
    Differences out;
    long signedSum = 0;
    long absSum = 0;
    for (std::size_t i = 0; i < kDetailBytes; ++i) {
        const int diff = static_cast<int>(a[i]) - static_cast<int>(b[i]);
        signedSum += diff;
        out.detail[i] = std::abs(diff);
        absSum += out.detail[i];
    }
    out.d.detailMean = static_cast<double>(absSum) / kDetailBytes;
    out.d.detailBias = std::abs(static_cast<double>(signedSum)) / kDetailBytes;
    long colourSum = 0;
    for (std::size_t i = 0; i < kColourBytes; ++i) {
        out.colour[i] =
            std::abs(static_cast<int>(a[kDetailBytes + i]) - static_cast<int>(b[kDetailBytes + i]));
        colourSum += out.colour[i];
    }
    out.d.colourMean = static_cast<double>(colourSum) / kColourBytes;
    return out;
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
    if (a.size() != kBytes || b.size() != kBytes) {
        return {};
    }
    Differences all = differences(a, b);
    all.d.detailTail = tailMean(all.detail, kDetailTail);
    all.d.colourTail = tailMean(all.colour, kColourTail);
    return all.d;
}

// As difference's bounds, cheapest first: the grouping asks this of millions
// of pairs.
bool same(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b) {
    if (a.size() != kBytes || b.size() != kBytes) {
        return false;
    }
    const Differences all = differences(a, b);
    return all.d.detailMean <= kMaxDetailMean && all.d.detailBias <= kMaxDetailBias &&
           all.d.colourMean <= kMaxColourMean &&
           tailWithin(all.detail, kDetailTail, kMaxDetailTail) &&
           tailWithin(all.colour, kColourTail, kMaxColourTail);
}

} // namespace quillaby::FineSignature
