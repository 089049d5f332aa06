#include "core/grouping/ExactPairFinder.hpp"

#include "core/image/FineSignature.hpp"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <optional>
#include <span>
#include <thread>
#include <unordered_map>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace quillaby::ExactPairFinder {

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
    std::uint32_t grey; // length of its grey part
    long limit;         // grey length × 2.5, rounded down
    bool special;       // a screenshot or a burst shot: more rules apply
    bool shot;
    bool hasRows;
    bool hasFine; // a fine signature follows the grey one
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
bool withinLimit(const Signature& a, const Signature& b, std::size_t length, long limit) {
    constexpr std::size_t kChunk = 64;
    long sum = 0;
    for (std::size_t i = 0; i < length; i += kChunk) {
        const std::size_t end = std::min(length, i + kChunk);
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
    if (!withinLimit(*a.sig, *b.sig, a.grey, a.limit)) {
        return false;
    }
    // The grey signature cannot see colour or fine detail; edits differ there.
    return !a.hasFine || FineSignature::same(std::span(*a.sig).subspan(a.grey),
                                             std::span(*b.sig).subspan(b.grey));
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

} // namespace

void forEach(const std::vector<const MediaItem*>& items, const Signatures& sigs,
             const std::function<void(std::uint32_t, std::uint32_t)>& pair) {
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
        e.hasFine = sig.size() == kRowSignature + FineSignature::kBytes;
        e.grey = e.hasFine ? static_cast<std::uint32_t>(kRowSignature) : e.size;
        e.limit = static_cast<long>(e.grey * 5 / 2);
        e.special = item.isScreenshot || item.burstID.has_value();
        e.hasRows = e.grey == kRowSignature;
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
        e.mean = e.grey == 0 ? 0.0 : static_cast<double>(sum) / static_cast<double>(e.grey);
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

} // namespace quillaby::ExactPairFinder
