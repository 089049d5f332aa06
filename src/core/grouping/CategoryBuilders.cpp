#include "core/grouping/CategoryBuilders.hpp"

#include "core/grouping/BestPicker.hpp"

#include <algorithm>
#include <numeric>
#include <optional>
#include <unordered_map>

namespace quillaby::GroupBuilder {

namespace {

// Disjoint sets over item positions. Only the partition matters to the
// grouping (groups are listed in item order), so unlike UnionFind the root is
// whatever keeps the trees flat.
class Components {
public:
    explicit Components(std::size_t n) : parent_(n), size_(n, 1) {
        std::iota(parent_.begin(), parent_.end(), 0u);
    }
    std::uint32_t root(std::uint32_t i) {
        while (parent_[i] != i) {
            parent_[i] = parent_[parent_[i]];
            i = parent_[i];
        }
        return i;
    }
    // Two elements that never share a set; call before any join.
    void forbid(std::uint32_t a, std::uint32_t b) {
        if (a != b) {
            apart_[a].push_back(b);
            apart_[b].push_back(a);
        }
    }
    // Joins the two sets unless that would bring a forbidden pair together;
    // false when refused.
    bool join(std::uint32_t a, std::uint32_t b) {
        a = root(a);
        b = root(b);
        if (a == b) {
            return true;
        }
        if (size_[a] < size_[b]) {
            std::swap(a, b);
        }
        if (!apart_.empty()) {
            const auto small = apart_.find(b);
            if (small != apart_.end()) {
                for (auto other : small->second) {
                    if (root(other) == a) {
                        return false;
                    }
                }
                auto moved = std::move(small->second);
                apart_.erase(small);
                auto& big = apart_[a];
                big.insert(big.end(), moved.begin(), moved.end());
            }
        }
        parent_[b] = a;
        size_[a] += size_[b];
        return true;
    }
    // Members (positions of `at`) of every set of two or more, listed by
    // first member; `at` maps each listed position to its set element.
    std::vector<std::vector<std::uint32_t>> groups(const std::vector<std::uint32_t>& at) {
        std::unordered_map<std::uint32_t, std::size_t> slotOfRoot;
        std::vector<std::vector<std::uint32_t>> out;
        for (std::uint32_t pos = 0; pos < at.size(); ++pos) {
            const std::uint32_t r = root(at[pos]);
            if (size_[r] < 2) {
                continue;
            }
            auto [it, inserted] = slotOfRoot.try_emplace(r, out.size());
            if (inserted) {
                out.emplace_back();
            }
            out[it->second].push_back(pos);
        }
        return out;
    }

private:
    std::vector<std::uint32_t> parent_;
    std::vector<std::uint32_t> size_;
    // Root → elements its set may never join; empty when nothing is kept apart.
    std::unordered_map<std::uint32_t, std::vector<std::uint32_t>> apart_;
};

// What every builder reads. The exact-duplicate sets are found once, before
// any builder runs, because similar photos see each set through its kept copy.
struct Input {
    const std::vector<MediaItem>& items;
    const Prepared& prepared;
    const ScanSettings& settings;
    std::vector<ItemGroup> duplicateGroups; // in item order, unsorted
    std::vector<std::uint32_t> keeper;      // each position → its set's kept copy, or itself
};

std::vector<MediaItem> membersOf(const Input& in, const std::vector<std::uint32_t>& positions) {
    std::vector<MediaItem> members;
    members.reserve(positions.size());
    for (auto pos : positions) {
        members.push_back(in.items[in.prepared.first[pos]]);
    }
    return members;
}

void findDuplicates(Input& in) {
    const auto& items = in.items;
    const auto& first = in.prepared.first;
    const auto n = static_cast<std::uint32_t>(items.size());
    in.keeper.resize(n);
    std::iota(in.keeper.begin(), in.keeper.end(), 0u);
    Components sets(n);
    for (const auto& [a, b] : in.prepared.keptApart) {
        sets.forbid(a, b);
    }
    for (const auto& [a, b] : in.prepared.duplicatePairs) {
        sets.join(a, b);
    }
    for (const auto& positions : sets.groups(first)) {
        auto members = membersOf(in, positions);
        auto kept = BestPicker::best(members, Category::duplicates);
        if (!kept) {
            continue;
        }
        std::uint32_t keptAt = first[positions.front()];
        for (auto pos : positions) {
            if (items[first[pos]].id == *kept) {
                keptAt = first[pos];
                break;
            }
        }
        for (auto pos : positions) {
            in.keeper[first[pos]] = keptAt;
        }
        in.duplicateGroups.push_back(ItemGroup{"d-" + *kept, std::move(members), {*kept}});
    }
}

template <typename Less>
std::vector<MediaItem> sortedCopies(const std::vector<MediaItem>& items,
                                    const std::vector<std::uint32_t>& picked, Less less) {
    std::vector<MediaItem> out;
    out.reserve(picked.size());
    for (auto i : picked) {
        out.push_back(items[i]);
    }
    std::stable_sort(out.begin(), out.end(), less);
    return out;
}

bool largerFirst(const MediaItem& a, const MediaItem& b) {
    return a.bytes > b.bytes;
}

CategoryResult flat(Category c, std::vector<MediaItem> items) {
    CategoryResult r = CategoryResult::empty(c);
    r.items = std::move(items);
    return r;
}

CategoryResult groupedResult(Category c, std::vector<ItemGroup> groups) {
    CategoryResult r = CategoryResult::empty(c);
    r.groups = std::move(groups);
    return r;
}

// Positions of the photos (or videos) that pass the test.
template <typename Test>
std::vector<std::uint32_t> picked(const Input& in, const std::vector<std::uint32_t>& positions,
                                  Test test) {
    std::vector<std::uint32_t> out;
    for (auto i : positions) {
        if (test(in.items[i])) {
            out.push_back(i);
        }
    }
    return out;
}

// Most bytes freed first.
CategoryResult duplicates(const Input& in) {
    std::vector<ItemGroup> groups = in.duplicateGroups;
    std::stable_sort(groups.begin(), groups.end(), [](const ItemGroup& a, const ItemGroup& b) {
        return groupBytes(a) > groupBytes(b);
    });
    return groupedResult(Category::duplicates, std::move(groups));
}

// Look-alike photos, and copies of one video clip (video pairs join videos
// only). Each duplicate stands in through its kept copy; favourites are kept too.
CategoryResult similar(const Input& in) {
    const auto& keeper = in.keeper;
    const float threshold = kSimilarityLevels[level(in.settings.similarity)];
    Components sets(in.items.size());
    auto joinAll = [&](const auto& nearPairs) {
        for (const auto& pair : nearPairs) {
            if (pair.distance <= threshold && keeper[pair.a] != keeper[pair.b]) {
                sets.join(keeper[pair.a], keeper[pair.b]);
            }
        }
    };
    if (in.prepared.keptApart.empty()) {
        joinAll(in.prepared.nearPairs);
    } else {
        // With pairs kept apart the order of joins decides where a group
        // splits: the closest look-alikes join first.
        for (const auto& [a, b] : in.prepared.keptApart) {
            sets.forbid(keeper[a], keeper[b]);
        }
        auto closestFirst = in.prepared.nearPairs;
        std::stable_sort(closestFirst.begin(), closestFirst.end(),
                         [](const auto& x, const auto& y) { return x.distance < y.distance; });
        joinAll(closestFirst);
    }
    std::vector<ItemGroup> groups;
    for (const auto& positions : sets.groups(in.prepared.first)) {
        auto members = membersOf(in, positions);
        // Photos by the score rule; copies of one video clip keep their original.
        auto kept = BestPicker::best(members, Category::similar);
        if (!kept) {
            continue;
        }
        std::set<std::string> keep{*kept};
        for (const auto& m : members) {
            if (m.favorite) {
                keep.insert(m.id);
            }
        }
        groups.push_back(ItemGroup{"s-" + *kept, std::move(members), std::move(keep)});
    }
    return groupedResult(Category::similar, std::move(groups));
}

// Newest first; undated last.
CategoryResult screenshots(const Input& in) {
    const auto shots =
        picked(in, in.prepared.photos, [](const MediaItem& m) { return m.isScreenshot; });
    return flat(Category::screenshots,
                sortedCopies(in.items, shots, [](const MediaItem& a, const MediaItem& b) {
                    return a.date && (!b.date || *a.date > *b.date);
                }));
}

// Largest first.
CategoryResult screenRecordings(const Input& in) {
    const auto recordings =
        picked(in, in.prepared.videos, [](const MediaItem& m) { return m.isScreenRecording; });
    return flat(Category::screenRecordings, sortedCopies(in.items, recordings, largerFirst));
}

// At least the set number of megabytes, largest first.
CategoryResult largeVideos(const Input& in) {
    const std::int64_t limit =
        static_cast<std::int64_t>(std::max(1, in.settings.largeVideoMB)) * 1'000'000;
    const auto large =
        picked(in, in.prepared.videos, [&](const MediaItem& m) { return m.bytes >= limit; });
    return flat(Category::largeVideos, sortedCopies(in.items, large, largerFirst));
}

// Blurriest first; screenshots and flat pictures are never blurry.
CategoryResult blurry(const Input& in) {
    const double threshold = kBlurLevels[level(in.settings.blur)];
    const auto soft = picked(in, in.prepared.photos, [&](const MediaItem& p) {
        return !p.isScreenshot && p.sharpness >= 0 && p.sharpness < threshold &&
               p.contrast >= kMinBlurryContrast;
    });
    return flat(Category::blurry,
                sortedCopies(in.items, soft, [](const MediaItem& a, const MediaItem& b) {
                    return a.sharpness < b.sharpness;
                }));
}

// In the order of their first shot; the pick (else the best shot), key shots
// and favourites are kept.
CategoryResult bursts(const Input& in) {
    const auto& items = in.items;
    std::vector<std::string_view> burstOrder;
    std::unordered_map<std::string_view, std::vector<std::uint32_t>> shots;
    for (auto i : in.prepared.photos) {
        if (!items[i].burstID) {
            continue;
        }
        auto [it, inserted] = shots.try_emplace(*items[i].burstID);
        if (inserted) {
            burstOrder.push_back(*items[i].burstID);
        }
        it->second.push_back(i);
    }
    std::vector<ItemGroup> groups;
    for (const auto& burst : burstOrder) {
        const auto& positions = shots[burst];
        if (positions.size() < 2) {
            continue;
        }
        std::vector<MediaItem> members;
        for (auto i : positions) {
            members.push_back(items[i]);
        }
        std::optional<std::string> kept;
        for (const auto& m : members) {
            if (m.burstPick) {
                kept = m.id;
                break;
            }
        }
        if (!kept) {
            kept = BestPicker::scored(members);
        }
        if (!kept) {
            continue;
        }
        std::set<std::string> keep{*kept};
        for (const auto& m : members) {
            if (m.burstKey || m.favorite) {
                keep.insert(m.id);
            }
        }
        groups.push_back(ItemGroup{"b-" + std::string(burst), std::move(members), std::move(keep)});
    }
    return groupedResult(Category::bursts, std::move(groups));
}

// Largest first.
CategoryResult livePhotos(const Input& in) {
    const auto live = picked(in, in.prepared.photos, [](const MediaItem& m) { return m.isLive; });
    return flat(Category::livePhotos, sortedCopies(in.items, live, largerFirst));
}

struct Builder {
    Category category;
    CategoryResult (*build)(const Input&);
};

constexpr std::array<Builder, kAllCategories.size()> kBuilders = {{
    {Category::duplicates, duplicates},
    {Category::similar, similar},
    {Category::screenshots, screenshots},
    {Category::screenRecordings, screenRecordings},
    {Category::largeVideos, largeVideos},
    {Category::blurry, blurry},
    {Category::bursts, bursts},
    {Category::livePhotos, livePhotos},
}};

constexpr bool inCategoryOrder() {
    for (std::size_t i = 0; i < kBuilders.size(); ++i) {
        if (kBuilders[i].category != kAllCategories[i] || kBuilders[i].build == nullptr) {
            return false;
        }
    }
    return true;
}
static_assert(inCategoryOrder(), "one builder per category, in category order");

} // namespace

std::map<Category, CategoryResult> buildCategories(const std::vector<MediaItem>& items,
                                                   const Prepared& prepared,
                                                   const ScanSettings& settings) {
    Input in{items, prepared, settings, {}, {}};
    findDuplicates(in);
    std::map<Category, CategoryResult> out;
    for (const Builder& b : kBuilders) {
        out.emplace(b.category, b.build(in));
    }
    return out;
}

} // namespace quillaby::GroupBuilder
