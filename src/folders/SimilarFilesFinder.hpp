// SimilarFilesFinder: joins image files whose feature vectors are close and
// suggests the one to keep in each group. Pure and stateless; safe from any
// thread.
#pragma once

#include "core/grouping/ItemGroup.hpp"
#include "core/MediaItem.hpp"

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace quillaby::SimilarFilesFinder {

// A measured image: the file as a media item with sharpness and contrast,
// its feature vector and its fine signature (core/FineSignature.hpp; empty
// when not measured).
struct Measured {
    MediaItem item;
    std::vector<float> print;
    std::vector<std::uint8_t> fine;

    bool operator==(const Measured&) const = default;
};

// For each file of an exact-duplicate group, the identifier of the group's
// kept copy. Files in no such group have no entry.
using SkipMap = std::unordered_map<std::string, std::string>;

// Up to this many candidates every pair is compared.
inline constexpr std::size_t kAllPairsLimit = 4000;
// Above it, each image meets only the next kWindow - 1 images in date order,
// which keeps the work linear.
inline constexpr std::size_t kWindow = 40;

// The feature print alone joins different pictures of one kind of scene
// (two landscapes with a blue sky, frames of one calibration series). A
// pair within the threshold is joined only when the local detail of the two
// also agrees: the mean of the 16 largest differences of the fine
// signatures' detail cells is at most this. Measured on 614 pictures with 351
// planted copies (resized, re-encoded, WebP, PNG, brighter; bench/similar):
// planted pairs reach 47, pairs of different pictures are mostly above 60.
// Colour is left to the print, which already weighs it.
inline constexpr double kDetailTailLimit = 52;

// Groups of images at most threshold apart (Euclidean distance of their
// vectors) whose detail agrees, joined transitively. Copies that are not the kept one of their
// exact-duplicate group take no part. Each group is "fs-" + the kept
// identifier, keeping the best-scoring image; groups come in the order of
// their first member in the measured list.
std::vector<ItemGroup> groups(const std::vector<Measured>& measured, float threshold,
                              const SkipMap& skip);

} // namespace quillaby::SimilarFilesFinder
