#include "GroupBuilder.hpp"

#include "BestPicker.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numeric>
#include <optional>
#include <thread>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace quillaby::GroupBuilder {

namespace {

// Most partners one photo is compared with inside a size bucket.
constexpr std::size_t kMaxPartners = 400;
// Largest average byte difference of two signatures of one picture.
constexpr double kMaxMeanDifference = 2.5;
// Signatures of this length also carry row sums, a cheap lower bound of
// their byte difference that rejects most unrelated photos.
constexpr std::size_t kRows = 16;
constexpr std::size_t kRowSignature = 256;

struct SigEntry {
    alignas(16) std::array<std::int16_t, kRows> rows;
    alignas(16) std::array<std::int16_t, 8> quadrants; // 8 × 8 corner sums, then zeros
    double mean;
    std::uint32_t item; // position in the caller's list
    std::uint32_t size; // signature length
    long limit;         // length × 2.5, rounded down
    bool special;       // a screenshot or a burst shot: more rules apply
    bool shot;
    bool hasRows;
    std::int64_t bytes;
    const Signature* sig;
    const std::optional<std::string>* burst;
};

bool sameBurst(const std::optional<std::string>& a, const std::optional<std::string>& b) {
    return a && b && *a == *b;
}

// The summed difference of the row sums. Like the quadrant sums, it can never
// exceed the summed byte difference (the sums of any partition of the pixels
// can only understate it), so a bound above the limit rejects a pair without
// reading the signatures. Most unrelated photos of equal mean brightness stop
// at one of the two.
template <std::size_t N>
int absDiffSum(const std::array<std::int16_t, N>& a, const std::array<std::int16_t, N>& b) {
#if defined(__SSE2__)
    static_assert(N % 8 == 0);
    const __m128i zero = _mm_setzero_si128();
    const __m128i ones = _mm_set1_epi16(1);
    __m128i sum = zero;
    for (std::size_t k = 0; k < N / 8; ++k) {
        const __m128i x = _mm_load_si128(reinterpret_cast<const __m128i*>(a.data()) + k);
        const __m128i y = _mm_load_si128(reinterpret_cast<const __m128i*>(b.data()) + k);
        const __m128i d = _mm_sub_epi16(x, y);
        sum = _mm_add_epi32(sum, _mm_madd_epi16(_mm_max_epi16(d, _mm_sub_epi16(zero, d)), ones));
    }
    sum = _mm_add_epi32(sum, _mm_shuffle_epi32(sum, _MM_SHUFFLE(1, 0, 3, 2)));
    sum = _mm_add_epi32(sum, _mm_shuffle_epi32(sum, _MM_SHUFFLE(2, 3, 0, 1)));
    return _mm_cvtsi128_si32(sum);
#else
    int bound = 0;
    for (std::size_t k = 0; k < N; ++k) {
        bound += std::abs(static_cast<int>(a[k]) - static_cast<int>(b[k]));
    }
    return bound;
#endif
}

// True when the summed byte difference stays within the limit. Sums a chunk
// at a time so the compiler can vectorise, and stops early once over.
bool withinLimit(const Signature& a, const Signature& b, long limit) {
    constexpr std::size_t kChunk = 64;
    long sum = 0;
    for (std::size_t i = 0; i < a.size(); i += kChunk) {
        const std::size_t end = std::min(a.size(), i + kChunk);
        int chunk = 0;
        for (std::size_t j = i; j < end; ++j) {
            chunk += std::abs(static_cast<int>(a[j]) - static_cast<int>(b[j]));
        }
        sum += chunk;
        if (sum > limit) {
            return false;
        }
    }
    return true;
}

inline bool signaturesMatch(const SigEntry& a, const SigEntry& b) {
    if (a.size == 0 || a.size != b.size) {
        return false;
    }
    if (a.hasRows) {
        if (absDiffSum(a.quadrants, b.quadrants) > a.limit ||
            absDiffSum(a.rows, b.rows) > a.limit) {
            return false;
        }
    }
    return withinLimit(*a.sig, *b.sig, a.limit);
}

// The pairs of one bucket whose first member lies in [begin, end).
template <typename Emit>
void scanBucket(const std::vector<SigEntry>& bucket, std::size_t begin, std::size_t end,
                Emit&& emit) {
    for (std::size_t i = begin; i < end; ++i) {
        const SigEntry& a = bucket[i];
        const std::size_t last = std::min(bucket.size() - 1, i + kMaxPartners);
        for (std::size_t j = i + 1; j <= last; ++j) {
            const SigEntry& b = bucket[j];
            if (b.mean - a.mean > kMaxMeanDifference) {
                break;
            }
            if (a.special || b.special) {
                if (sameBurst(*a.burst, *b.burst)) {
                    continue;
                }
                if ((a.shot || b.shot) && (a.bytes <= 0 || a.bytes != b.bytes)) {
                    continue;
                }
            }
            if (signaturesMatch(a, b)) {
                emit(a.item, b.item);
            }
        }
    }
}

// Below this many signatures a second thread costs more than it saves.
constexpr std::size_t kParallelFrom = 4096;

// Calls pair(i, j) with positions in items for every exact pair, from the
// calling thread. Large inputs are compared on every core.
template <typename Pair>
void forEachExactPair(const std::vector<const MediaItem*>& items, const Signatures& sigs,
                      Pair&& pair) {
    std::unordered_map<std::uint64_t, std::vector<SigEntry>> buckets;
    std::size_t count = 0;
    for (std::uint32_t i = 0; i < items.size(); ++i) {
        const MediaItem& item = *items[i];
        auto it = sigs.find(item.id);
        if (it == sigs.end()) {
            continue;
        }
        const Signature& sig = it->second;
        SigEntry e{};
        e.item = i;
        e.sig = &sig;
        e.burst = &item.burstID;
        e.shot = item.isScreenshot;
        e.size = static_cast<std::uint32_t>(sig.size());
        e.limit = static_cast<long>(sig.size() * 5 / 2);
        e.special = item.isScreenshot || item.burstID.has_value();
        e.hasRows = sig.size() == kRowSignature;
        e.bytes = item.sizeKnown ? item.bytes : -1;
        long sum = 0;
        if (e.hasRows) {
            for (std::size_t r = 0; r < kRows; ++r) {
                int left = 0;
                int right = 0;
                for (std::size_t k = 0; k < kRows / 2; ++k) {
                    left += sig[r * kRows + k];
                    right += sig[r * kRows + kRows / 2 + k];
                }
                e.rows[r] = static_cast<std::int16_t>(left + right);
                const std::size_t q = r < kRows / 2 ? 0 : 2;
                e.quadrants[q] = static_cast<std::int16_t>(e.quadrants[q] + left);
                e.quadrants[q + 1] = static_cast<std::int16_t>(e.quadrants[q + 1] + right);
                sum += left + right;
            }
        } else {
            for (auto v : sig) {
                sum += v;
            }
        }
        e.mean = sig.empty() ? 0.0 : static_cast<double>(sum) / static_cast<double>(sig.size());
        // Orientation-free size: a portrait and a landscape copy share a bucket.
        const auto small = static_cast<std::uint32_t>(std::min(item.pixelWidth, item.pixelHeight));
        const auto large = static_cast<std::uint32_t>(std::max(item.pixelWidth, item.pixelHeight));
        buckets[(std::uint64_t{small} << 32) | large].push_back(e);
        ++count;
    }
    for (auto& [key, bucket] : buckets) {
        std::stable_sort(bucket.begin(), bucket.end(),
                         [](const SigEntry& a, const SigEntry& b) { return a.mean < b.mean; });
    }

    const std::size_t threads =
        count < kParallelFrom ? 1
                              : std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, 8);
    if (threads == 1) {
        for (const auto& [key, bucket] : buckets) {
            scanBucket(bucket, 0, bucket.size(), pair);
        }
        return;
    }
    // Each worker takes every threads-th slice of every bucket and keeps its
    // pairs; they are handed over in slice order afterwards.
    constexpr std::size_t kSlice = 512;
    std::vector<std::vector<std::pair<std::uint32_t, std::uint32_t>>> found(threads);
    std::vector<std::thread> workers;
    for (std::size_t t = 0; t < threads; ++t) {
        workers.emplace_back([&, t] {
            std::size_t slice = 0;
            for (const auto& [key, bucket] : buckets) {
                for (std::size_t begin = 0; begin < bucket.size(); begin += kSlice, ++slice) {
                    if (slice % threads == t) {
                        scanBucket(
                            bucket, begin, std::min(bucket.size(), begin + kSlice),
                            [&](std::uint32_t a, std::uint32_t b) { found[t].emplace_back(a, b); });
                    }
                }
            }
        });
    }
    for (auto& w : workers) {
        w.join();
    }
    for (const auto& list : found) {
        for (const auto& [a, b] : list) {
            pair(a, b);
        }
    }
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
    forEachExactPair(ptrs, sigs,
                     [&](std::uint32_t a, std::uint32_t b) { pair(items[a].id, items[b].id); });
}

