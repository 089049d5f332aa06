// ClipDescriptor: what a video looks like over time, for telling copies of
// one clip (re-encoded, resized, trimmed) from other clips. A few frames,
// each a tiny grey picture, sampled at fixed distances from the clip's start
// and from its end, so that a copy cut at either end still meets its
// original at the same moments. A plain value; encodes to bytes for the
// scan cache.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace quillaby {

struct ClipDescriptor {
    static constexpr int kSide = 16; // cells per side of a frame's grey picture
    static constexpr int kCells = kSide * kSide;
    static constexpr int kPerAnchor = 8; // frames sampled from each end
    static constexpr double kShortestStep = 1.0 / 32;

    enum class Anchor : std::uint8_t { start, end };
    struct Frame {
        Anchor anchor = Anchor::start;
        float offset = 0; // seconds from the anchor (the start, or back from the end)
        std::array<std::uint8_t, kCells> grey{}; // the displayed frame squeezed to kSide × kSide

        bool operator==(const Frame&) const = default;
    };

    double duration = 0; // seconds
    float aspect = 0;    // displayed width ÷ height (rotation applied)
    std::vector<Frame> frames;

    // Seconds between samples: the largest of 1/32 s · 2^k that fits
    // kPerAnchor + 1 times into the duration. A step from a ladder, so that a
    // copy a few seconds shorter mostly keeps its original's step and the
    // samples fall at the same moments.
    static double step(double duration);
    // The frames to sample for a clip of this duration: offsets k · step,
    // k = 1 … kPerAnchor, from each end, within the clip.
    struct Sample {
        Anchor anchor;
        double offset;
        bool operator==(const Sample&) const = default;
    };
    static std::vector<Sample> plan(double duration);

    std::vector<std::uint8_t> encode() const;
    // Nothing for bytes that are not an encoded descriptor.
    static std::optional<ClipDescriptor> decode(std::span<const std::uint8_t> bytes);

    bool operator==(const ClipDescriptor&) const = default;
};

} // namespace quillaby
