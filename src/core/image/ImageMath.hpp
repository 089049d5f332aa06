// ImageMath: grey drawings of a picture and the measurements taken on them.
// Pure arithmetic over core/Picture.hpp, deterministic on every platform.
//
// Grey is Rec. 601 luma (0.299 R + 0.587 G + 0.114 B), with alpha composited
// over white first. Shrinking averages the covered source area (box filter
// with fractional edges); enlarging is bilinear with pixel centres aligned.
#pragma once

#include "core/image/Picture.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace quillaby::ImageMath {

struct Grey {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> bytes;
    bool operator==(const Grey&) const = default;
};

// The picture stretched onto a w x h grey surface. None when the picture is
// invalid or w or h is outside 1...4096.
std::optional<Grey> grey(const Picture& p, int w, int h);

// What one drawn byte holds: grey, or a Rec. 601 colour difference (Cb, Cr)
// centred on 128.
enum class Channel { luma, blueDifference, redDifference };

// The picture stretched onto a w x h surface of one channel, like grey();
// colour differences are multiplied by gain (then clamped like any byte).
std::optional<Grey> drawn(const Picture& p, int w, int h, Channel channel, double gain = 1);

// The picture scaled to fit inside maxSide x maxSide, keeping its aspect
// ratio (each side at least 1). Never enlarges beyond maxSide.
std::optional<Grey> greyFitting(const Picture& p, int maxSide);

// Variance of the 4-neighbour Laplacian over the inner pixels; 0 when the
// surface has no inner pixel (a side under 3) or the span is too short.
double laplacianVariance(int w, int h, std::span<const std::uint8_t> grey);

// Population standard deviation of the grey values; 0 for an empty span.
double contrast(std::span<const std::uint8_t> grey);

// std::lround(v) clamped to 0...255, without the library call: the whole part
// and one more when the rest is at least a half.
template <typename Real> std::uint8_t roundedByte(Real v) {
    if (!(v > 0)) {
        return 0;
    }
    if (v >= 255) {
        return 255;
    }
    const int whole = static_cast<int>(v);
    return static_cast<std::uint8_t>(whole + (v - static_cast<Real>(whole) >= Real(0.5) ? 1 : 0));
}

// Shrinking `from` samples to `to` (to <= from): the source interval
// [start, end) output sample o covers, and the samples first...last it
// touches. Sample i counts with coverage(i), its covered fraction.
struct BoxCover {
    double start = 0;
    double end = 0;
    int first = 0;
    int last = 0;
    double coverage(int i) const;
};
std::vector<BoxCover> boxCovers(int from, int to);

// The 16 x 16 grey drawing of the picture, 256 bytes row by row.
std::optional<std::vector<std::uint8_t>> signature(const Picture& p);

} // namespace quillaby::ImageMath
