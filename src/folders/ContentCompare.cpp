#include "ContentCompare.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <set>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace quillaby::ContentCompare {

namespace {

struct OpenFile {
    std::size_t index = 0;
    int fd = -1;
    std::unique_ptr<unsigned char[]> buffer;
    OpenFile() = default;
    OpenFile(OpenFile&& o) noexcept
        : index(o.index), fd(std::exchange(o.fd, -1)), buffer(std::move(o.buffer)) {}
    OpenFile& operator=(OpenFile&&) = delete;
    ~OpenFile() {
        if (fd >= 0) {
            ::close(fd);
        }
    }
};

// Reads exactly n bytes; false on a short read or an error.
bool readFully(int fd, unsigned char* into, std::size_t n) {
    while (n > 0) {
        const ssize_t got = ::read(fd, into, n);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            return false;
        }
        into += got;
        n -= static_cast<std::size_t>(got);
    }
    return true;
}

} // namespace

std::vector<std::vector<std::size_t>> equalClasses(const std::vector<std::filesystem::path>& files,
                                                   std::int64_t bytes, std::int64_t start) {
    std::vector<OpenFile> open;
    open.reserve(files.size());
    std::set<std::pair<std::uint64_t, std::uint64_t>> seen;
    for (std::size_t i = 0; i < files.size(); ++i) {
        OpenFile f;
        f.index = i;
        f.fd = ::open(files[i].c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK);
        struct stat st {};
        if (f.fd < 0 || ::fstat(f.fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size != bytes ||
            !seen.insert({st.st_dev, st.st_ino}).second) {
            continue;
        }
        if (const int flags = ::fcntl(f.fd, F_GETFL);
            flags < 0 || ::fcntl(f.fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
            continue;
        }
        ::posix_fadvise(f.fd, 0, 0, POSIX_FADV_SEQUENTIAL);
        f.buffer = std::make_unique<unsigned char[]>(kChunk);
        open.push_back(std::move(f));
    }

    // Classes of positions in `open` still alike; split after every round.
    std::vector<std::vector<std::size_t>> classes;
    if (open.size() >= 2) {
        classes.emplace_back(open.size());
        for (std::size_t i = 0; i < open.size(); ++i) {
            classes[0][i] = i;
        }
    }
    for (const auto& f : open) {
        if (::lseek(f.fd, start, SEEK_SET) != start) {
            classes.clear(); // cannot happen on a regular file; compare nothing rather than guess
        }
    }
    for (std::int64_t offset = start; offset < bytes && !classes.empty();) {
        const auto n = static_cast<std::size_t>(std::min<std::int64_t>(kChunk, bytes - offset));
        std::vector<std::vector<std::size_t>> next;
        for (const auto& c : classes) {
            std::vector<std::vector<std::size_t>> split;
            for (const auto member : c) {
                if (!readFully(open[member].fd, open[member].buffer.get(), n)) {
                    continue; // shrank or failed: takes no part
                }
                auto same = std::find_if(split.begin(), split.end(), [&](const auto& s) {
                    return std::memcmp(open[s.front()].buffer.get(), open[member].buffer.get(),
                                       n) == 0;
                });
                if (same == split.end()) {
                    split.push_back({member});
                } else {
                    same->push_back(member);
                }
            }
            for (auto& s : split) {
                if (s.size() >= 2) {
                    next.push_back(std::move(s));
                }
            }
        }
        classes = std::move(next);
        offset += static_cast<std::int64_t>(n);
    }

    std::vector<std::vector<std::size_t>> out;
    for (const auto& c : classes) {
        std::vector<std::size_t> indices;
        for (const auto member : c) {
            indices.push_back(open[member].index);
        }
        out.push_back(std::move(indices));
    }
    std::sort(out.begin(), out.end());
    return out;
}

} // namespace quillaby::ContentCompare
