// FolderSearch's exact part: listing, identical files and the kept copy of
// each group. It decodes no picture, so that a program that only looks for
// identical files links no decoder (the rest is in FolderSearchImages.cpp).
#include "FolderSearch.hpp"

#include "core/Category.hpp"
#include "core/grouping/BestPicker.hpp"

#include <mutex>

namespace quillaby::FolderSearch {

namespace {

// item() with the pixel size already known.
MediaItem itemSized(const Entry& entry, bool image, ImageFile::PixelSize size) {
    MediaItem out;
    out.id = entry.url;
    out.kind = image ? MediaKind::photo : MediaKind::file;
    out.bytes = entry.bytes;
    out.date = entry.date;
    if (image) {
        out.pixelWidth = size.width;
        out.pixelHeight = size.height;
    }
    out.fileURL = entry.url;
    out.sizeKnown = true;
    out.otherNames = entry.otherNames;
    out.namedElsewhere = !entry.allNamesListed();
    return out;
}

} // namespace

MediaItem item(const Entry& entry) {
    const bool image = FileDuplicateFinder::isImage(entry.url);
    return itemSized(entry, image,
                     image ? FileDuplicateFinder::pixelSize(entry.url) : ImageFile::PixelSize{});
}

Output findDuplicates(const std::vector<std::filesystem::path>& folders, const Events& events,
                      std::vector<Entry>* listed, const Decisions& decisions) {
    const auto& cancelled = events.cancelled;
    Output out;
    std::vector<Entry> entries;
    // The first looks start while the listing goes on: their reports belong
    // to the listing stage until it is complete, then to the comparing
    // stage, named after the files listed. One lock orders the two.
    std::mutex order;
    bool complete = false;
    std::int64_t files = 0;
    ProgressSink progress;
    std::function<void(std::int64_t)> whenListed;
    if (events.progress) {
        events.progress({Progress::Stage::listing});
        progress = [&](const Progress& p) {
            std::lock_guard lock(order);
            Progress staged = p;
            staged.stage = complete ? Progress::Stage::comparing : Progress::Stage::listing;
            staged.subject = complete ? files : 0;
            events.progress(staged);
        };
        whenListed = [&](std::int64_t listedFiles) {
            std::lock_guard lock(order);
            complete = true;
            files = listedFiles;
            events.progress({Progress::Stage::comparing, 0, 0, 0, 0, files});
        };
    }
    const auto groups = FileDuplicateFinder::listAndFindDuplicates(
        folders, cancelled, progress, &out.skipped, entries, whenListed);
    for (const auto& group : groups) {
        std::vector<MediaItem> items;
        items.reserve(group.size());
        // The copies hold the same bytes, so their headers give one size:
        // read once per group, not once per copy.
        std::optional<ImageFile::PixelSize> size;
        for (const auto& e : group) {
            const bool image = FileDuplicateFinder::isImage(e.url);
            if (image && !size) {
                size = FileDuplicateFinder::pixelSize(e.url);
            }
            items.push_back(itemSized(e, image, size.value_or(ImageFile::PixelSize{})));
        }
        const auto kept = BestPicker::best(items, Category::duplicates);
        if (!kept) {
            continue;
        }
        out.duplicates.push_back({"f-" + *kept, std::move(items), {*kept}});
    }
    if (!decisions.referenceFolders.empty() || !decisions.keptApart.empty()) {
        const auto apart = FolderDecisions::pairsIn(out.duplicates, decisions.keptApart);
        out.duplicates =
            FolderDecisions::apply(std::move(out.duplicates), Category::duplicates, "f-",
                                   FolderDecisions::resolved(decisions.referenceFolders), apart);
    }
    out.cancelled = cancelled && cancelled();
    out.filesChecked = static_cast<std::int64_t>(entries.size());
    if (listed != nullptr) {
        *listed = std::move(entries);
    }
    return out;
}

} // namespace quillaby::FolderSearch
