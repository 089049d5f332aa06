#include "GroupBuilder.hpp"

#include "BestPicker.hpp"
#include "UnionFind.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <unordered_set>

namespace quillaby::GroupBuilder {

namespace {

// Most partners one photo is compared with inside a size bucket.
constexpr std::size_t kMaxPartners = 400;
// Largest average byte difference of two signatures of one picture.
constexpr double kMaxMeanDifference = 2.5;

struct Entry {
    const std::string* id;
    const Signature* sig;
    double mean;
    const std::optional<std::string>* burst;
    bool shot;
    std::int64_t bytes;
};

bool sameBurst(const std::optional<std::string>& a, const std::optional<std::string>& b) {
    return a && b && *a == *b;
}

bool signaturesMatch(const Signature& a, const Signature& b) {
    if (a.empty() || a.size() != b.size()) {
        return false;
    }
    const auto limit = static_cast<long>(std::floor(static_cast<double>(a.size()) * 2.5));
    long sum = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        sum += std::abs(static_cast<int>(a[i]) - static_cast<int>(b[i]));
        if (sum > limit) {
            return false;
        }
    }
    return true;
}

template <typename Less> std::vector<MediaItem> stableSorted(std::vector<MediaItem> v, Less less) {
    std::stable_sort(v.begin(), v.end(), less);
    return v;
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
    std::unordered_map<std::string, std::vector<Entry>> buckets;
    for (const auto& item : items) {
        auto it = sigs.find(item.id);
        if (it == sigs.end()) {
            continue;
        }
        const Signature& sig = it->second;
        double sum = 0;
        for (auto b : sig) {
            sum += b;
        }
        const double mean = sig.empty() ? 0.0 : sum / static_cast<double>(sig.size());
        const int small = std::min(item.pixelWidth, item.pixelHeight);
        const int large = std::max(item.pixelWidth, item.pixelHeight);
        buckets[std::to_string(small) + "x" + std::to_string(large)].push_back(
            Entry{&item.id, &sig, mean, &item.burstID, item.isScreenshot,
                  item.sizeKnown ? item.bytes : -1});
    }
    for (auto& [key, bucket] : buckets) {
        if (bucket.size() < 2) {
            continue;
        }
        std::stable_sort(bucket.begin(), bucket.end(),
                         [](const Entry& a, const Entry& b) { return a.mean < b.mean; });
        for (std::size_t i = 0; i < bucket.size(); ++i) {
            const Entry& a = bucket[i];
            const std::size_t last = std::min(bucket.size() - 1, i + kMaxPartners);
            for (std::size_t j = i + 1; j <= last; ++j) {
                const Entry& b = bucket[j];
                if (b.mean - a.mean > kMaxMeanDifference) {
                    break;
                }
                if (sameBurst(*a.burst, *b.burst)) {
                    continue;
                }
                if ((a.shot || b.shot) && (a.bytes <= 0 || a.bytes != b.bytes)) {
                    continue;
                }
                if (signaturesMatch(*a.sig, *b.sig)) {
                    pair(*a.id, *b.id);
                }
            }
        }
    }
}

ScanResults build(const std::vector<MediaItem>& items, const Signatures& sigs, const NearMap& near,
                  const ScanSettings& settings) {
    std::unordered_map<std::string_view, const MediaItem*> byID;
    byID.reserve(items.size());
    std::vector<std::string> order;
    order.reserve(items.size());
    std::vector<MediaItem> photos;
    std::vector<MediaItem> videos;
    for (const auto& item : items) {
        byID.try_emplace(item.id, &item);
        order.push_back(item.id);
        if (item.kind == MediaKind::photo) {
            photos.push_back(item);
        } else if (item.kind == MediaKind::video) {
            videos.push_back(item);
        }
    }
    auto membersOf = [&](const std::vector<std::string>& ids) {
        std::vector<MediaItem> members;
        for (const auto& id : ids) {
            if (auto it = byID.find(id); it != byID.end()) {
                members.push_back(*it->second);
            }
        }
        return members;
    };

    ScanResults out;
    out.checked = static_cast<int>(items.size());
    out.date = now();

    // Exact duplicates.
    std::unordered_map<std::string, std::string> keeperOf;
    {
        UnionFind uf;
        std::unordered_map<std::string, std::string> firstVideoWithKey;
        for (const auto& v : videos) {
            if (v.bytes <= 0 || !v.sizeKnown) {
                continue;
            }
            const auto tenths = static_cast<long long>(std::llround(v.duration * 10));
            const std::string key = "v-" + std::to_string(v.pixelWidth) + "x" +
                                    std::to_string(v.pixelHeight) + "-" + std::to_string(tenths) +
                                    "-" + std::to_string(v.bytes);
            auto [it, inserted] = firstVideoWithKey.try_emplace(key, v.id);
            if (!inserted) {
                uf.unite(it->second, v.id);
            }
        }
        exactPhotoPairs(photos, sigs,
                        [&](const std::string& a, const std::string& b) { uf.unite(a, b); });
        std::vector<ItemGroup> groups;
        for (const auto& ids : uf.groups(order)) {
            auto members = membersOf(ids);
            if (members.size() < 2) {
                continue;
            }
            auto kept = BestPicker::best(members, Category::duplicates);
            if (!kept) {
                continue;
            }
            for (const auto& m : members) {
                keeperOf[m.id] = *kept;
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
        auto eligible = [&](const std::string& id) -> const MediaItem* {
            auto it = byID.find(id);
            if (it == byID.end()) {
                return nullptr;
            }
            const MediaItem* m = it->second;
            return m->kind == MediaKind::photo && !m->isScreenshot ? m : nullptr;
        };
        auto standIn = [&](const std::string& id) -> const std::string& {
            auto it = keeperOf.find(id);
            return it == keeperOf.end() ? id : it->second;
        };
        UnionFind uf;
        for (const auto& [a, neighbours] : near) {
            const MediaItem* ma = eligible(a);
            if (!ma) {
                continue;
            }
            for (const auto& [b, distance] : neighbours) {
                if (!(distance <= threshold)) {
                    continue;
                }
                const MediaItem* mb = eligible(b);
                if (!mb || sameBurst(ma->burstID, mb->burstID)) {
                    continue;
                }
                const std::string& sa = standIn(ma->id);
                const std::string& sb = standIn(mb->id);
                if (sa != sb) {
                    uf.unite(sa, sb);
                }
            }
        }
        std::vector<ItemGroup> groups;
        for (const auto& ids : uf.groups(order)) {
            auto members = membersOf(ids);
            if (members.size() < 2) {
                continue;
            }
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
        std::vector<MediaItem> shots;
        for (const auto& p : photos) {
            if (p.isScreenshot) {
                shots.push_back(p);
            }
        }
        out.categories[Category::screenshots] = flat(
            Category::screenshots, stableSorted(std::move(shots), [](const auto& a, const auto& b) {
                return a.date && (!b.date || *a.date > *b.date);
            }));
    }

    // Screen recordings and large videos, largest first.
    {
        const std::int64_t limit =
            static_cast<std::int64_t>(std::max(1, settings.largeVideoMB)) * 1'000'000;
        std::vector<MediaItem> recordings;
        std::vector<MediaItem> large;
        for (const auto& v : videos) {
            if (v.isScreenRecording) {
                recordings.push_back(v);
            }
            if (v.bytes >= limit) {
                large.push_back(v);
            }
        }
        out.categories[Category::screenRecordings] =
            flat(Category::screenRecordings, stableSorted(std::move(recordings), largerFirst));
        out.categories[Category::largeVideos] =
            flat(Category::largeVideos, stableSorted(std::move(large), largerFirst));
    }

    // Blurry photos, blurriest first.
    {
        const double threshold = kBlurLevels[level(settings.blur)];
        std::vector<MediaItem> blurry;
        for (const auto& p : photos) {
            if (!p.isScreenshot && p.sharpness >= 0 && p.sharpness < threshold &&
                p.contrast >= kMinBlurryContrast) {
                blurry.push_back(p);
            }
        }
        out.categories[Category::blurry] = flat(
            Category::blurry, stableSorted(std::move(blurry), [](const auto& a, const auto& b) {
                return a.sharpness < b.sharpness;
            }));
    }

    // Bursts, in the order of their first shot.
    {
        std::vector<std::string> burstOrder;
        std::unordered_map<std::string, std::vector<MediaItem>> shots;
        for (const auto& p : photos) {
            if (!p.burstID) {
                continue;
            }
            auto [it, inserted] = shots.try_emplace(*p.burstID);
            if (inserted) {
                burstOrder.push_back(*p.burstID);
            }
            it->second.push_back(p);
        }
        std::vector<ItemGroup> groups;
        for (const auto& burst : burstOrder) {
            auto& members = shots[burst];
            if (members.size() < 2) {
                continue;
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
            groups.push_back(ItemGroup{"b-" + burst, std::move(members), std::move(keep)});
        }
        out.categories[Category::bursts] = groupedResult(Category::bursts, std::move(groups));
    }

    // Live Photos, largest first.
    {
        std::vector<MediaItem> live;
        for (const auto& p : photos) {
            if (p.isLive) {
                live.push_back(p);
            }
        }
        out.categories[Category::livePhotos] =
            flat(Category::livePhotos, stableSorted(std::move(live), largerFirst));
    }
    return out;
}

} // namespace quillaby::GroupBuilder
