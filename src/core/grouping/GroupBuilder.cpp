#include "core/grouping/GroupBuilder.hpp"

#include "core/grouping/CategoryBuilders.hpp"
#include "core/grouping/ExactPairFinder.hpp"
#include "core/video/ClipMatch.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <stdexcept>

namespace quillaby::GroupBuilder {

namespace {

bool sameBurst(const std::optional<std::string>& a, const std::optional<std::string>& b) {
    return a && b && *a == *b;
}

// Videos that are copies of one clip become near pairs at their clip
// distance, so that the similarity levels cut them as they cut photos.
// Videos are compared only with videos whose length a trim could explain.
void clipPairs(const std::vector<MediaItem>& items, const Signatures& sigs, Prepared& p) {
    struct Clip {
        std::uint32_t at;
        ClipDescriptor descriptor;
    };
    std::vector<Clip> clips;
    for (auto i : p.videos) {
        if (p.first[i] != i) {
            continue;
        }
        const auto it = sigs.find(items[i].id);
        if (it == sigs.end()) {
            continue;
        }
        if (auto d = ClipDescriptor::decode(it->second)) {
            clips.push_back({i, std::move(*d)});
        }
    }
    std::stable_sort(clips.begin(), clips.end(), [](const Clip& a, const Clip& b) {
        return a.descriptor.duration < b.descriptor.duration;
    });
    for (std::size_t a = 0; a < clips.size(); ++a) {
        for (std::size_t b = a + 1;
             b < clips.size() &&
             clips[b].descriptor.duration - clips[a].descriptor.duration <=
                 std::max(ClipMatch::kMaxTrimSeconds, ClipMatch::kSameLengthSeconds);
             ++b) {
            const float d = ClipMatch::distance(clips[a].descriptor, clips[b].descriptor);
            if (d <= kSimilarityLevels.back()) {
                const auto [x, y] = std::minmax(clips[a].at, clips[b].at);
                p.nearPairs.push_back(Prepared::NearPair{x, y, d});
            }
        }
    }
}

} // namespace

std::size_t level(int setting) {
    return static_cast<std::size_t>(std::clamp(setting, 0, 2));
}

std::int64_t groupBytes(const ItemGroup& group) {
    std::int64_t total = 0;
    for (const auto& item : group.items) {
        if (!group.keep.contains(item.id) && !group.locked.contains(item.id)) {
            total += item.freeableBytes();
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
    clipPairs(items, sigs, p);
    return p;
}

void keepApart(Prepared& prepared, const std::vector<MediaItem>& items, const IdPairs& pairs) {
    prepared.keptApart.clear();
    if (pairs.empty() || prepared.itemCount != items.size()) {
        return;
    }
    std::unordered_map<std::string_view, std::uint32_t> at;
    for (std::uint32_t i = 0; i < items.size(); ++i) {
        at.try_emplace(items[i].id, prepared.first[i]);
    }
    for (const auto& [a, b] : pairs) {
        const auto ia = at.find(a);
        const auto ib = at.find(b);
        if (ia != at.end() && ib != at.end() && ia->second != ib->second) {
            prepared.keptApart.emplace_back(ia->second, ib->second);
        }
    }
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
    ScanResults out;
    out.checked = static_cast<int>(items.size());
    out.date = now();
    out.categories = buildCategories(items, prepared, settings);
    return out;
}

} // namespace quillaby::GroupBuilder
