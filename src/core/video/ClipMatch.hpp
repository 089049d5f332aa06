// ClipMatch: whether two videos are the same clip, as a distance on the
// scale of the photos' feature distances, so that the similarity levels
// (0.35, 0.5, 0.56) cut video pairs as they cut photo pairs. Pure; safe from
// any thread.
#pragma once

#include "core/video/ClipDescriptor.hpp"

namespace quillaby::ClipMatch {

// Durations this close are one length: containers of re-encodes differ by
// their audio's padding.
inline constexpr double kSameLengthSeconds = 0.35;
// A copy cut at one end by at most this much, keeping at least half, is
// compared from the other end.
inline constexpr double kMaxTrimSeconds = 5.0;
// Displayed aspects further apart than this (relative) are other clips.
inline constexpr double kAspectTolerance = 0.03;
// Fewer frames met at the same moments than this is no evidence.
inline constexpr int kMinFramePairs = 3;

// Largest finite float when the two cannot be the same clip (lengths,
// aspects, too few frames at the same moments); otherwise the distance of
// the best alignment: 0 for identical frames, growing with their difference.
float distance(const ClipDescriptor& a, const ClipDescriptor& b);

// How far apart two frames are: the root mean square difference of their
// grey cells, each frame's mean taken away, relative to their contrast.
// Raw, before scaling to the feature-distance scale.
double frameDistance(const ClipDescriptor::Frame& a, const ClipDescriptor::Frame& b);

} // namespace quillaby::ClipMatch
