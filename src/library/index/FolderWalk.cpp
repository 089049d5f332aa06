#include "library/index/FolderWalk.hpp"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <set>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace quillaby::FolderWalk {

namespace {

// Deeper trees are not photo libraries; the bound also caps open folders.
constexpr int kMaxDepth = 128;

std::int64_t mtimeOf(const struct stat& st) {
    return static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
}

class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    Fd(Fd&& o) noexcept : fd_(std::exchange(o.fd_, -1)) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    Fd& operator=(Fd&& o) noexcept {
        if (this != &o) {
            if (fd_ >= 0) {
                ::close(fd_);
            }
            fd_ = std::exchange(o.fd_, -1);
        }
        return *this;
    }
    int get() const { return fd_; }
    int release() { return std::exchange(fd_, -1); }

private:
    int fd_;
};

struct Walker {
    Listing& out;
    std::set<std::pair<dev_t, ino_t>> seen;

    void unreadable(const std::string& relative) {
        ++out.unreadableFolders;
        out.unreadable.push_back(relative.empty() ? std::string(".") : relative);
    }

    // Takes ownership of dirFd.
    void walk(int dirFd, const std::string& prefix, int depth) {
        DIR* dir = ::fdopendir(dirFd);
        if (dir == nullptr) {
            ::close(dirFd);
            unreadable(prefix.empty() ? prefix : prefix.substr(0, prefix.size() - 1));
            return;
        }
        std::vector<std::string> folders;
        for (;;) {
            errno = 0;
            const dirent* entry = ::readdir(dir);
            if (entry == nullptr) {
                if (errno != 0) {
                    unreadable(prefix.empty() ? prefix : prefix.substr(0, prefix.size() - 1));
                }
                break;
            }
            const std::string name = entry->d_name;
            if (name.empty() || name[0] == '.') {
                continue; // hidden, ".", ".."
            }
            struct stat st {};
            if (::fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
                continue; // gone since it was listed
            }
            if (S_ISREG(st.st_mode)) {
                out.files.push_back(
                    {prefix + name, static_cast<std::int64_t>(st.st_size), mtimeOf(st)});
            } else if (S_ISDIR(st.st_mode)) {
                folders.push_back(name);
            }
        }
        for (const auto& name : folders) {
            if (depth >= kMaxDepth) {
                break;
            }
            Fd child(
                ::openat(dirFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            if (child.get() < 0) {
                if (errno != ENOENT) {
                    unreadable(prefix + name);
                }
                continue;
            }
            struct stat st {};
            if (::fstat(child.get(), &st) != 0 || !seen.insert({st.st_dev, st.st_ino}).second) {
                continue;
            }
            walk(child.release(), prefix + name + "/", depth + 1);
        }
        ::closedir(dir);
    }
};

// Opens every folder part of relative in turn, never following links; the
// returned descriptor is the folder holding the last part.
std::optional<std::pair<Fd, std::string>> parentBelow(const std::filesystem::path& root,
                                                      std::string_view relative) {
    if (!isValidRelative(relative)) {
        return std::nullopt;
    }
    Fd dir(::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() < 0) {
        return std::nullopt;
    }
    std::size_t start = 0;
    for (std::size_t slash; (slash = relative.find('/', start)) != std::string_view::npos;
         start = slash + 1) {
        const std::string part(relative.substr(start, slash - start));
        Fd next(::openat(dir.get(), part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (next.get() < 0) {
            return std::nullopt;
        }
        dir = std::move(next);
    }
    return std::pair(std::move(dir), std::string(relative.substr(start)));
}

} // namespace

Listing list(const std::filesystem::path& root) {
    Listing listing;
    const int fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return listing;
    }
    struct stat st {};
    ::fstat(fd, &st);
    Walker walker{listing, {{st.st_dev, st.st_ino}}};
    listing.rootReadable = true;
    walker.walk(fd, "", 0);
    return listing;
}

bool isValidRelative(std::string_view relative) {
    if (relative.empty() || relative.front() == '/' || relative.back() == '/' ||
        relative.find('\0') != std::string_view::npos) {
        return false;
    }
    std::size_t start = 0;
    while (start <= relative.size()) {
        const auto slash = relative.find('/', start);
        const auto part = relative.substr(
            start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
        if (part.empty() || part.front() == '.') {
            return false; // empty, ".", ".." or hidden
        }
        if (slash == std::string_view::npos) {
            break;
        }
        start = slash + 1;
    }
    return true;
}

OpenFile::~OpenFile() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

std::filesystem::path OpenFile::path() const {
    return "/proc/self/fd/" + std::to_string(fd_);
}

std::vector<std::uint8_t> OpenFile::head(std::size_t n) const {
    std::vector<std::uint8_t> bytes(n);
    std::size_t got = 0;
    while (got < n) {
        const auto r = ::pread(fd_, bytes.data() + got, n - got, static_cast<off_t>(got));
        if (r <= 0) {
            break;
        }
        got += static_cast<std::size_t>(r);
    }
    bytes.resize(got);
    return bytes;
}

std::optional<OpenFile> openBelow(const std::filesystem::path& root, std::string_view relative) {
    auto parent = parentBelow(root, relative);
    if (!parent) {
        return std::nullopt;
    }
    // Without blocking: a FIFO swapped in for a file would hang the open.
    Fd file(::openat(parent->first.get(), parent->second.c_str(),
                     O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    struct stat st {};
    if (file.get() < 0 || ::fstat(file.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
        return std::nullopt;
    }
    const int flags = ::fcntl(file.get(), F_GETFL);
    if (flags < 0 || ::fcntl(file.get(), F_SETFL, flags & ~O_NONBLOCK) != 0) {
        return std::nullopt;
    }
    return OpenFile(file.release());
}

std::optional<File> statBelow(const std::filesystem::path& root, std::string_view relative) {
    auto parent = parentBelow(root, relative);
    if (!parent) {
        return std::nullopt;
    }
    struct stat st {};
    if (::fstatat(parent->first.get(), parent->second.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISREG(st.st_mode)) {
        return std::nullopt;
    }
    return File{std::string(relative), static_cast<std::int64_t>(st.st_size), mtimeOf(st)};
}

} // namespace quillaby::FolderWalk
