// ContentCompare: sorts a few files of one size into classes of identical
// contents by reading them side by side and comparing the bytes. For the
// files that survived the prefix digest this settles equality exactly and
// costs a memory comparison instead of a whole-file SHA-256 per file.
// Internal to the folders layer; thread-safe (each call has its own state).
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

namespace quillaby::ContentCompare {

// Side-by-side comparison opens every file at once; larger lists are hashed.
inline constexpr std::size_t kMaxFiles = 16;
// Bytes read from each file per round (kMaxFiles × this stays a few MiB).
inline constexpr std::size_t kChunk = 256 * 1024;

// Reading space that one thread keeps from call to call, so comparing many
// small files does not map and fault in fresh pages for every one of them.
class Buffers {
public:
    unsigned char* at(std::size_t i) {
        while (chunks_.size() <= i) {
            chunks_.push_back(std::make_unique_for_overwrite<unsigned char[]>(kChunk));
        }
        return chunks_[i].get();
    }

private:
    std::vector<std::unique_ptr<unsigned char[]>> chunks_;
};

// Classes of at least two indices into files whose contents are identical,
// each class in index order, classes by their first index. A file that
// cannot be opened, is not `bytes` long, cannot be read to the end, or is a
// second path to an inode already present takes no part. Links are not
// followed.
std::vector<std::vector<std::size_t>> equalClasses(const std::vector<std::filesystem::path>& files,
                                                   std::int64_t bytes, Buffers& buffers);

} // namespace quillaby::ContentCompare
