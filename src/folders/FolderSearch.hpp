// FolderSearch: one whole search of chosen folders, as the folder model and
// quillaby-cli run it: list the files, find exact duplicates, then optionally
// measure the image files and find similar ones. Knows nothing of threads of
// its caller: it runs on the calling thread (fanning out to a few workers) and
// reports through plain callbacks, which may come from worker threads.
#pragma once

#include "core/grouping/ItemGroup.hpp"
#include "core/MediaItem.hpp"
#include "core/Progress.hpp"
#include "folders/FileDuplicateFinder.hpp"
#include "folders/FolderDecisions.hpp"
#include "folders/SimilarFilesFinder.hpp"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <vector>

namespace quillaby::FolderSearch {

using FileDuplicateFinder::Cancelled;
using FileDuplicateFinder::Entry;

// With more image files than this the similar search is not run at all.
inline constexpr std::size_t kImageLimit = 20000;
// Images measured between two progress reports and cancel checks.
inline constexpr std::size_t kMeasuringBatch = 64;
// Longest side of the thumbnail that is measured; never the full image.
inline constexpr int kThumbnailSide = 360;

// A listed file as a media item: a photo when it is an image (with its stored
// pixel size), else a file; not measured (sharpness and contrast -1).
MediaItem item(const Entry& entry);

// Measures the image files (thumbnail, sharpness, contrast, feature vector)
// on a few threads and groups them. An image that cannot be decoded or
// described takes no part. Cancel is checked before each run of
// kMeasuringBatch images; images in flight complete, and the images measured
// so far are still grouped. progress gets the measuring stage (images
// measured of the count) after each kMeasuringBatch images and at the end,
// from the measuring threads, one call at a time.
// Images that could not be decoded are added to skipped when it is given.
std::vector<ItemGroup> similarGroups(const std::vector<Entry>& images, float threshold,
                                     const SimilarFilesFinder::SkipMap& skip,
                                     const ProgressSink& progress, const Cancelled& cancelled,
                                     std::vector<SkippedFile>* skipped = nullptr);

struct Events {
    Cancelled cancelled;
    // One call at a time, from the search's threads, in this order: the
    // listing stage (with the comparing counts of files that share a size
    // while the listing goes on); the comparing stage once the listing is
    // complete, its subject the files listed (done and total 0 at first);
    // then, when images are compared, the measuring stage, its subject the
    // images (done 0 at first).
    ProgressSink progress;
};

struct Output {
    std::vector<ItemGroup> duplicates; // "f-" groups, keeping the oldest copy
    std::vector<ItemGroup> similar;    // "fs-" groups
    std::int64_t filesChecked = 0;     // files listed
    bool cancelled = false;            // the search was stopped
    bool tooManyImages = false;        // more than kImageLimit images: not compared
    // Folders and files that could not be read, and images that could not be
    // decoded (those are still compared for exact duplicates).
    std::vector<SkippedFile> skipped;

    bool operator==(const Output&) const = default;
};

using FolderDecisions::Decisions;

// The exact part of the search alone: listing and identical files, no image
// decoded (similar and tooManyImages stay empty), with the user's decisions
// applied. listed, when given, receives the listed files.
Output findDuplicates(const std::vector<std::filesystem::path>& folders, const Events& events,
                      std::vector<Entry>* listed = nullptr, const Decisions& decisions = {});

// The whole search, with the user's decisions applied to both results. With
// includeSimilar false no image is measured.
Output run(const std::vector<std::filesystem::path>& folders, bool includeSimilar, float threshold,
           const Events& events, const Decisions& decisions = {});

} // namespace quillaby::FolderSearch
