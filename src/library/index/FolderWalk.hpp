// FolderWalk: listing a library folder and reaching files below it without
// ever leaving it. Every step opens the next folder relative to the last one
// without following symbolic links, so no link (and no link swapped in later)
// can lead outside the root. Hidden files and folders (the Trash among them)
// and symbolic links are skipped; a folder reached twice (a bind mount loop)
// is listed once. Stateless; safe from any thread.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillaby::FolderWalk {

struct File {
    std::string relative; // path below the root, raw bytes, '/' separated
    std::int64_t size = 0;
    std::int64_t mtimeNs = 0; // nanoseconds since 1970

    bool operator==(const File&) const = default;
};

struct Listing {
    bool rootReadable = false;
    int unreadableFolders = 0;           // sub-folders that could not be opened or read
    std::vector<std::string> unreadable; // those folders, relative, '/' separated
    std::vector<File> files;             // regular files, in no particular order
};

// Lists every regular, visible file below root (the root itself may be a
// symbolic link: the user chose it).
Listing list(const std::filesystem::path& root);

// True for a path that names something below a root: relative, no empty,
// "." or ".." parts, no hidden part, no NUL byte.
bool isValidRelative(std::string_view relative);

// A file below the root opened for reading. path() names the open file
// through /proc/self/fd, so libraries that want a path read exactly it.
class OpenFile {
public:
    explicit OpenFile(int fd) : fd_(fd) {}
    ~OpenFile();
    OpenFile(OpenFile&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    OpenFile& operator=(OpenFile&&) = delete;
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;

    int fd() const { return fd_; }
    std::filesystem::path path() const;
    // Up to n bytes from the start.
    std::vector<std::uint8_t> head(std::size_t n) const;

private:
    int fd_ = -1;
};

// Opens the regular file root/relative for reading; none when relative is
// not valid, any part is a symbolic link, or the file is gone or unreadable.
std::optional<OpenFile> openBelow(const std::filesystem::path& root, std::string_view relative);

// The file's size and time when root/relative is a regular file reached
// without links; none otherwise. Reads no contents.
std::optional<File> statBelow(const std::filesystem::path& root, std::string_view relative);

} // namespace quillaby::FolderWalk
