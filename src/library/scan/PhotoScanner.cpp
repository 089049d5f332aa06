#include "library/scan/PhotoScanner.hpp"

#include "core/grouping/SimilarityWindow.hpp"
#include "media/FeaturePrint.hpp"
#include "media/PhotoMeasure.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <unordered_set>

namespace quillaby {

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point t) {
    return std::chrono::duration<double>(Clock::now() - t).count();
}

double modSeconds(const AssetProperties& asset) {
    return asset.modificationDate ? secondsSince1970(*asset.modificationDate) : 0.0;
}

// The measurements of a cached record in the item.
void takeMeasures(MediaItem& item, const AssetRecord& r) {
    item.bytes = r.bytes;
    item.sharpness = r.sharp;
    item.contrast = r.contrast;
    item.sizeKnown = !(r.est && *r.est);
}

// A figure that came out as NaN or infinity counts as not measured, so that
// one odd picture can never make the cache file unwritable.
double figure(double value) {
    return std::isfinite(value) ? value : -1.0;
}

// Measures items [0, count) on threads started once for a whole run, in
// order of claim, up to a limit the caller moves forward. The caller waits
// for a prefix of the items and measures with the others while it waits, so
// no core idles at the end of a batch while the last picture of it is
// decoded, and the next batch is measured while the caller does its
// in-order bookkeeping.
class MeasureStream {
public:
    MeasureStream(unsigned threads, std::size_t count, std::function<void(std::size_t)> body)
        : body_(std::move(body)), count_(count), done_(count, 0) {
        for (unsigned t = 1; t < threads && t <= count; ++t) {
            helpers_.emplace_back([this] { help(); });
        }
    }
    ~MeasureStream() {
        stop();
        for (auto& t : helpers_) {
            t.join();
        }
    }
    MeasureStream(const MeasureStream&) = delete;
    MeasureStream& operator=(const MeasureStream&) = delete;

    // Returns when items [0, end) are measured; others may start below end + ahead.
    void waitFor(std::size_t end, std::size_t ahead) {
        std::unique_lock lock(mutex_);
        limit_ = std::max(limit_, std::min(count_, end + ahead));
        wake_.notify_all();
        while (finished_ < end) {
            if (next_ < end) {
                runOne(lock);
            } else {
                finishedOne_.wait(lock);
            }
        }
    }

    // No item starts any more; those under way finish.
    void stop() {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        wake_.notify_all();
    }

private:
    // Claims and measures the next item; called and returns with the lock held.
    void runOne(std::unique_lock<std::mutex>& lock) {
        const std::size_t k = next_++;
        lock.unlock();
        body_(k);
        lock.lock();
        done_[k] = 1;
        while (finished_ < count_ && done_[finished_] != 0) {
            ++finished_;
        }
        finishedOne_.notify_all();
    }

    void help() {
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [&] { return stopping_ || next_ < limit_ || next_ >= count_; });
            if (stopping_ || next_ >= count_) {
                return;
            }
            runOne(lock);
        }
    }

    const std::function<void(std::size_t)> body_;
    const std::size_t count_;
    std::vector<std::uint8_t> done_; // by item; under mutex_
    std::vector<std::thread> helpers_;
    std::mutex mutex_;
    std::condition_variable wake_, finishedOne_;
    std::size_t next_ = 0;     // the next item to claim
    std::size_t limit_ = 0;    // items below this may be claimed
    std::size_t finished_ = 0; // items [0, finished_) are measured
    bool stopping_ = false;
};

} // namespace

PhotoScanner::PhotoScanner(PhotoLibrary& library, ScanCache& cache, unsigned threads)
    : library_(library), cache_(cache),
      threads_(threads > 0 ? threads : std::max(1u, std::thread::hardware_concurrency())) {}

PhotoAccess PhotoScanner::requestAccess(PhotoLibrary& library) {
    return photoAccess(library.requestAuthorization());
}

MediaItem PhotoScanner::meta(const AssetProperties& asset) {
    MediaItem item;
    item.id = asset.localIdentifier;
    item.kind = asset.mediaType == AssetMediaType::video ? MediaKind::video : MediaKind::photo;
    item.bytes = 0;
    item.date = asset.creationDate;
    item.pixelWidth = asset.pixelWidth;
    item.pixelHeight = asset.pixelHeight;
    item.duration = asset.duration;
    item.favorite = asset.favorite;
    item.sharpness = -1;
    item.contrast = -1;
    item.isScreenshot = (asset.mediaSubtypes & kSubtypeScreenshot) != 0;
    item.isScreenRecording = (asset.mediaSubtypes & kSubtypeScreenRecording) != 0;
    item.isLive = (asset.mediaSubtypes & kSubtypeLivePhoto) != 0;
    item.burstID = asset.burstIdentifier;
    // Only the user's own pick counts; the camera's automatic pick does not.
    item.burstPick = (asset.burstSelectionTypes & kBurstUserPick) != 0;
    item.fileURL = std::nullopt;
    item.sizeKnown = true;
    item.burstKey = asset.representsBurst;
    return item;
}

