// scan_bench: figures for the photo scan. Prints, never fails.
//   scan_bench generate OUT [--photos N] [--videos N] [--corpus DIR] [--size WxH]
//       writes a library of JPEGs (12 MP unless --size says otherwise), copies,
//       bursts, screenshots and videos
//   scan_bench folder DIR
//       a full scan with an empty cache, then a rescan of the unchanged
//       library by a fresh library object: seconds, photos per second,
//       pictures decoded and files opened
//   scan_bench synthetic [N]
//       a rescan of N in-memory assets (default 100,000) whose measurements
//       are all cached: seconds per step and the peak memory of the process
#include "core/grouping/GroupBuilder.hpp"
#include "library/FolderLibrary.hpp"
#include "library/IdentifierText.hpp"
#include "library/InMemoryLibrary.hpp"
#include "library/prompts/InMemoryAccessPrompt.hpp"
#include "library/prompts/InMemoryConfirmPrompt.hpp"
#include "library/scan/PhotoScanner.hpp"
#include "library/scan/ScanCache.hpp"
#include "library/trash/InMemoryTrashCan.hpp"
#include "LibraryMaker.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <QGuiApplication>
#include <random>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace quillaby;
namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;
double since(Clock::time_point t) {
    return std::chrono::duration<double>(Clock::now() - t).count();
}

// Counts the pictures asked of a library.
class CountingLibrary final : public PhotoLibrary {
public:
    explicit CountingLibrary(PhotoLibrary& inner) : inner_(inner) {}
    std::atomic<int> pictures{0};
    std::atomic<int> clips{0};
    LibraryAuthorization authorizationStatus() const override {
        return inner_.authorizationStatus();
    }
    LibraryAuthorization requestAuthorization() override { return inner_.requestAuthorization(); }
    std::vector<AssetProperties> fetchAll(const std::function<void(std::size_t)>& p) override {
        return inner_.fetchAll(p);
    }
    std::vector<AssetProperties> fetch(const std::vector<std::string>& ids) override {
        return inner_.fetch(ids);
    }
    std::vector<AssetResource> resources(const std::string& id) override {
        return inner_.resources(id);
    }
    std::optional<Picture> pictureForMeasuring(const std::string& id, int side,
                                               Delivery d) override {
        ++pictures;
        return inner_.pictureForMeasuring(id, side, d);
    }
    std::optional<Picture> pictureForDisplay(const std::string& id, int side) override {
        return inner_.pictureForDisplay(id, side);
    }
    std::optional<ClipDescriptor> clipForMeasuring(const std::string& id) override {
        ++clips;
        return withClips ? inner_.clipForMeasuring(id) : std::nullopt;
    }
    bool withClips = true; // false: videos are not opened while measuring, as before clips
    Status deleteAssets(const std::vector<std::string>&) override {
        return Status::denied("benchmarks never delete");
    }
    std::optional<std::string> videoLocation(const std::string& id) override {
        return inner_.videoLocation(id);
    }

private:
    PhotoLibrary& inner_;
};

struct FolderRun {
    double seconds = 0;
    int photos = 0, videos = 0, pictures = 0, filesOpened = 0;
    double cpuSeconds = 0;                // of the whole process so far
    long peakAfterLoadKB = 0, peakKB = 0; // the process's peak after loading the cache, at the end
};

long peakKilobytes() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

double cpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

FolderRun scanFolder(const fs::path& root, const fs::path& work, bool withClips = true) {
    auto settings = newInMemorySettingsStore();
    settings->setText(FolderLibrary::kRootKey, IdentifierText::escape(root.string()));
    settings->setText(FolderLibrary::kAnswerKey, "allowed");
    InMemoryAccessPrompt access;
    InMemoryConfirmPrompt confirm;
    InMemoryTrashCan trash;
    std::atomic<int> opened{0};
    FolderLibrary::Options options;
    options.indexFile = work / "index.sqlite";
    options.onFileRead = [&](const fs::path&) { ++opened; };
    const auto start = Clock::now();
    FolderLibrary folder(*settings, access, confirm, trash, options);
    CountingLibrary library(folder);
    library.withClips = withClips;
    ScanCache cache(work / "scan-cache.json");
    FolderRun r;
    r.peakAfterLoadKB = peakKilobytes();
    PhotoScanner scanner(library, cache);
    const auto out = scanner.run();
    r.seconds = since(start);
    r.cpuSeconds = cpuSeconds();
    r.peakKB = peakKilobytes();
    for (const auto& item : out.items) {
        (item.kind == MediaKind::video ? r.videos : r.photos)++;
    }
    r.pictures = library.pictures;
    r.filesOpened = opened;
    return r;
}

