#include "core/grouping/BestPicker.hpp"

#include "core/TextOrder.hpp"

#include <algorithm>
#include <cmath>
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

bool allVideos(std::span<const MediaItem> items) {
    return std::all_of(items.begin(), items.end(),
                       [](const MediaItem& m) { return m.kind == MediaKind::video; });
}

// How deep a comparison under the original rule goes before the two differ:
// favourite, pixels, length, date, bytes, identifier.
int originalDepth(const MediaItem& a, const MediaItem& b) {
    return a.favorite != b.favorite                                 ? 0
           : a.pixels() != b.pixels()                               ? 1
           : std::abs(a.duration - b.duration) > kSameLengthSeconds ? 2
           : a.date != b.date                                       ? 3
           : a.bytes != b.bytes                                     ? 4
                                                                    : 5;
}

// True when candidate replaces current under the original rule.
bool originalWins(const MediaItem& candidate, const MediaItem& current) {
    switch (originalDepth(candidate, current)) {
    case 0:
        return candidate.favorite;
    case 1:
        return candidate.pixels() > current.pixels();
    case 2:
        return candidate.duration > current.duration;
    case 3:
        // A copy is made after its original; an absent date loses.
        return candidate.date && (!current.date || *candidate.date < *current.date);
    case 4:
        return candidate.bytes > current.bytes;
    default:
        return textLess(candidate.id, current.id);
    }
}

// The score rule's parts for one group.
struct Scorer {
    std::int64_t topPixels = 0;
    double topSharpness = 0;

    explicit Scorer(std::span<const MediaItem> items);
    double sharpPart(const MediaItem& item) const {
        return topSharpness > 0 && item.sharpness >= 0
                   ? std::min(1.0, item.sharpness / (kSharpEnough * topSharpness))
                   : 0.0;
    }
    double sizePart(const MediaItem& item) const {
        return topPixels > 0 ? static_cast<double>(item.pixels()) / static_cast<double>(topPixels)
                             : 0.0;
    }
    double score(const MediaItem& item) const {
        return 0.6 * sharpPart(item) + 0.4 * sizePart(item) + (item.favorite ? 2.0 : 0.0);
    }
};

Scorer::Scorer(std::span<const MediaItem> items) {
    for (const auto& item : items) {
        topPixels = std::max(topPixels, item.pixels());
    }
    // Sharpness is measured on a drawing of at most 256 px, so a small copy
    // (shrunk with a sharper filter, often sharpened for the web) can measure
    // sharper than its original: one under a quarter of the largest pixel
    // count sets no top sharpness.
    for (const auto& item : items) {
        if (item.pixels() * kComparablePixels >= topPixels) {
            topSharpness = std::max(topSharpness, item.sharpness);
        }
    }
}

const MediaItem* find(std::span<const MediaItem> items, const std::string& id) {
    for (const auto& item : items) {
        if (item.id == id) {
            return &item;
        }
    }
    return nullptr;
}

// The oldest-copy rule's keys in order; how deep a comparison of the choice
// with another item went before they differed.
Reason oldestCopyReason(std::span<const MediaItem> items, const MediaItem& choice) {
    int deepest = 0;
    for (const auto& item : items) {
        if (&item == &choice) {
            continue;
        }
        const int depth = item.favorite != choice.favorite ? 0
                          : item.date != choice.date       ? 1
                          : item.bytes != choice.bytes     ? 2
                                                           : 3;
        deepest = std::max(deepest, depth);
    }
    constexpr Reason byDepth[] = {Reason::favorite, Reason::oldest, Reason::largerFile,
                                  Reason::firstByName};
    return byDepth[deepest];
}

Reason scoreReason(std::span<const MediaItem> items, const MediaItem& choice) {
    const Scorer scorer(items);
    // The closest rival: the best score among the others.
    const MediaItem* rival = nullptr;
    for (const auto& item : items) {
        if (&item != &choice && (!rival || scorer.score(item) > scorer.score(*rival))) {
            rival = &item;
        }
    }
    if (choice.favorite != rival->favorite) {
        return Reason::favorite;
    }
    if (scorer.score(choice) == scorer.score(*rival)) {
        return choice.bytes != rival->bytes ? Reason::largerFile : Reason::firstByName;
    }
    const double bySharpness = 0.6 * (scorer.sharpPart(choice) - scorer.sharpPart(*rival));
    const double byPixels = 0.4 * (scorer.sizePart(choice) - scorer.sizePart(*rival));
    return bySharpness >= byPixels ? Reason::sharper : Reason::morePixels;
}

} // namespace

std::optional<std::string> scored(std::span<const MediaItem> items) {
    if (items.empty()) {
        return std::nullopt;
    }
    const Scorer scorer(items);
    const auto score = [&](const MediaItem& item) { return scorer.score(item); };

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

std::optional<std::string> original(std::span<const MediaItem> items) {
    if (items.empty()) {
        return std::nullopt;
    }
    const MediaItem* choice = &items.front();
    for (const auto& item : items.subspan(1)) {
        if (originalWins(item, *choice)) {
            choice = &item;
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
    if (category != Category::bursts && allVideos(in)) {
        return original(in);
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

std::optional<Reason> reason(std::span<const MediaItem> in, Category category) {
    const std::optional<std::string> id = best(in, category);
    const MediaItem* choice = id ? find(in, *id) : nullptr;
    if (!choice) {
        return std::nullopt;
    }
    if (in.size() == 1) {
        return Reason::only;
    }
    if (category == Category::duplicates) {
        return oldestCopyReason(in, *choice);
    }
    if (category == Category::bursts && choice->burstPick) {
        return Reason::burstPick;
    }
    if (category != Category::bursts && allVideos(in)) {
        int deepest = 0;
        for (const auto& item : in) {
            if (&item != choice) {
                deepest = std::max(deepest, originalDepth(item, *choice));
            }
        }
        constexpr Reason byDepth[] = {Reason::favorite, Reason::morePixels, Reason::longer,
                                      Reason::oldest,   Reason::largerFile, Reason::firstByName};
        return byDepth[deepest];
    }
    return scoreReason(in, *choice);
}

} // namespace quillaby::BestPicker
