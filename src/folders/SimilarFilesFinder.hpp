// SimilarFilesFinder: joins image files whose feature vectors are close and
// suggests the one to keep in each group. Pure and stateless; safe from any
// thread.
#pragma once

#include "core/ItemGroup.hpp"
#include "core/MediaItem.hpp"

#include <cstddef>
#include <string>
#include <unordered_map>
#include <vector>

namespace quillaby::SimilarFilesFinder {

// A measured image: the file as a media item with sharpness and contrast,
// and its feature vector.
struct Measured {
    MediaItem item;
    std::vector<float> print;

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

// Groups of images at most threshold apart (Euclidean distance of their
// vectors), joined transitively. Copies that are not the kept one of their
// exact-duplicate group take no part. Each group is "fs-" + the kept
// identifier, keeping the best-scoring image; groups come in the order of
// their first member in the measured list.
std::vector<ItemGroup> groups(const std::vector<Measured>& measured, float threshold,
                              const SkipMap& skip);

} // namespace quillaby::SimilarFilesFinder
