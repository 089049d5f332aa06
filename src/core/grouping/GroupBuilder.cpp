#include "core/grouping/GroupBuilder.hpp"

#include "core/grouping/BestPicker.hpp"
#include "core/grouping/ExactPairFinder.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numeric>
#include <optional>
#include <stdexcept>

namespace quillaby::GroupBuilder {

namespace {

bool sameBurst(const std::optional<std::string>& a, const std::optional<std::string>& b) {
    return a && b && *a == *b;
}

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
    void join(std::uint32_t a, std::uint32_t b) {
        a = root(a);
        b = root(b);
        if (a == b) {
            return;
        }
        if (size_[a] < size_[b]) {
            std::swap(a, b);
        }
        parent_[b] = a;
        size_[a] += size_[b];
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
};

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

} // namespace

std::size_t level(int setting) {
    return static_cast<std::size_t>(std::clamp(setting, 0, 2));
}

std::int64_t groupBytes(const ItemGroup& group) {
    std::int64_t total = 0;
    for (const auto& item : group.items) {
        if (!group.keep.contains(item.id)) {
            total += item.bytes;
        }
    }
    return total;
}

void exactPhotoPairs(const std::vector<MediaItem>& items, const Signatures& sigs,
                     const PairSink& pair) {
    std::vector<const MediaItem*> ptrs;
    ptrs.reserve(items.size());
    for (const auto& item : items) {
        ptrs.push_back(&item);
    }
    ExactPairFinder::forEach(
        ptrs, sigs, [&](std::uint32_t a, std::uint32_t b) { pair(items[a].id, items[b].id); });
}

Prepared prepare(const std::vector<MediaItem>& items, const Signatures& sigs, const NearMap& near) {
    Prepared p;
    const auto n = static_cast<std::uint32_t>(items.size());
    p.itemCount = n;
    // Every position stands for the first item with its identifier.
    std::unordered_map<std::string_view, std::uint32_t> byID;
    byID.reserve(n);
    p.first.resize(n);
    for (std::uint32_t i = 0; i < n; ++i) {
        p.first[i] = byID.try_emplace(items[i].id, i).first->second;
        if (items[i].kind == MediaKind::photo) {
            p.photos.push_back(i);
        } else if (items[i].kind == MediaKind::video) {
            p.videos.push_back(i);
        }
    }

    std::unordered_map<std::string, std::uint32_t> firstVideoWithKey;
    for (auto i : p.videos) {
        const MediaItem& v = items[i];
        if (v.bytes <= 0 || !v.sizeKnown) {
            continue;
        }
        const auto tenths = static_cast<long long>(std::llround(v.duration * 10));
        const std::string key = "v-" + std::to_string(v.pixelWidth) + "x" +
                                std::to_string(v.pixelHeight) + "-" + std::to_string(tenths) + "-" +
                                std::to_string(v.bytes);
        auto [it, inserted] = firstVideoWithKey.try_emplace(key, p.first[i]);
        if (!inserted) {
            p.duplicatePairs.emplace_back(it->second, p.first[i]);
        }
    }
    std::vector<const MediaItem*> photoPtrs;
    photoPtrs.reserve(p.photos.size());
    for (auto i : p.photos) {
        photoPtrs.push_back(&items[i]);
    }
    ExactPairFinder::forEach(photoPtrs, sigs, [&](std::uint32_t a, std::uint32_t b) {
        p.duplicatePairs.emplace_back(p.first[p.photos[a]], p.first[p.photos[b]]);
    });

    auto eligible = [&](const std::string& id) -> std::optional<std::uint32_t> {
        auto it = byID.find(id);
        if (it == byID.end()) {
            return std::nullopt;
        }
        const MediaItem& m = items[it->second];
        if (m.kind != MediaKind::photo || m.isScreenshot) {
            return std::nullopt;
        }
        return it->second;
    };
    for (const auto& [a, neighbours] : near) {
        const auto ia = eligible(a);
        if (!ia) {
            continue;
        }
        for (const auto& [b, distance] : neighbours) {
            // No level joins anything farther (or a distance that is no number).
            if (!(distance <= kSimilarityLevels.back())) {
                continue;
            }
            const auto ib = eligible(b);
            if (!ib || sameBurst(items[*ia].burstID, items[*ib].burstID)) {
                continue;
            }
            p.nearPairs.push_back(Prepared::NearPair{*ia, *ib, distance});
        }
    }
    return p;
}

ScanResults build(const std::vector<MediaItem>& items, const Signatures& sigs, const NearMap& near,
                  const ScanSettings& settings) {
    return build(items, prepare(items, sigs, near), settings);
}

ScanResults build(const std::vector<MediaItem>& items, const Prepared& prepared,
                  const ScanSettings& settings) {
    if (prepared.itemCount != items.size()) {
        throw std::logic_error("GroupBuilder::build: prepared for other items");
    }
    const auto n = static_cast<std::uint32_t>(items.size());
    const auto& first = prepared.first;
    const auto& photos = prepared.photos;
    const auto& videos = prepared.videos;
    auto membersOf = [&](const std::vector<std::uint32_t>& positions) {
        std::vector<MediaItem> members;
        members.reserve(positions.size());
        for (auto pos : positions) {
            members.push_back(items[first[pos]]);
        }
        return members;
    };

    ScanResults out;
    out.checked = static_cast<int>(n);
    out.date = now();

    // Exact duplicates.
    std::vector<std::uint32_t> keeper(n);
    std::iota(keeper.begin(), keeper.end(), 0u);
    {
        Components sets(n);
        for (const auto& [a, b] : prepared.duplicatePairs) {
            sets.join(a, b);
        }
        std::vector<ItemGroup> groups;
        for (const auto& positions : sets.groups(first)) {
            auto members = membersOf(positions);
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
                keeper[first[pos]] = keptAt;
            }
            groups.push_back(ItemGroup{"d-" + *kept, std::move(members), {*kept}});
        }
        std::stable_sort(groups.begin(), groups.end(), [](const ItemGroup& a, const ItemGroup& b) {
            return groupBytes(a) > groupBytes(b);
        });
        out.categories[Category::duplicates] =
            groupedResult(Category::duplicates, std::move(groups));
    }