ScanResults build(const std::vector<MediaItem>& items, const Signatures& sigs, const NearMap& near,
                  const ScanSettings& settings) {
    const auto n = static_cast<std::uint32_t>(items.size());
    // Every position stands for the first item with its identifier.
    std::unordered_map<std::string_view, std::uint32_t> byID;
    byID.reserve(n);
    std::vector<std::uint32_t> first(n);
    std::vector<std::uint32_t> photos;
    std::vector<std::uint32_t> videos;
    for (std::uint32_t i = 0; i < n; ++i) {
        first[i] = byID.try_emplace(items[i].id, i).first->second;
        if (items[i].kind == MediaKind::photo) {
            photos.push_back(i);
        } else if (items[i].kind == MediaKind::video) {
            videos.push_back(i);
        }
    }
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
        std::unordered_map<std::string, std::uint32_t> firstVideoWithKey;
        for (auto i : videos) {
            const MediaItem& v = items[i];
            if (v.bytes <= 0 || !v.sizeKnown) {
                continue;
            }
            const auto tenths = static_cast<long long>(std::llround(v.duration * 10));
            const std::string key = "v-" + std::to_string(v.pixelWidth) + "x" +
                                    std::to_string(v.pixelHeight) + "-" + std::to_string(tenths) +
                                    "-" + std::to_string(v.bytes);
            auto [it, inserted] = firstVideoWithKey.try_emplace(key, first[i]);
            if (!inserted) {
                sets.join(it->second, first[i]);
            }
        }
        std::vector<const MediaItem*> photoPtrs;
        photoPtrs.reserve(photos.size());
        for (auto i : photos) {
            photoPtrs.push_back(&items[i]);
        }
        forEachExactPair(photoPtrs, sigs, [&](std::uint32_t a, std::uint32_t b) {
            sets.join(first[photos[a]], first[photos[b]]);
        });
        std::vector<ItemGroup> groups;
        for (const auto& positions : sets.groups(first)) {
            auto members = membersOf(positions);
            auto kept = BestPicker::best(members, Category::duplicates);
            if (!kept) {
                continue;
            }
            const std::uint32_t keptAt = byID.at(*kept);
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
        Components sets(n);
        for (const auto& [a, neighbours] : near) {
            const auto ia = eligible(a);
            if (!ia) {
                continue;
            }
            for (const auto& [b, distance] : neighbours) {
                if (!(distance <= threshold)) {
                    continue;
                }
                const auto ib = eligible(b);
                if (!ib || sameBurst(items[*ia].burstID, items[*ib].burstID)) {
                    continue;
                }
                if (keeper[*ia] != keeper[*ib]) {
                    sets.join(keeper[*ia], keeper[*ib]);
                }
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
