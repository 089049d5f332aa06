#include "library/scan/ScanSkipped.hpp"

#include "media/FileBytes.hpp"

namespace quillaby::ScanSkipped {

std::vector<SkippedFile> of(std::vector<SkippedFile> listing, const std::vector<MediaItem>& items,
                            const Signatures& sigs) {
    for (const auto& item : items) {
        if (item.kind == MediaKind::video) {
            if (!sigs.contains(item.id)) {
                listing.push_back({item.id, SkippedFile::Reason::undecodableVideo});
            }
            continue;
        }
        // A measured photo has a sharpness of 0 or more; -1 means no picture.
        if (item.kind != MediaKind::photo || item.sharpness >= 0) {
            continue;
        }
        const bool tooLarge = item.bytes > static_cast<std::int64_t>(kMaxFileBytes);
        listing.push_back(
            {item.id, tooLarge ? SkippedFile::Reason::tooLarge : SkippedFile::Reason::undecodable});
    }
    return listing;
}

} // namespace quillaby::ScanSkipped
