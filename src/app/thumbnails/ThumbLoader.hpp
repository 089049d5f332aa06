// ThumbLoader: the pictures every screen shows of items, one loader per
// process. A request names a library asset or a file and a side in pixels;
// the answer is a picture covering side × side (aspect kept, never enlarged)
// or none. Answers come, in order of preference, from the memory cache
// (ThumbCache, key "<id>#<side>"), from the desktop's shared thumbnail cache
// (DesktopThumbnails, for files and for assets whose file the loader is told
// of), or are made on the loader's own thread pool: assets by the photo
// library, image files by the image-file helpers, other files as the icon
// theme's icon for their MIME type. A decoded picture is stored in both
// caches; a failure is stored nowhere, so the next request tries again.
//
// Threads: every member may be called from any thread; the done callback
// runs on a pool thread. A request cancelled before its turn never decodes.
// The destructor cancels what waits and waits for what runs; the library
// must outlive the loader, the loader every request's owner.
#pragma once

#include "app/thumbnails/DesktopThumbnails.hpp"
#include "app/thumbnails/ThumbCache.hpp"
#include "app/thumbnails/ThumbUrl.hpp"

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <QImage>
#include <QThreadPool>

namespace quillaby {

class PhotoLibrary;

class ThumbLoader {
public:
    static constexpr std::size_t kMaxCount = 600;         // pictures kept in memory
    static constexpr std::int64_t kMaxCost = 120'000'000; // about 114 MiB of square pictures
    // Pictures asked without a size (no sourceSize) are made at a tile's
    // double-resolution side.
    static constexpr int kDefaultSide = 320;

    struct Options {
        // Answers asset requests; none: assets have no picture.
        PhotoLibrary* library = nullptr;
        // The file behind an asset, so that assets share the desktop cache;
        // none, or nothing returned: the asset skips that cache.
        std::function<std::optional<std::filesystem::path>(const std::string& id)> assetFile;
        // The desktop thumbnail cache's root; none: not used.
        std::optional<std::filesystem::path> desktopCache;
        // Pictures made at once; 0: one per core.
        int threads = 0;
    };

    // What a loader did, for tests and benchmarks.
    struct Counts {
        int decoded = 0;          // pictures made (successfully or not)
        int fromDesktopCache = 0; // answered by a desktop cache entry
        int desktopWrites = 0;    // desktop cache entries written
        int cancelled = 0;        // requests dropped before making anything
    };

    // One request in flight. cancel() is safe at any time; once the request
    // started making its picture, that picture is still finished and cached.
    class Request {
    public:
        void cancel() { cancelled_.store(true); }
        bool isCancelled() const { return cancelled_.load(); }

    private:
        std::atomic<bool> cancelled_{false};
    };
    using Done = std::function<void(const QImage& image)>; // null image: no picture

    explicit ThumbLoader(Options options);
    ~ThumbLoader();
    ThumbLoader(const ThumbLoader&) = delete;
    ThumbLoader& operator=(const ThumbLoader&) = delete;

    // The picture in memory for the target at side; null when not cached.
    QImage cached(const ThumbUrl::Target& target, int side);
    // Queues the request; done is called exactly once, on a pool thread
    // (with a null image when cancelled or when no picture can be made).
    std::shared_ptr<Request> load(const ThumbUrl::Target& target, int side, Done done);
    // Makes the picture on the calling thread (blocking): what a queued
    // request does once its turn comes.
    QImage make(const ThumbUrl::Target& target, int side);

    // Blocks until every queued request has been answered.
    void waitForIdle();
    int threads() const { return pool_.maxThreadCount(); }
    Counts counts() const;
    ThumbCache& cache() { return cache_; }

private:
    std::optional<std::filesystem::path> fileOf(const ThumbUrl::Target& target) const;
    QImage decode(const ThumbUrl::Target& target, const std::optional<std::filesystem::path>& file,
                  int side);

    Options options_;
    ThumbCache cache_;
    std::optional<DesktopThumbnails> desktop_;
    QThreadPool pool_;
    std::atomic<bool> stopping_{false};
    std::atomic<int> decoded_{0};
    std::atomic<int> fromDesktop_{0};
    std::atomic<int> desktopWrites_{0};
    std::atomic<int> cancelled_{0};
};

} // namespace quillaby
