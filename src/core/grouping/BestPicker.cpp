#include "core/grouping/BestPicker.hpp"

#include "core/TextOrder.hpp"

#include <algorithm>
#include <vector>

namespace quillaby::BestPicker {

namespace {

// A member at least this share of the top sharpness counts as fully sharp:
// re-encoding and resampling move the measure by tens of percent (a JPEG 60
// copy measures about as sharp as its original, a shrunk copy up to twice as
// sharp), while a real blur takes it to a tenth. Among sharp-enough members
// pixels decide, then bytes.
constexpr double kSharpEnough = 0.5;
// Members with less than 1 / this of the largest pixel count are not
// compared on sharpness with it.
constexpr std::int64_t kComparablePixels = 4;

// True when candidate replaces current under the oldest-copy rule.
bool olderCopyWins(const MediaItem& candidate, const MediaItem& current) {
    if (candidate.favorite != current.favorite) {
        return candidate.favorite;
    }
    // An absent date counts as the most distant future.
    if (candidate.date != current.date) {
        if (!candidate.date) {
            return false;
        }
        if (!current.date) {
            return true;
        }
        return *candidate.date < *current.date;
    }
    if (candidate.bytes != current.bytes) {
        return candidate.bytes > current.bytes;
    }
    return textLess(candidate.id, current.id);
}

std::string oldestCopy(std::span<const MediaItem> items) {
    const MediaItem* choice = &items.front();
    for (const auto& item : items.subspan(1)) {
        if (olderCopyWins(item, *choice)) {
            choice = &item;
        }
    }
    return choice->id;
}

} // namespace

std::optional<std::string> scored(std::span<const MediaItem> items) {
    if (items.empty()) {
        return std::nullopt;
    }
    std::int64_t topPixels = 0;
    for (const auto& item : items) {
        topPixels = std::max(topPixels, item.pixels());
    }
    // Sharpness is measured on a drawing of at most 256 px, so a small copy
    // (shrunk with a sharper filter, often sharpened for the web) can measure
    // sharper than its original: one under a quarter of the largest pixel
    // count sets no top sharpness.
    double topSharpness = 0;
    for (const auto& item : items) {
        if (item.pixels() * kComparablePixels >= topPixels) {
            topSharpness = std::max(topSharpness, item.sharpness);
        }
    }
    auto score = [&](const MediaItem& item) {
        const double sharp = topSharpness > 0 && item.sharpness >= 0
                                 ? std::min(1.0, item.sharpness / (kSharpEnough * topSharpness))
                                 : 0.0;
        const double size =
            topPixels > 0 ? static_cast<double>(item.pixels()) / static_cast<double>(topPixels)
                          : 0.0;
        const double fav = item.favorite ? 2.0 : 0.0;
        return 0.6 * sharp + 0.4 * size + fav;
    };

    const MediaItem* choice = &items.front();
    double choiceScore = score(*choice);
    for (const auto& item : items.subspan(1)) {
        const double s = score(item);
        bool wins = false;
        if (s != choiceScore) {
            wins = s > choiceScore;
        } else if (item.bytes != choice->bytes) {
            wins = item.bytes > choice->bytes;
        } else {
            wins = textLess(item.id, choice->id);
        }
        if (wins) {
            choice = &item;
            choiceScore = s;
        }
    }
    return choice->id;
}

std::optional<std::string> best(std::span<const MediaItem> in, Category category) {
    if (in.empty()) {
        return std::nullopt;
    }
    if (category == Category::duplicates) {
        return oldestCopy(in);
    }
    if (category == Category::bursts) {
        for (const auto& item : in) {
            if (item.burstPick) {
                return item.id;
            }
        }
    }
    return scored(in);
}

} // namespace quillaby::BestPicker
