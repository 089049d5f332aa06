#include "contacts/stores/SafeFile.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <xxhash.h>

namespace quillaby::SafeFile {

namespace {

Status errnoStatus(const std::string& what, const std::string& path) {
    return Status::ioError(what + " " + path + ": " + std::strerror(errno));
}

Stamp stampOf(const struct stat& st) {
    return {static_cast<long long>(st.st_size),
            static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec};
}

class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    int release() {
        int f = fd_;
        fd_ = -1;
        return f;
    }

private:
    int fd_;
};

} // namespace

bool isLeafName(std::string_view name) {
    return !name.empty() && name != "." && name != ".." &&
           name.find('/') == std::string_view::npos && name.find('\0') == std::string_view::npos;
}

std::string join(const std::string& folder, std::string_view leaf) {
    std::string out = folder;
    if (out.empty() || out.back() != '/') {
        out += '/';
    }
    out += leaf;
    return out;
}

namespace {

// `path` gives the file's path for messages; it is made only when needed.
template <typename Path>
Status readOpened(int folderFd, const char* name, Path path, std::string& out, Stamp* stamp,
                  Limit* limit = nullptr) {
    out.clear();
    Fd fd(::openat(folderFd, name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (fd.get() < 0) {
        return errno == ENOENT ? Status::notFound("No such file: " + path())
                               : errnoStatus("Cannot open", path());
    }
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) {
        return errnoStatus("Cannot read", path());
    }
    if (!S_ISREG(st.st_mode)) {
        return Status::invalid("Not a regular file: " + path());
    }
    if (stamp) {
        *stamp = stampOf(st);
    }
    const auto tooLarge = [&] {
        out.clear();
        limit->tooLarge = true;
        return Status::invalid("Too large to read: " + path());
    };
    if (limit && st.st_size > limit->bytes) {
        return tooLarge();
    }
    // Straight into `out`, one byte more than the size so that a file that
    // did not grow ends with the first read.
    std::size_t used = 0;
    out.resize(static_cast<std::size_t>(st.st_size) + 1);
    for (;;) {
        if (used == out.size()) {
            out.resize(out.size() * 2);
        }
        auto n = ::read(fd.get(), out.data() + used, out.size() - used);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            out.clear();
            return errnoStatus("Cannot read", path());
        }
        if (n == 0) {
            break;
        }
        used += static_cast<std::size_t>(n);
        if (limit && static_cast<long long>(used) > limit->bytes) {
            return tooLarge(); // it grew while being read
        }
    }
    out.resize(used);
    return Status::okStatus();
}

} // namespace

Status read(const std::string& path, std::string& out, Stamp* stamp) {
    return readOpened(
        AT_FDCWD, path.c_str(), [&] { return path; }, out, stamp);
}

Status readAt(int folderFd, const std::string& folder, const std::string& leaf, std::string& out) {
    return readOpened(
        folderFd, leaf.c_str(), [&] { return join(folder, leaf); }, out, nullptr);
}

Status read(const std::string& path, std::string& out, Limit& limit) {
    return readOpened(
        AT_FDCWD, path.c_str(), [&] { return path; }, out, nullptr, &limit);
}

Status readAt(int folderFd, const std::string& folder, const std::string& leaf, std::string& out,
              Limit& limit) {
    return readOpened(
        folderFd, leaf.c_str(), [&] { return join(folder, leaf); }, out, nullptr, &limit);
}

std::optional<Stamp> stamp(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        return std::nullopt;
    }
    return stampOf(st);
}

namespace {

Status writeFile(const std::string& path, std::string_view bytes, mode_t mode, const Stamp* like,
                 Flush flush) {
    Fd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (fd.get() < 0) {
        return errnoStatus("Cannot create", path);
    }
    std::size_t done = 0;
    while (done < bytes.size()) {
        auto n = ::write(fd.get(), bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            auto status = errnoStatus("Cannot write", path);
            ::unlink(path.c_str());
            return status;
        }
        done += static_cast<std::size_t>(n);
    }
    bool timed = true;
    if (like) {
        struct timespec times[2];
        times[0].tv_sec = 0;
        times[0].tv_nsec = UTIME_OMIT;
        times[1].tv_sec = static_cast<time_t>(like->mtimeNs / 1000000000LL);
        times[1].tv_nsec = static_cast<long>(like->mtimeNs % 1000000000LL);
        timed = ::futimens(fd.get(), times) == 0;
    }
    if (!timed || ::fchmod(fd.get(), mode & 07777) != 0 ||
        (flush == Flush::now && ::fsync(fd.get()) != 0)) {
        auto status = errnoStatus("Cannot write", path);
        ::unlink(path.c_str());
        return status;
    }
    if (::close(fd.release()) != 0) {
        auto status = errnoStatus("Cannot write", path);
        ::unlink(path.c_str());
        return status;
    }
    return Status::okStatus();
}

} // namespace

std::string digest(std::string_view bytes) {
    static constexpr char digits[] = "0123456789abcdef";
    const XXH128_hash_t h = XXH3_128bits(bytes.data(), bytes.size());
    std::string out;
    for (const auto half : {h.high64, h.low64}) {
        for (int shift = 60; shift >= 0; shift -= 4) {
            out += digits[(half >> shift) & 15];
        }
    }
    return out;
}

Status writeNew(const std::string& path, std::string_view bytes, mode_t mode, Flush flush) {
    return writeFile(path, bytes, mode, nullptr, flush);
}

Status writeCopy(const std::string& path, std::string_view bytes, mode_t mode, const Stamp& like,
                 Flush flush) {
    return writeFile(path, bytes, mode, &like, flush);
}

Status syncFileSystem(const std::string& folder) {
    Fd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.get() < 0) {
        return errnoStatus("Cannot open folder", folder);
    }
    if (::syncfs(fd.get()) != 0) {
        return errnoStatus("Cannot write", folder);
    }
    return Status::okStatus();
}

Status syncFolder(const std::string& folder) {
    Fd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.get() < 0) {
        return errnoStatus("Cannot open folder", folder);
    }
    if (::fsync(fd.get()) != 0 && errno != EINVAL) {
        return errnoStatus("Cannot flush folder", folder);
    }
    return Status::okStatus();
}

Status rename(const std::string& from, const std::string& to) {
    if (::rename(from.c_str(), to.c_str()) != 0) {
        return errnoStatus("Cannot rename", from);
    }
    return Status::okStatus();
}

Status link(const std::string& from, const std::string& to) {
    if (::link(from.c_str(), to.c_str()) != 0) {
        return errnoStatus("Cannot link", from);
    }
    return Status::okStatus();
}

Status remove(const std::string& path) {
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
        return errnoStatus("Cannot remove", path);
    }
    return Status::okStatus();
}

mode_t modeOf(const std::string& path, mode_t fallback) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        return fallback;
    }
    return st.st_mode & 07777;
}

bool exists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

bool isRegularFile(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool isRegularFileAt(int folderFd, const std::string& leaf) {
    struct stat st {};
    return ::fstatat(folderFd, leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode);
}

} // namespace quillaby::SafeFile
