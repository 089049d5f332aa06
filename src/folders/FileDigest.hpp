// FileDigest: a digest of a file's leading bytes together with what was
// learnt while reading it (bytes read, size and identity of the opened file),
// so the duplicate search can tell a file that changed since it was listed.
// Internal to the folders layer; thread-safe (each call has its own state).
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace quillaby {

struct FileDigest {
    std::array<unsigned char, 32> value{}; // SHA-256, or XXH3-128 and zeros (see prefix)
    std::int64_t bytesRead = 0;            // bytes fed into the digest
    std::int64_t sizeAtOpen = 0;           // the file's size when it was opened
    std::uint64_t device = 0;              // identity of the opened file
    std::uint64_t inode = 0;

    // SHA-256 of the first limit bytes (all without a limit), reading at most
    // kReadChunk at a time into buffer, which the caller may reuse between
    // calls. Symbolic links are not followed. Nothing when the file cannot be
    // opened; a read error ends the digest early.
    static std::optional<FileDigest> of(const std::filesystem::path& path,
                                        std::optional<std::int64_t> limit,
                                        std::vector<unsigned char>& buffer);

    // A cheap first look at the first `bytes` bytes: when they are the whole
    // file, their SHA-256 (exact, like of); otherwise XXH3-128, a filter that
    // only says which files may be equal, never that they are.
    static std::optional<FileDigest> prefix(const std::filesystem::path& path, std::int64_t bytes,
                                            std::vector<unsigned char>& buffer);
    // The same for name in the open folder (a path, when folder is AT_FDCWD).
    static std::optional<FileDigest> prefix(int folder, const char* name, std::int64_t bytes,
                                            std::vector<unsigned char>& buffer);

    std::string hex() const;
};

} // namespace quillaby
