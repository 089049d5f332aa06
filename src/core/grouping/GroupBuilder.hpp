// GroupBuilder: turns the output of a photo scan (items, signatures, near
// pairs) and the user's settings into the eight category results. Pure and
// stateless; safe to call from any thread.
#pragma once

#include "core/grouping/ItemGroup.hpp"
#include "core/MediaItem.hpp"
#include "core/ScanResults.hpp"
#include "core/ScanSettings.hpp"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace quillaby {

using Signature = std::vector<std::uint8_t>;
using Signatures = std::unordered_map<std::string, Signature>;
// For an item, its recorded neighbours and their feature distances.
using NearMap = std::unordered_map<std::string, std::unordered_map<std::string, float>>;

namespace GroupBuilder {

// Largest feature distance joined, by similarity level 0…2.
inline constexpr std::array<float, 3> kSimilarityLevels = {0.35f, 0.5f, 0.56f};
// Sharpness below which a photo is blurry, by blur level 0…2.
inline constexpr std::array<double, 3> kBlurLevels = {25.0, 60.0, 120.0};
// A photo with less contrast than this is flat rather than blurry.
inline constexpr double kMinBlurryContrast = 12.0;

// The setting clamped to 0…2, as an index into the level tables.
std::size_t level(int setting);

using PairSink = std::function<void(const std::string&, const std::string&)>;

// Calls pair once for every two photos whose grey signatures differ by at
// most 2.5 per byte on average and, when both carry one (see
// ExactPairFinder), whose fine signatures agree. Photos are compared only within one
// orientation-free pixel size, never within one burst, and screenshots only at equal known sizes.
void exactPhotoPairs(const std::vector<MediaItem>& items, const Signatures& sigs,
                     const PairSink& pair);

// What grouping needs from a scan that no setting changes: duplicate pairs
// and the near pairs that any similarity level could join, as item
// positions. Finding them is most of the work, so a caller that regroups the
// same scan under new settings prepares once. Valid only for the items it
// was made from, unchanged.
struct Prepared {
    struct NearPair {
        std::uint32_t a = 0;
        std::uint32_t b = 0;
        float distance = 0;
    };
    std::size_t itemCount = 0;
    std::vector<std::uint32_t> first; // each position → the first with its identifier
    std::vector<std::uint32_t> photos;
    std::vector<std::uint32_t> videos;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> duplicatePairs;
    std::vector<NearPair> nearPairs;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> keptApart; // see keepApart
};

Prepared prepare(const std::vector<MediaItem>& items, const Signatures& sigs, const NearMap& near);

// Pairs of item identifiers that never share a group (the user said "not the
// same"; see KeptApart).
using IdPairs = std::vector<std::pair<std::string, std::string>>;

// Replaces the preparation's kept-apart pairs. A group that would hold both
// items of a pair is split between them: joins are taken in the usual order
// (near pairs closest first) and a join that would bring a kept-apart pair
// together is left out. Pairs naming identifiers that are not among the
// items are ignored.
void keepApart(Prepared& prepared, const std::vector<MediaItem>& items, const IdPairs& pairs);

ScanResults build(const std::vector<MediaItem>& items, const Signatures& sigs, const NearMap& near,
                  const ScanSettings& settings);
// The same from a preparation of these very items; throws std::logic_error
// when it was made for a different number of items.
ScanResults build(const std::vector<MediaItem>& items, const Prepared& prepared,
                  const ScanSettings& settings);

// Bytes of the group's items that are not kept.
std::int64_t groupBytes(const ItemGroup& group);

} // namespace GroupBuilder
} // namespace quillaby