PhotoScanner::Size PhotoScanner::bytes(PhotoLibrary& library, const AssetProperties& asset) {
    std::int64_t sum = 0;
    for (const auto& resource : library.resources(asset.localIdentifier)) {
        if (resource.fileSize && *resource.fileSize >= 1) {
            sum += *resource.fileSize;
        }
    }
    if (sum > 0) {
        return {sum, false};
    }
    double pixels = static_cast<double>(asset.pixelWidth) * static_cast<double>(asset.pixelHeight);
    if (pixels < 2) {
        pixels = 1;
    }
    const double estimate = asset.mediaType == AssetMediaType::video
                                ? std::max(asset.duration, 1.0) * pixels * 0.9
                                : pixels * 0.25;
    return {static_cast<std::int64_t>(estimate), true};
}

std::optional<Picture> PhotoScanner::thumbnail(PhotoLibrary& library, const std::string& id,
                                               int side) {
    if (auto picture = library.pictureForMeasuring(id, side, Delivery::highQuality)) {
        return picture;
    }
    return library.pictureForMeasuring(id, side, Delivery::fast);
}

Status PhotoScanner::deleteAssets(PhotoLibrary& library, const std::vector<std::string>& ids) {
    return library.deleteAssets(ids);
}

std::vector<std::string> PhotoScanner::existing(PhotoLibrary& library,
                                                const std::vector<std::string>& ids) {
    std::vector<std::string> out;
    for (const auto& asset : library.fetch(ids)) {
        out.push_back(asset.localIdentifier);
    }
    return out;
}

PhotoScanner::Output PhotoScanner::run(const Cancelled& cancelled, const ProgressSink& progress) {
    measured_ = 0;
    std::vector<AssetProperties> assets = library_.fetchAll();
    std::erase_if(assets, [](const AssetProperties& a) {
        return a.mediaType != AssetMediaType::image && a.mediaType != AssetMediaType::video;
    });
    const std::size_t total = assets.size();
    const auto report = [&](std::size_t done) {
        if (progress) {
            progress({Progress::Stage::scanning, static_cast<std::int64_t>(done),
                      static_cast<std::int64_t>(total)});
        }
    };
    report(0);

    std::vector<MediaItem> all;
    all.reserve(total);
    SimilarityWindow window(kWindowCount, kWindowSeconds, kRecordBelow);
    const SimilarityWindow::Fill fill = [&](const SimilarityWindow::Entry& entry) {
        const auto picture = thumbnail(library_, assets[entry.ref].localIdentifier, kMeasureSide);
        return picture ? FeaturePrint::make(*picture) : std::nullopt;
    };
    auto& records = cache_.records();
    // What each asset needs is known before any is measured: a record of the
    // same modification is reused, the others are measured in asset order.
    std::vector<MediaItem> items;
    items.reserve(total);
    std::vector<AssetRecord*> cached(total, nullptr);
    std::vector<bool> similar(total);
    std::vector<std::size_t> toMeasure;
    for (std::size_t i = 0; i < total; ++i) {
        items.push_back(meta(assets[i]));
        similar[i] = items[i].kind == MediaKind::photo && !items[i].isScreenshot;
        const auto it = records.find(items[i].id);
        // A video measured before clips were has no clip (not even an empty one).
        if (it != records.end() && it->second.mod == modSeconds(assets[i]) &&
            (items[i].kind != MediaKind::video || it->second.clip)) {
            AssetRecord& r = it->second;
            takeMeasures(items[i], r);
            cached[i] = &r; // records is node-based: later insertions keep it valid
        } else {
            toMeasure.push_back(i);
        }
    }
    std::vector<std::optional<PhotoMeasure>> measures(total);
    std::vector<std::optional<ClipDescriptor>> clips(total);
    std::vector<Size> sizes(total);
    MeasureStream stream(threads_, toMeasure.size(), [&](std::size_t k) {
        const std::size_t i = toMeasure[k];
        const AssetProperties& asset = assets[i];
        sizes[i] = bytes(library_, asset);
        if (asset.mediaType == AssetMediaType::image) {
            if (auto picture = thumbnail(library_, asset.localIdentifier, kMeasureSide)) {
                measures[i] = PhotoMeasure::measure(*picture, similar[i]);
            }
        } else if (asset.mediaType == AssetMediaType::video) {
            clips[i] = library_.clipForMeasuring(asset.localIdentifier);
        }
    });
    int batches = 0;
    bool complete = true;
    // Whether a record changed since the last write: a rescan that reuses
    // everything has nothing to lose, so its periodic saves are skipped.
    bool changed = false;
    // Whether anything changed in the whole run: an unchanged rescan only
    // dates the file instead of encoding every record again.
    bool changedInRun = false;
    std::optional<Clock::time_point> lastSave;

    for (std::size_t s = 0; s < total; s += kBatchSize) {
        if (cancelled && cancelled()) {
            complete = false;
            break;
        }
        const std::size_t end = std::min(s + kBatchSize, total);
        const std::size_t n = end - s;
        const auto measuredBefore = static_cast<std::size_t>(
            std::lower_bound(toMeasure.begin(), toMeasure.end(), end) - toMeasure.begin());
        stream.waitFor(measuredBefore, kAheadBatches * kBatchSize);
        measured_ = static_cast<int>(measuredBefore);

        for (std::size_t i = 0; i < n; ++i) {
            const AssetProperties& asset = assets[s + i];
            MediaItem& item = items[s + i];
            // A reused record is edited in place: copying each one (its
            // signatures and pairs) was most of an unchanged rescan's allocations.
            AssetRecord fresh;
            const bool isNew = cached[s + i] == nullptr;
            AssetRecord& record = isNew ? fresh : *cached[s + i];
            if (isNew) {
                const auto& m = measures[s + i];
                record.mod = modSeconds(asset);
                record.bytes = sizes[s + i].bytes;
                record.sig = m ? m->sig : std::nullopt;
                record.fine = m ? m->fine : std::nullopt;
                record.sharp = m ? figure(m->sharpness) : -1;
                record.contrast = m ? figure(m->contrast) : -1;
                if (sizes[s + i].estimated) {
                    record.est = true;
                }
                if (item.kind == MediaKind::video) {
                    // Empty when it could not be decoded: not tried again.
                    record.clip =
                        clips[s + i] ? clips[s + i]->encode() : std::vector<std::uint8_t>{};
                }
                item.bytes = record.bytes;
                item.sharpness = record.sharp;
                item.contrast = record.contrast;
                item.sizeKnown = !sizes[s + i].estimated;
            }
            if (similar[s + i]) {
                SimilarityWindow::Entry entry;
                entry.id = item.id;
                entry.date = asset.creationDate;
                entry.print = isNew && measures[s + i] ? measures[s + i]->print : std::nullopt;
                entry.isNew = isNew;
                entry.ref = s + i;
                const auto pairs = window.add(std::move(entry), fill);
                if (!pairs.empty()) {
                    if (!record.near) {
                        record.near.emplace();
                    }
                    auto& near = *record.near;
                    for (const auto& [other, distance] : pairs) {
                        const auto it = near.find(other);
                        if (it == near.end()) {
                            near.emplace(other, distance);
                        } else {
                            it->second = std::min(it->second, distance);
                        }
                    }
                    changed = true;
                }
            }
            changed = changed || isNew;
            if (isNew) {
                records.insert_or_assign(item.id, std::move(fresh));
            }
            all.push_back(std::move(item));
            measures[s + i].reset();
            clips[s + i].reset();
        }

        report(end);
        changedInRun = changedInRun || changed;
        if (++batches % kSaveEveryBatches == 0 && changed &&
            (!lastSave || secondsSince(*lastSave) >= kSecondsBetweenSaves)) {
            cache_.saveInBackground();
            lastSave = Clock::now();
            changed = false;
        }
    }

    // Every item has a record by now, so records of assets that are gone
    // exist only when there are more records than items (identifiers are unique).
    if (complete && records.size() != all.size()) {
        std::unordered_set<std::string> ids;
        ids.reserve(all.size());
        for (const auto& item : all) {
            ids.insert(item.id);
        }
        const std::size_t before = records.size();
        cache_.prune(ids);
        changedInRun = changedInRun || records.size() != before;
    }
    if (changedInRun) {
        cache_.save(complete);
    } else {
        cache_.saveUnchanged(complete);
    }
    return output(std::move(all), complete);
}

