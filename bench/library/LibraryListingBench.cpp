// Figures for listing a folder library: 10,000 photos made by copying the
// sample corpus's camera JPEGs (each with EXIF) into 100 folders, listed with
// their properties cold (no index: every file is opened and its metadata
// read) and warm (index present, nothing changed: no file is opened).
//
// QUILLABY_CORPUS names the corpus (default /work/shared/corpus);
// QUILLABY_BENCH_PHOTOS the number of photos (default 10000).
#include "core/SettingsStore.hpp"
#include "library/FolderLibrary.hpp"
#include "library/prompts/InMemoryAccessPrompt.hpp"
#include "library/prompts/InMemoryConfirmPrompt.hpp"
#include "library/trash/InMemoryTrashCan.hpp"

#include <algorithm>
#include <atomic>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <unistd.h>

namespace quillaby {
namespace {

namespace fs = std::filesystem;

// Samples larger than this are skipped: the benchmark is about many photos.
constexpr std::uintmax_t kMaxSampleBytes = 200 * 1024;

std::string env(const char* name, const char* fallback) {
    const char* v = std::getenv(name);
    return v != nullptr && v[0] != '\0' ? v : fallback;
}

bool hasExif(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::string head(64 * 1024, '\0');
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    head.resize(static_cast<std::size_t>(in.gcount()));
    return head.rfind("\xFF\xD8", 0) == 0 &&
           head.find(std::string("Exif\0\0", 6)) != std::string::npos;
}

struct Tree {
    fs::path base;
    fs::path root;
    std::size_t photos = 0;

    Tree() {
        base = fs::temp_directory_path() / ("quillaby-library-bench-" + std::to_string(::getpid()));
        root = base / "Pictures";
        std::vector<fs::path> samples;
        const fs::path corpus = fs::path(env("QUILLABY_CORPUS", "/work/shared/corpus")) / "exif";
        std::error_code ec;
        for (auto it = fs::recursive_directory_iterator(corpus, ec);
             !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
            auto ext = it->path().extension().string();
            std::transform(ext.begin(), ext.end(), ext.begin(), ::tolower);
            if (it->is_regular_file() && (ext == ".jpg" || ext == ".jpeg") &&
                it->file_size() <= kMaxSampleBytes && hasExif(it->path())) {
                samples.push_back(it->path());
            }
        }
        std::sort(samples.begin(), samples.end());
        const std::size_t wanted = std::stoul(env("QUILLABY_BENCH_PHOTOS", "10000"));
        if (samples.empty()) {
            std::cerr << "no JPEG with EXIF under " << corpus << "\n";
            return;
        }
        for (std::size_t i = 0; i < wanted; ++i) {
            const fs::path folder = root / ("folder-" + std::to_string(i % 100));
            fs::create_directories(folder);
            fs::copy_file(samples[i % samples.size()],
                          folder / ("IMG_" + std::to_string(i) + ".JPG"));
        }
        photos = wanted;
        std::cerr << "library: " << photos << " photos copied from " << samples.size()
                  << " corpus JPEGs with EXIF into " << root << "\n";
    }
    ~Tree() {
        std::error_code ec;
        fs::remove_all(base, ec);
    }
};

Tree& tree() {
    static Tree t;
    return t;
}

struct Services {
    std::unique_ptr<SettingsStore> settings = newInMemorySettingsStore();
    InMemoryAccessPrompt access;
    InMemoryConfirmPrompt confirm;
    InMemoryTrashCan trash;
    std::atomic<long> reads{0};

    std::unique_ptr<FolderLibrary> library(const fs::path& index) {
        access.allow(tree().root);
        FolderLibrary::Options o;
        o.indexFile = index;
        o.onFileRead = [this](const fs::path&) { ++reads; };
        auto lib = std::make_unique<FolderLibrary>(*settings, access, confirm, trash, o);
        lib->requestAuthorization();
        return lib;
    }
};

void ColdListing(benchmark::State& state) {
    Tree& t = tree();
    Services services;
    std::size_t assets = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const fs::path index = t.base / "cold-index.sqlite";
        for (const char* suffix : {"", "-wal", "-shm"}) {
            fs::remove(index.string() + suffix);
        }
        auto library = services.library(index);
        state.ResumeTiming();
        assets = library->fetchAll().size();
    }
    state.counters["assets"] = static_cast<double>(assets);
    state.counters["reads/iteration"] =
        static_cast<double>(services.reads) / static_cast<double>(state.iterations());
}

void WarmListing(benchmark::State& state) {
    Tree& t = tree();
    Services services;
    const fs::path index = t.base / "warm-index.sqlite";
    services.library(index)->fetchAll(); // fills the index
    services.reads = 0;
    std::size_t assets = 0;
    for (auto _ : state) {
        // A new service each time: only the index file carries over.
        auto library = services.library(index);
        assets = library->fetchAll().size();
    }
    state.counters["assets"] = static_cast<double>(assets);
    state.counters["reads/iteration"] =
        static_cast<double>(services.reads) / static_cast<double>(state.iterations());
}

BENCHMARK(ColdListing)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(WarmListing)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

} // namespace
} // namespace quillaby
