#include "core/video/ClipMatch.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <vector>

namespace quillaby::ClipMatch {

namespace {

constexpr float kNoMatch = std::numeric_limits<float>::max();

// Contrast below this (grey levels) counts as this much, so that a dark or
// flat frame's compression noise is not blown up into a difference.
constexpr double kContrastFloor = 12.0;

// Raw distance that sits at the "Normal" level (0.5). Measured with
// bench/media/same_clip_bench on copies of corpus clips (H.264 CRF 18/30,
// HEVC, VP9, half and quarter size, 2 s cut at either end, rotation flag):
// copies reach at most 0.10 raw (an HEVC copy; most stay under 0.06), while
// different clips of one scene start at 0.26 (a test pattern 20 s later)
// and 0.30 (a fixed street camera, clips 10 s apart). 0.16 lies between
// them, so that "Only near-identical" (0.35 → 0.11 raw) still takes every
// measured copy and "Also loosely alike" (0.56 → 0.18) none of the others.
constexpr double kRawAtNormal = 0.16;

// The best frames of an alignment count: a cut or a flash that falls between
// two encoders' frames makes one pair differ without the clips differing.
constexpr double kCountedShare = 0.75;

double mean(const ClipDescriptor::Frame& f) {
    double sum = 0;
    for (auto v : f.grey) {
        sum += v;
    }
    return sum / ClipDescriptor::kCells;
}

double deviation(const ClipDescriptor::Frame& f, double m) {
    double sum = 0;
    for (auto v : f.grey) {
        sum += (v - m) * (v - m);
    }
    return std::sqrt(sum / ClipDescriptor::kCells);
}

// The mean of the smallest share of the distances; nothing when too few.
std::optional<double> combined(std::vector<double> distances) {
    if (static_cast<int>(distances.size()) < kMinFramePairs) {
        return std::nullopt;
    }
    std::sort(distances.begin(), distances.end());
    const auto counted =
        static_cast<std::size_t>(std::ceil(kCountedShare * static_cast<double>(distances.size())));
    double sum = 0;
    for (std::size_t i = 0; i < counted; ++i) {
        sum += distances[i];
    }
    return sum / static_cast<double>(counted);
}

// Distances of the frames sampled at the same moment from the same anchor.
std::vector<double> pairsAt(const ClipDescriptor& a, const ClipDescriptor& b,
                            std::optional<ClipDescriptor::Anchor> only) {
    std::vector<double> out;
    for (const auto& fa : a.frames) {
        if (only && fa.anchor != *only) {
            continue;
        }
        for (const auto& fb : b.frames) {
            // Offsets come from one ladder of exact binary fractions.
            if (fb.anchor == fa.anchor && std::abs(fb.offset - fa.offset) < 1e-4f) {
                out.push_back(frameDistance(fa, fb));
                break;
            }
        }
    }
    return out;
}

} // namespace

double frameDistance(const ClipDescriptor::Frame& a, const ClipDescriptor::Frame& b) {
    const double ma = mean(a);
    const double mb = mean(b);
    double sum = 0;
    for (int i = 0; i < ClipDescriptor::kCells; ++i) {
        const double d = (a.grey[i] - ma) - (b.grey[i] - mb);
        sum += d * d;
    }
    const double contrast = std::max(kContrastFloor, (deviation(a, ma) + deviation(b, mb)) / 2);
    // A change of overall brightness counts too, but gently: encoders and
    // colour ranges shift it a little.
    const double shift = std::abs(ma - mb) / 255.0;
    return std::sqrt(sum / ClipDescriptor::kCells) / contrast + shift;
}

float distance(const ClipDescriptor& a, const ClipDescriptor& b) {
    if (!(a.duration > 0) || !(b.duration > 0) || !(a.aspect > 0) || !(b.aspect > 0)) {
        return kNoMatch;
    }
    if (std::abs(a.aspect / b.aspect - 1.0) > kAspectTolerance) {
        return kNoMatch;
    }
    const double longer = std::max(a.duration, b.duration);
    const double shorter = std::min(a.duration, b.duration);
    const double gap = longer - shorter;
    std::vector<std::optional<ClipDescriptor::Anchor>> alignments;
    if (gap <= kSameLengthSeconds) {
        alignments = {std::nullopt, ClipDescriptor::Anchor::start, ClipDescriptor::Anchor::end};
    } else if (gap <= kMaxTrimSeconds && shorter >= longer / 2) {
        // Cut at the end: the starts meet; cut at the start: the ends meet.
        alignments = {ClipDescriptor::Anchor::start, ClipDescriptor::Anchor::end};
    } else {
        return kNoMatch;
    }
    std::optional<double> best;
    for (const auto& only : alignments) {
        if (const auto d = combined(pairsAt(a, b, only)); d && (!best || *d < *best)) {
            best = d;
        }
    }
    if (!best) {
        return kNoMatch;
    }
    return static_cast<float>(*best * (0.5 / kRawAtNormal));
}

} // namespace quillaby::ClipMatch
