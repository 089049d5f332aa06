#include "media/FileBytes.hpp"

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace quillaby {

std::optional<ReadOnlyFile> ReadOnlyFile::open(const std::filesystem::path& path, bool noFollow) {
    const int flags = O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | (noFollow ? O_NOFOLLOW : 0);
    int fd = -1;
    do {
        fd = ::open(path.c_str(), flags);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        return std::nullopt;
    }
    // Its status flags are known: only O_NONBLOCK is to be cleared.
    return checked(fd, O_NONBLOCK);
}

std::optional<ReadOnlyFile> ReadOnlyFile::checked(int fd, int statusFlags) {
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0 ||
        ::fcntl(fd, F_SETFL, statusFlags & ~O_NONBLOCK) != 0) {
        ::close(fd);
        return std::nullopt;
    }
    return ReadOnlyFile(fd, static_cast<std::int64_t>(st.st_size), st.st_dev, st.st_ino);
}

ReadOnlyFile::~ReadOnlyFile() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

ReadOnlyFile::ReadOnlyFile(ReadOnlyFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), size_(other.size_), device_(other.device_),
      inode_(other.inode_) {}

std::filesystem::path ReadOnlyFile::path() const {
    return "/proc/self/fd/" + std::to_string(fd_);
}

std::vector<std::uint8_t> ReadOnlyFile::read(std::size_t limit) const {
    std::vector<std::uint8_t> bytes;
    read(limit, bytes);
    return bytes;
}

void ReadOnlyFile::read(std::size_t limit, std::vector<std::uint8_t>& bytes) const {
    bytes.resize(std::min(static_cast<std::size_t>(size_), limit));
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n =
            ::pread(fd_, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    bytes.resize(done); // the file may have shrunk meanwhile
}

std::optional<std::vector<std::uint8_t>> readFileBytes(const std::filesystem::path& path,
                                                       std::size_t limit, bool requireWhole) {
    const auto file = ReadOnlyFile::open(path);
    if (!file) {
        return std::nullopt;
    }
    if (requireWhole && static_cast<std::uint64_t>(file->size()) > limit) {
        return std::nullopt;
    }
    auto bytes = file->read(limit);
    // A scan reads each photo once: leave nothing behind in the page cache.
    ::posix_fadvise(file->fd(), 0, 0, POSIX_FADV_DONTNEED);
    return bytes;
}

} // namespace quillaby
