// LibraryMaker: writes a benchmark photo library into a folder: 12 MP JPEGs
// made from real photographs (each a different crop, tint and date), with
// exact duplicates, bursts taken seconds apart, screenshots and videos.
#pragma once

#include <filesystem>

namespace quillaby::bench {

struct LibraryPlan {
    int photos = 2000; // JPEGs and screenshots together
    int videos = 50;
    int width = 4000; // 12 MP
    int height = 3000;
};

// Returns the number of files written; 0 when the corpus has no pictures.
int makeLibrary(const std::filesystem::path& corpus, const std::filesystem::path& videosCorpus,
                const std::filesystem::path& out, const LibraryPlan& plan);

} // namespace quillaby::bench
