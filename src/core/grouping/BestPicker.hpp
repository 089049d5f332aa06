// BestPicker: which item of a group of alike items to suggest keeping.
// Stateless and pure.
#pragma once

#include "core/Category.hpp"
#include "core/MediaItem.hpp"

#include <optional>
#include <span>
#include <string>

namespace quillaby::BestPicker {

// Duplicates: the oldest copy (favourites first). Bursts: the first user
// pick, else the score rule. Copies of one clip (a group of videos only):
// the original rule. Elsewhere: the score rule. Nothing when empty.
std::optional<std::string> best(std::span<const MediaItem> in, Category category);

// The best-scoring item: 0.6 × relative sharpness + 0.4 × relative pixel
// count + 2 for a favourite; ties go to more bytes, then the first identifier
// in text order. Relative sharpness is against the sharpest member with at
// least a quarter of the largest pixel count, and half of that counts as 1.
// Nothing when empty.
std::optional<std::string> scored(std::span<const MediaItem> items);

// Of copies of one video clip, the original: a favourite first, then the
// most pixels, then the longest (lengths within kSameLengthSeconds count as
// one), then the oldest (a copy is made after its original; undated last),
// then the larger file, then the first identifier in text order. Never a
// smaller or shorter copy over its original. Nothing when empty.
inline constexpr double kSameLengthSeconds = 0.5;
std::optional<std::string> original(std::span<const MediaItem> items);

// Which rule made best() choose its item over the others: the first rule in
// which the choice beats its closest rival.
enum class Reason {
    only,        // the group's one item
    favorite,    // a favourite, the others are not
    oldest,      // the oldest copy
    largerFile,  // as old (or as good) as another, and the larger file
    firstByName, // alike in every way; the first identifier in text order
    burstPick,   // the shot the user picked in the burst
    sharper,     // sharpness decided more than pixels
    morePixels,  // pixels decided more than sharpness
    longer,      // as many pixels as another copy of the clip, and longer
};
// Why best() chooses what it chooses; nothing when empty.
std::optional<Reason> reason(std::span<const MediaItem> in, Category category);

} // namespace quillaby::BestPicker