    // Similar photos: each duplicate stands in through its keeper.
    {
        const float threshold = kSimilarityLevels[level(settings.similarity)];
        Components sets(n);
        for (const auto& pair : prepared.nearPairs) {
            if (pair.distance <= threshold && keeper[pair.a] != keeper[pair.b]) {
                sets.join(keeper[pair.a], keeper[pair.b]);
            }
        }
        std::vector<ItemGroup> groups;
        for (const auto& positions : sets.groups(first)) {
            auto members = membersOf(positions);
            auto kept = BestPicker::scored(members);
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
        out.categories[Category::similar] = groupedResult(Category::similar, std::move(groups));
    }

    // Screenshots, newest first; undated last.
    {
        std::vector<std::uint32_t> picked;
        for (auto i : photos) {
            if (items[i].isScreenshot) {
                picked.push_back(i);
            }
        }
        out.categories[Category::screenshots] = flat(
            Category::screenshots, sortedCopies(items, picked, [](const auto& a, const auto& b) {
                return a.date && (!b.date || *a.date > *b.date);
            }));
    }

    // Screen recordings and large videos, largest first.
    {
        const std::int64_t limit =
            static_cast<std::int64_t>(std::max(1, settings.largeVideoMB)) * 1'000'000;
        std::vector<std::uint32_t> recordings;
        std::vector<std::uint32_t> large;
        for (auto i : videos) {
            if (items[i].isScreenRecording) {
                recordings.push_back(i);
            }
            if (items[i].bytes >= limit) {
                large.push_back(i);
            }
        }
        out.categories[Category::screenRecordings] =
            flat(Category::screenRecordings, sortedCopies(items, recordings, largerFirst));
        out.categories[Category::largeVideos] =
            flat(Category::largeVideos, sortedCopies(items, large, largerFirst));
    }

    // Blurry photos, blurriest first.
    {
        const double threshold = kBlurLevels[level(settings.blur)];
        std::vector<std::uint32_t> picked;
        for (auto i : photos) {
            const MediaItem& p = items[i];
            if (!p.isScreenshot && p.sharpness >= 0 && p.sharpness < threshold &&
                p.contrast >= kMinBlurryContrast) {
                picked.push_back(i);
            }
        }
        out.categories[Category::blurry] =
            flat(Category::blurry, sortedCopies(items, picked, [](const auto& a, const auto& b) {
                     return a.sharpness < b.sharpness;
                 }));
    }

    // Bursts, in the order of their first shot.
    {
        std::vector<std::string_view> burstOrder;
        std::unordered_map<std::string_view, std::vector<std::uint32_t>> shots;
        for (auto i : photos) {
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
            const auto& picked = shots[burst];
            if (picked.size() < 2) {
                continue;
            }
            std::vector<MediaItem> members;
            for (auto i : picked) {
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
            groups.push_back(
                ItemGroup{"b-" + std::string(burst), std::move(members), std::move(keep)});
        }
        out.categories[Category::bursts] = groupedResult(Category::bursts, std::move(groups));
    }

    // Live Photos, largest first.
    {
        std::vector<std::uint32_t> picked;
        for (auto i : photos) {
            if (items[i].isLive) {
                picked.push_back(i);
            }
        }
        out.categories[Category::livePhotos] =
            flat(Category::livePhotos, sortedCopies(items, picked, largerFirst));
    }
    return out;
}

} // namespace quillaby::GroupBuilder