// The reference of an unchanged rescan: a stat walk of the same tree by
// find (the size and modification time of every file), output discarded.
double statWalkSeconds(const fs::path& root) {
    const std::string command =
        "find '" + root.string() + "' -printf '%s %T@ %p\\n' > /dev/null 2>&1";
    const auto start = Clock::now();
    if (std::system(command.c_str()) != 0) {
        return -1;
    }
    return since(start);
}

struct FileIdentity {
    ino_t inode = 0;
    timespec changed{};
};
FileIdentity identity(const fs::path& file) {
    struct stat st {};
    ::stat(file.c_str(), &st);
    return {st.st_ino, st.st_ctim};
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

int folder(const fs::path& root) {
    const fs::path work = fs::temp_directory_path() / ("scan-bench-" + std::to_string(::getpid()));
    fs::remove_all(work);
    fs::create_directories(work);
    const FolderRun full = scanFolder(root, work);
    std::printf("full scan: %d photos, %d videos in %.2f s: %.1f photos/s (%d pictures decoded)\n",
                full.photos, full.videos, full.seconds, full.photos / full.seconds, full.pictures);
    // Rescans and stat walks in turn, so that both see the same machine.
    constexpr int kRounds = 3;
    std::vector<double> rescans, walks;
    bool rewritten = false;
    for (int r = 0; r < kRounds; ++r) {
        const FileIdentity before = identity(work / "scan-cache.json");
        const FolderRun again = scanFolder(root, work);
        const FileIdentity after = identity(work / "scan-cache.json");
        // A rewrite replaces the file (new inode); a redate changes only its times.
        rewritten = rewritten || before.inode != after.inode;
        rescans.push_back(again.seconds);
        walks.push_back(statWalkSeconds(root));
        std::printf("rescan of the unchanged library: %.3f s, %d pictures decoded, %d files "
                    "opened; find -printf stat walk: %.3f s\n",
                    again.seconds, again.pictures, again.filesOpened, walks.back());
    }
    std::printf("rescan vs stat walk: median %.3f s / %.3f s = %.2fx; cache file rewritten by "
                "an unchanged rescan: %s\n",
                median(rescans), median(walks), median(rescans) / median(walks),
                rewritten ? "yes" : "no");
    // What the videos' clip descriptors add to a full scan: full scans with
    // and without them in turn, each with an empty cache and index.
    if (full.videos > 0) {
        std::vector<double> with, without;
        for (int r = 0; r < 2; ++r) {
            for (bool clips : {false, true}) {
                const fs::path fresh = work / ("fresh-" + std::to_string(r) + (clips ? "c" : ""));
                fs::create_directories(fresh);
                (clips ? with : without).push_back(scanFolder(root, fresh, clips).seconds);
            }
        }
        std::printf("full scan with video clip descriptors %.2f s, without %.2f s (best of 2): "
                    "+%.1f %%\n",
                    *std::min_element(with.begin(), with.end()),
                    *std::min_element(without.begin(), without.end()),
                    100.0 * (*std::min_element(with.begin(), with.end()) /
                                 *std::min_element(without.begin(), without.end()) -
                             1.0));
    }
    fs::remove_all(work);
    return 0;
}

// One scan of DIR with its index and cache kept in WORK: the first run
// measures, every later one is an unchanged rescan (for timing whole processes).
int rescan(const fs::path& root, const fs::path& work) {
    fs::create_directories(work);
    const FolderRun run = scanFolder(root, work);
    std::printf("scan: %d photos, %d videos in %.3f s (%d pictures decoded); process CPU %.2f s, "
                "peak memory %.0f MB after loading the cache, %.0f MB at the end\n",
                run.photos, run.videos, run.seconds, run.pictures, run.cpuSeconds,
                run.peakAfterLoadKB / 1024.0, run.peakKB / 1024.0);
    return 0;
}

void fillSynthetic(InMemoryLibrary& library, int n) {
    for (int i = 0; i < n; ++i) {
        InMemoryLibrary::Asset a;
        char id[48];
        std::snprintf(id, sizeof id, "Photos/%04d/IMG_%06d.jpg", 2000 + i / 5000, i);
        a.properties.localIdentifier = id;
        a.properties.mediaType = i % 20 == 0 ? AssetMediaType::video : AssetMediaType::image;
        a.properties.creationDate = dateFromSecondsSince1970(1.0e9 + i * 120.0);
        a.properties.modificationDate = a.properties.creationDate;
        a.properties.pixelWidth = 4032;
        a.properties.pixelHeight = 3024;
        a.properties.mediaSubtypes = i % 50 == 3 ? kSubtypeScreenshot : 0;
        a.resources = {AssetResource{id, 2'000'000 + i}};
        a.makePicture = [](int, Delivery) { return std::optional<Picture>(); };
        library.add(std::move(a));
    }
}

// Writes the cache a full scan of the synthetic library would leave.
void writeSyntheticCache(int n, const fs::path& file) {
    ScanCache cache(file);
    std::mt19937 rng(1);
    for (int i = 0; i < n; ++i) {
        char id[48];
        std::snprintf(id, sizeof id, "Photos/%04d/IMG_%06d.jpg", 2000 + i / 5000, i);
        AssetRecord r;
        r.mod = 1.0e9 + i * 120.0;
        r.bytes = 2'000'000 + i;
        if (i % 20 != 0) {
            std::vector<std::uint8_t> sig(256);
            for (auto& b : sig) {
                b = static_cast<std::uint8_t>(rng());
            }
            r.sig = std::move(sig);
            r.sharp = 50 + i % 200;
            r.contrast = 30 + i % 40;
            if (i % 3 == 0) {
                char other[48];
                std::snprintf(other, sizeof other, "Photos/%04d/IMG_%06d.jpg",
                              2000 + (i - 1) / 5000, i - 1);
                r.near = std::unordered_map<std::string, float>{{other, 0.3f + (i % 7) * 0.04f}};
            }
        }
        cache.records()[id] = std::move(r);
    }
    cache.save(true);
}

int synthetic(int n) {
    const fs::path file = fs::temp_directory_path() /
                          ("scan-bench-synthetic-" + std::to_string(::getpid()) + ".json");
    writeSyntheticCache(n, file);
    std::printf("synthetic library: %d assets, cache file %.1f MB\n", n,
                static_cast<double>(fs::file_size(file)) / 1e6);
    std::fflush(stdout);
    // Measured in a fresh process so that the peak belongs to the rescan alone.
    const pid_t child = ::fork();
    if (child == 0) {
        auto t = Clock::now();
        InMemoryLibrary library;
        fillSynthetic(library, n);
        const double makeSeconds = since(t);
        const long libraryKB = peakKilobytes();
        t = Clock::now();
        ScanCache cache(file);
        const double loadSeconds = since(t);
        t = Clock::now();
        PhotoScanner scanner(library, cache);
        const auto out = scanner.run();
        const double runSeconds = since(t);
        t = Clock::now();
        const auto results = GroupBuilder::build(out.items, out.sigs, out.near, ScanSettings{});
        const double buildSeconds = since(t);
        std::printf("  in-memory library made in %.2f s (%.0f MB resident)\n", makeSeconds,
                    libraryKB / 1024.0);
        std::printf("  cache load %.2f s, scanner run %.2f s (%d measured, %d pictures), "
                    "grouping %.2f s: rescan %.2f s\n",
                    loadSeconds, runSeconds, scanner.measuredCount(),
                    library.counters().measuringPictures, buildSeconds,
                    loadSeconds + runSeconds + buildSeconds);
        std::printf("  peak memory of the process: %.0f MB (%d items, %zu groups of similar)\n",
                    peakKilobytes() / 1024.0, results.checked,
                    results.result(Category::similar).groups.size());
        std::fflush(stdout);
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    fs::remove(file);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv); // Qt's image readers need a Gui application
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() >= 2 && args[0] == "generate") {
        bench::LibraryPlan plan;
        fs::path corpus = "/work/shared/corpus";
        for (std::size_t i = 2; i + 1 < args.size(); i += 2) {
            if (args[i] == "--photos") {
                plan.photos = std::stoi(args[i + 1]);
            } else if (args[i] == "--videos") {
                plan.videos = std::stoi(args[i + 1]);
            } else if (args[i] == "--corpus") {
                corpus = args[i + 1];
            } else if (args[i] == "--size") {
                std::sscanf(args[i + 1].c_str(), "%dx%d", &plan.width, &plan.height);
            }
        }
        const auto t = Clock::now();
        const int n = bench::makeLibrary(corpus / "photos", corpus / "videos", args[1], plan);
        std::printf("generated %d files in %.1f s\n", n, since(t));
        return 0;
    }
    if (args.size() == 2 && args[0] == "folder") {
        return folder(args[1]);
    }
    if (args.size() == 3 && args[0] == "rescan") {
        return rescan(args[1], args[2]);
    }
    if (!args.empty() && args[0] == "synthetic") {
        return synthetic(args.size() > 1 ? std::stoi(args[1]) : 100000);
    }
    std::cerr << "usage: scan_bench generate OUT [--photos N] [--videos N] [--corpus DIR] "
                 "[--size WxH]\n"
                 "       scan_bench folder DIR\n"
                 "       scan_bench rescan DIR WORK\n"
                 "       scan_bench synthetic [N]\n";
    return 2;
}
