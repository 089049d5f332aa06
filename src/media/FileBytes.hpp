// Reading files that anyone may have put in a folder: only regular files are
// ever read. A file is opened without blocking (a named pipe or a device
// swapped in for a file would otherwise hang the open for ever), checked to
// be a regular file on the open descriptor, and only then read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

namespace quillaby {

// The largest file a decoder reads into memory (big RAW and TIFF files fit).
// Two decoders at once stay well under the scan's memory budget.
inline constexpr std::size_t kMaxFileBytes = std::size_t{192} * 1024 * 1024;

// A regular file open for reading. Owns its descriptor; move-only.
class ReadOnlyFile {
public:
    // None when path cannot be opened or is not a regular file (a FIFO,
    // socket, device or folder). With noFollow a symbolic link is refused too.
    static std::optional<ReadOnlyFile> open(const std::filesystem::path& path,
                                            bool noFollow = false);

    ~ReadOnlyFile();
    ReadOnlyFile(ReadOnlyFile&& other) noexcept;
    ReadOnlyFile& operator=(ReadOnlyFile&&) = delete;
    ReadOnlyFile(const ReadOnlyFile&) = delete;
    ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

    int fd() const { return fd_; }
    std::int64_t size() const { return size_; }
    // Identity of the open file: two paths to one inode give equal pairs.
    std::uint64_t device() const { return device_; }
    std::uint64_t inode() const { return inode_; }
    // A name for exactly this open file (/proc/self/fd/N), for libraries
    // that only take a path: opening it again reaches the same inode.
    std::filesystem::path path() const;
    // The first min(size, limit) bytes (fewer if the file shrank).
    std::vector<std::uint8_t> read(std::size_t limit) const;
    // The same into a buffer the caller keeps, reusing what it already holds.
    void read(std::size_t limit, std::vector<std::uint8_t>& into) const;

private:
    // Keeps fd when it is a regular file, setting its status flags to
    // statusFlags without O_NONBLOCK; closes it otherwise.
    static std::optional<ReadOnlyFile> checked(int fd, int statusFlags);
    ReadOnlyFile(int fd, std::int64_t size, std::uint64_t device, std::uint64_t inode)
        : fd_(fd), size_(size), device_(device), inode_(inode) {}
    int fd_ = -1;
    std::int64_t size_ = 0;
    std::uint64_t device_ = 0;
    std::uint64_t inode_ = 0;
};

// Reads the first min(size, limit) bytes of a regular file. With
// requireWhole, a file larger than limit gives none. None when the file
// cannot be opened or read, or is not a regular file.
std::optional<std::vector<std::uint8_t>> readFileBytes(const std::filesystem::path& path,
                                                       std::size_t limit, bool requireWhole);

} // namespace quillaby