PhotoScanner::Output PhotoScanner::last() const {
    const auto& records = cache_.records();
    std::vector<MediaItem> items;
    if (records.empty()) {
        return output(std::move(items), cache_.complete());
    }
    const std::vector<AssetProperties> assets = library_.fetchLast();
    items.reserve(std::min(assets.size(), records.size()));
    for (const auto& asset : assets) {
        if (asset.mediaType != AssetMediaType::image && asset.mediaType != AssetMediaType::video) {
            continue;
        }
        const auto it = records.find(asset.localIdentifier);
        if (it == records.end() || it->second.mod != modSeconds(asset)) {
            continue; // not measured as it is now: only a scan tells
        }
        items.push_back(meta(asset));
        takeMeasures(items.back(), it->second);
    }
    return output(std::move(items), cache_.complete());
}

PhotoScanner::Output PhotoScanner::output(std::vector<MediaItem> items, bool complete) const {
    Output out;
    const auto& records = cache_.records();
    for (const auto& item : items) {
        const auto it = records.find(item.id);
        if (it == records.end()) {
            continue;
        }
        if (const auto& r = it->second; r.sig) {
            // The fine signature rides behind the grey one (see ExactPairFinder).
            Signature sig = *r.sig;
            if (r.fine) {
                sig.insert(sig.end(), r.fine->begin(), r.fine->end());
            }
            out.sigs[item.id] = std::move(sig);
        }
        if (const auto& r = it->second; r.clip && !r.clip->empty()) {
            // A video's signature is its clip descriptor (see ClipMatch).
            out.sigs[item.id] = *r.clip;
        }
        if (it->second.near && !it->second.near->empty()) {
            out.near[item.id] = *it->second.near;
        }
    }
    out.items = std::move(items);
    out.complete = complete;
    return out;
}

} // namespace quillaby
