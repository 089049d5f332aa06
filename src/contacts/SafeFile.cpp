#include "contacts/SafeFile.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

Status read(const std::string& path, std::string& out, Stamp* stamp) {
    out.clear();
    Fd fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (fd.get() < 0) {
        return errno == ENOENT ? Status::notFound("No such file: " + path)
                               : errnoStatus("Cannot open", path);
    }
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) {
        return errnoStatus("Cannot read", path);
    }
    if (!S_ISREG(st.st_mode)) {
        return Status::invalid("Not a regular file: " + path);
    }
    if (stamp) {
        *stamp = stampOf(st);
    }
    out.reserve(static_cast<std::size_t>(st.st_size));
    char buf[65536];
    for (;;) {
        auto n = ::read(fd.get(), buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return errnoStatus("Cannot read", path);
        }
        if (n == 0) {
            break;
        }
        out.append(buf, static_cast<std::size_t>(n));
    }
    return Status::okStatus();
}

std::optional<Stamp> stamp(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        return std::nullopt;
    }
    return stampOf(st);
}

namespace {

Status writeFile(const std::string& path, std::string_view bytes, mode_t mode, const Stamp* like) {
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
    if (!timed || ::fchmod(fd.get(), mode & 07777) != 0 || ::fsync(fd.get()) != 0) {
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

Status writeNew(const std::string& path, std::string_view bytes, mode_t mode) {
    return writeFile(path, bytes, mode, nullptr);
}

Status writeCopy(const std::string& path, std::string_view bytes, mode_t mode, const Stamp& like) {
    return writeFile(path, bytes, mode, &like);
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

} // namespace quillaby::SafeFile
