// ScanSkipped: everything a photo scan could not read, for the one line the
// user is told ("3 files could not be read") and the list behind it: what
// the library's listing left out, and every photo whose picture could not
// be decoded (such a photo stays in the results unmeasured).
#pragma once

#include "core/grouping/GroupBuilder.hpp"
#include "core/MediaItem.hpp"
#include "core/SkippedFile.hpp"

#include <vector>

namespace quillaby::ScanSkipped {

// The listing's skipped files, then the photos among items that could not be
// measured and the videos without a clip descriptor in sigs, in item order.
std::vector<SkippedFile> of(std::vector<SkippedFile> listing, const std::vector<MediaItem>& items,
                            const Signatures& sigs);

} // namespace quillaby::ScanSkipped
