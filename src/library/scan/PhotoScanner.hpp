// PhotoScanner: everything the photo side reads from or asks of the library,
// and the scan itself. A run walks the library oldest first in batches of 32,
// reuses the cached record of every asset whose modification time is
// unchanged, measures the others in parallel, feeds photos to a similarity
// window that records near pairs, and saves the cache every 40 batches (when
// a record changed since the last write) in the background, measuring on
// meanwhile. The measuring threads are started once per run.
//
// A scanner is made for one run and used from one thread; the static
// operations are safe from any thread (the library is thread-safe). The
// library and the cache must outlive the scanner.
#pragma once

#include "core/grouping/GroupBuilder.hpp"
#include "core/MediaItem.hpp"
#include "core/Progress.hpp"
#include "core/Status.hpp"
#include "library/PhotoAccess.hpp"
#include "library/PhotoLibrary.hpp"
#include "library/scan/ScanCache.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace quillaby {

class PhotoScanner {
public:
    struct Output {
        std::vector<MediaItem> items; // library order
        // Of every item whose record has one: a photo's grey then fine
        // signature, a video's encoded clip descriptor.
        Signatures sigs;
        NearMap near;          // of every item with at least one recorded pair
        bool complete = false; // false when the run was stopped

        bool operator==(const Output&) const = default;
    };
    struct Size {
        std::int64_t bytes = 0;
        bool estimated = false;
        bool operator==(const Size&) const = default;
    };
    // Asked before every batch; true stops the run there.
    using Cancelled = std::function<bool()>;

    static constexpr std::size_t kBatchSize = 32;   // bounds the pictures held at once
    static constexpr std::size_t kAheadBatches = 4; // measured ahead of the bookkeeping
    // A crash loses about 1,280 assets or 15 s of measuring, whichever is more:
    // saved every 40 batches ...
    static constexpr int kSaveEveryBatches = 40;
    // ... and no sooner than this after the last save: every save encodes all
    // records, which on a fast scan of a large library was gigabytes of text.
    static constexpr double kSecondsBetweenSaves = 15;
    static constexpr int kMeasureSide = 360;        // side of the picture measured
    static constexpr std::size_t kWindowCount = 24; // photos compared with each new one
    static constexpr double kWindowSeconds = 1200;  // … taken within 20 minutes
    static constexpr float kRecordBelow = 0.6f;     // loosest distance worth keeping

    // threads: how many measure at once; 0 sizes the pool to the machine.
    PhotoScanner(PhotoLibrary& library, ScanCache& cache, unsigned threads = 0);

    // Asks for access (the library prompts when it was never asked). Blocks.
    static PhotoAccess requestAccess(PhotoLibrary& library);
    // The item described by the asset's properties alone: bytes 0, not measured.
    static MediaItem meta(const AssetProperties& asset);
    // The sum of the resources' sizes, or an estimate from pixels and duration.
    static Size bytes(PhotoLibrary& library, const AssetProperties& asset);
    // The asset fitted in side × side: high quality first, then fast. Blocks.
    static std::optional<Picture> thumbnail(PhotoLibrary& library, const std::string& id, int side);
    // Deletes the assets after the user confirms. Status::cancelled when the
    // user declined; other errors pass through. Blocks.
    static Status deleteAssets(PhotoLibrary& library, const std::vector<std::string>& ids);
    // The identifiers among ids whose assets still exist.
    static std::vector<std::string> existing(PhotoLibrary& library,
                                             const std::vector<std::string>& ids);

    // Scans the whole library; see the header comment. Returns normally when
    // cancelled, with complete false and the items handled so far. progress
    // gets the scanning stage (assets handled of the assets in the library)
    // before the first batch and after each, on the calling thread.
    Output run(const Cancelled& cancelled = {}, const ProgressSink& progress = {});
    // The last scan's output without a scan: the assets as the library last
    // listed them (PhotoLibrary::fetchLast) that have a cache record of the
    // same modification, with their measurements. Looks at no file and
    // changes no record; complete as the cache says.
    Output last() const;
    // The items with the signatures and near pairs of their cache records.
    Output output(std::vector<MediaItem> items, bool complete) const;

    // Assets measured (not reused) by the last run.
    int measuredCount() const { return measured_; }

private:
    PhotoLibrary& library_;
    ScanCache& cache_;
    unsigned threads_;
    int measured_ = 0;
};

} // namespace quillaby
