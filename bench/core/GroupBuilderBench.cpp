// Figures for the grouping core on synthetic libraries shaped like real ones:
// a few per cent exact copies, a few neighbours per photo, bursts,
// screenshots and videos.
#include "core/grouping/GroupBuilder.hpp"
#include "core/grouping/UnionFind.hpp"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <random>

namespace quillaby {
namespace {

struct Library {
    std::vector<MediaItem> items;
    Signatures sigs;
    NearMap near;
};

Library makeLibrary(int count, bool oneBucket = false) {
    std::mt19937 rng(42);
    std::uniform_int_distribution<int> byte(0, 255);
    std::uniform_real_distribution<double> unit(0, 1);
    const std::pair<int, int> sizes[] = {{4032, 3024}, {3024, 4032}, {4000, 3000},
                                         {1920, 1080}, {1170, 2532}, {2048, 1536}};
    Library lib;
    lib.items.reserve(count);
    double when = 1.5e9;
    for (int i = 0; i < count; ++i) {
        MediaItem m;
        m.id = "IMG_" + std::to_string(100000 + i) + "/L0/001";
        when += unit(rng) * 600;
        m.date = dateFromSecondsSince1970(when);
        const auto [w, h] = oneBucket ? sizes[0] : sizes[i % 6];
        m.pixelWidth = w;
        m.pixelHeight = h;
        m.bytes = 1'000'000 + static_cast<std::int64_t>(unit(rng) * 4'000'000);
        m.sharpness = unit(rng) * 400;
        m.contrast = unit(rng) * 80;
        const double kind = unit(rng);
        if (kind < 0.05) {
            m.kind = MediaKind::video;
            m.duration = unit(rng) * 120;
            m.bytes *= 30;
            m.isScreenRecording = kind < 0.01;
        } else if (kind < 0.12) {
            m.isScreenshot = true;
        } else if (kind < 0.18) {
            m.burstID = "burst-" + std::to_string(i / 8);
            m.burstPick = kind < 0.13;
        }
        m.isLive = unit(rng) < 0.2;
        m.favorite = unit(rng) < 0.03;
        if (m.kind == MediaKind::photo) {
            Signature sig(256);
            // A copy of an earlier photo for ~3 %, with a little noise.
            if (i > 10 && unit(rng) < 0.03) {
                const auto& src = lib.items[i - 1 - static_cast<int>(unit(rng) * 10)];
                auto it = lib.sigs.find(src.id);
                if (it != lib.sigs.end()) {
                    sig = it->second;
                    sig[byte(rng)] ^= 1;
                    m.pixelWidth = src.pixelWidth;
                    m.pixelHeight = src.pixelHeight;
                }
            } else {
                // Real 16 × 16 thumbnails: an overall brightness, smooth
                // regions and some detail.
                const double base = 30 + unit(rng) * 190;
                const double gx = (unit(rng) - 0.5) * 8;
                const double gy = (unit(rng) - 0.5) * 8;
                for (int y = 0; y < 16; ++y) {
                    for (int x = 0; x < 16; ++x) {
                        const double v =
                            base + gx * (x - 8) + gy * (y - 8) + (unit(rng) - 0.5) * 60;
                        sig[y * 16 + x] = static_cast<std::uint8_t>(std::clamp(v, 0.0, 255.0));
                    }
                }
            }
            lib.sigs.emplace(m.id, std::move(sig));
            // A few neighbours among the photos just before.
            auto& near = lib.near[m.id];
            for (int k = 1; k <= 3 && i - k >= 0; ++k) {
                near.emplace(lib.items[i - k].id, static_cast<float>(unit(rng) * 0.6));
            }
        }
        lib.items.push_back(std::move(m));
    }
    return lib;
}

void BM_Build(benchmark::State& state) {
    const Library lib = makeLibrary(static_cast<int>(state.range(0)));
    std::size_t groups = 0;
    for (auto _ : state) {
        const ScanResults r = GroupBuilder::build(lib.items, lib.sigs, lib.near, ScanSettings{});
        groups = r.categories.at(Category::duplicates).groups.size() +
                 r.categories.at(Category::similar).groups.size();
        benchmark::DoNotOptimize(r);
    }
    state.counters["groups"] = static_cast<double>(groups);
}
BENCHMARK(BM_Build)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);

// A change of setting: the app regroups from the scan's preparation.
void BM_Regroup(benchmark::State& state) {
    const Library lib = makeLibrary(static_cast<int>(state.range(0)));
    const auto prepared = GroupBuilder::prepare(lib.items, lib.sigs, lib.near);
    ScanSettings settings;
    for (auto _ : state) {
        settings.similarity = (settings.similarity + 1) % 3;
        const ScanResults r = GroupBuilder::build(lib.items, prepared, settings);
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_Regroup)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);

void BM_ExactPairsOneBucket(benchmark::State& state) {
    Library lib = makeLibrary(static_cast<int>(state.range(0)), true);
    std::vector<MediaItem> photos;
    for (auto& m : lib.items) {
        if (m.kind == MediaKind::photo) {
            m.isScreenshot = false;
            photos.push_back(m);
        }
    }
    std::size_t pairs = 0;
    for (auto _ : state) {
        pairs = 0;
        GroupBuilder::exactPhotoPairs(photos, lib.sigs,
                                      [&](const std::string&, const std::string&) { ++pairs; });
    }
    state.counters["pairs"] = static_cast<double>(pairs);
}
BENCHMARK(BM_ExactPairsOneBucket)->Arg(100'000)->Unit(benchmark::kMillisecond);

void BM_UnionFindMillionJoins(benchmark::State& state) {
    std::vector<std::string> ids;
    for (int i = 0; i < 1'000'000; ++i) {
        ids.push_back("asset-" + std::to_string(static_cast<long long>(i) * 7919 % 1'000'003));
    }
    std::mt19937 rng(7);
    std::uniform_int_distribution<std::size_t> pick(0, ids.size() - 1);
    std::vector<std::pair<std::size_t, std::size_t>> joins(1'000'000);
    for (auto& j : joins) {
        j = {pick(rng), pick(rng)};
    }
    for (auto _ : state) {
        UnionFind uf;
        for (const auto& [a, b] : joins) {
            uf.unite(ids[a], ids[b]);
        }
        benchmark::DoNotOptimize(uf.groups(ids).size());
    }
}
BENCHMARK(BM_UnionFindMillionJoins)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace quillaby
