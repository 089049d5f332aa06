// FolderSearch's look-alike part: measuring image files and grouping them,
// and the whole search that runs it after the exact part.
#include "core/Category.hpp"
#include "FolderSearch.hpp"
#include "media/FileBytes.hpp"
#include "media/PhotoMeasure.hpp"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <optional>
#include <thread>

namespace quillaby::FolderSearch {

namespace {

// Runs work() on up to the machine's core count of threads (the calling
// one among them), returning when all have returned.
template <typename Work> void onWorkers(std::size_t jobs, const Work& work) {
    const std::size_t count =
        std::min<std::size_t>(std::max(1u, std::thread::hardware_concurrency()), jobs);
    std::vector<std::thread> threads;
    for (std::size_t t = 1; t < count; ++t) {
        threads.emplace_back(work);
    }
    work();
    for (auto& t : threads) {
        t.join();
    }
}

std::optional<SimilarFilesFinder::Measured> measure(const Entry& entry) {
    auto picture = FileDuplicateFinder::thumbnail(entry.url, kThumbnailSide);
    if (!picture) {
        return std::nullopt;
    }
    MediaItem it = item(entry);
    auto figures = PhotoMeasure::measure(*picture, true);
    picture.reset();
    if (!figures.print) {
        return std::nullopt;
    }
    it.sharpness = figures.sharpness;
    it.contrast = figures.contrast;
    return SimilarFilesFinder::Measured{std::move(it), std::move(*figures.print),
                                        figures.fine.value_or(std::vector<std::uint8_t>{})};
}

} // namespace

std::vector<ItemGroup> similarGroups(const std::vector<Entry>& images, float threshold,
                                     const SimilarFilesFinder::SkipMap& skip,
                                     const ProgressSink& progress, const Cancelled& cancelled,
                                     std::vector<SkippedFile>* skipped) {
    const std::size_t n = images.size();
    std::vector<char> tried(n, 0);
    std::vector<std::optional<SimilarFilesFinder::Measured>> slots(n);
    if (n == 0) {
        return {};
    }
    // One set of workers for the whole run, so that a slow picture holds up
    // only its own worker, not a batch. Pictures are handed out in order;
    // before the first of each batch the search asks whether to stop, and
    // pictures already handed out are finished.
    std::mutex handOut;
    std::size_t next = 0;
    bool stopped = false;
    auto claim = [&]() -> std::optional<std::size_t> {
        std::lock_guard guard(handOut);
        if (stopped || next >= n) {
            return std::nullopt;
        }
        if (next % kMeasuringBatch == 0 && cancelled && cancelled()) {
            stopped = true;
            return std::nullopt;
        }
        tried[next] = 1;
        return next++;
    };
    std::mutex results;
    std::size_t done = 0;
    onWorkers(n, [&] {
        while (const auto i = claim()) {
            auto m = measure(images[*i]);
            std::lock_guard guard(results);
            slots[*i] = std::move(m);
            ++done;
            if (progress && (done % kMeasuringBatch == 0 || done == n)) {
                const auto count = static_cast<std::int64_t>(n);
                progress({Progress::Stage::measuring, static_cast<std::int64_t>(done), count, 0, 0,
                          count});
            }
        }
    });
    std::vector<SimilarFilesFinder::Measured> measured;
    for (std::size_t i = 0; i < n; ++i) {
        if (slots[i]) {
            measured.push_back(std::move(*slots[i]));
        } else if (tried[i] != 0 && skipped != nullptr) {
            const bool large = images[i].bytes > static_cast<std::int64_t>(kMaxFileBytes);
            skipped->push_back({images[i].url, large ? SkippedFile::Reason::tooLarge
                                                     : SkippedFile::Reason::undecodable});
        }
    }
    return SimilarFilesFinder::groups(measured, threshold, skip);
}

Output run(const std::vector<std::filesystem::path>& folders, bool includeSimilar, float threshold,
           const Events& events, const Decisions& decisions) {
    const auto& cancelled = events.cancelled;
    auto isCancelled = [&] { return cancelled && cancelled(); };
    std::vector<Entry> entries;
    Output out = findDuplicates(folders, events, &entries, decisions);
    if (includeSimilar && !isCancelled()) {
        // A copy's look-alikes are its kept copy's.
        SimilarFilesFinder::SkipMap skip;
        for (const auto& group : out.duplicates) {
            for (const auto& i : group.items) {
                skip[i.id] = *group.keep.begin();
            }
        }
        std::vector<Entry> images;
        for (const auto& e : entries) {
            if (FileDuplicateFinder::isImage(e.url)) {
                images.push_back(e);
            }
        }
        if (images.size() <= kImageLimit) {
            if (events.progress) {
                const auto count = static_cast<std::int64_t>(images.size());
                events.progress({Progress::Stage::measuring, 0, count, 0, 0, count});
            }
            out.similar =
                similarGroups(images, threshold, skip, events.progress, cancelled, &out.skipped);
            if (!decisions.referenceFolders.empty() || !decisions.keptApart.empty()) {
                const auto apart = FolderDecisions::pairsIn(out.similar, decisions.keptApart);
                out.similar = FolderDecisions::apply(
                    std::move(out.similar), Category::similar, "fs-",
                    FolderDecisions::resolved(decisions.referenceFolders), apart);
            }
        } else {
            out.tooManyImages = true;
        }
    }
    out.cancelled = isCancelled();
    return out;
}

} // namespace quillaby::FolderSearch

namespace quillaby::FileDuplicateFinder {

std::optional<Picture> thumbnail(const std::filesystem::path& url, int max) {
    return ImageFile::thumbnail(url, max);
}

} // namespace quillaby::FileDuplicateFinder
