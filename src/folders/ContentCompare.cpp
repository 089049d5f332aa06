#include "ContentCompare.hpp"

#include "media/FileBytes.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <set>
#include <unistd.h>
#include <utility>

namespace quillaby::ContentCompare {

namespace {

struct OpenFile {
    std::size_t index = 0;
    ReadOnlyFile file;
    unsigned char* buffer = nullptr;
};

// Reads exactly n bytes at offset; false on a short read or an error.
bool readFully(int fd, unsigned char* into, std::size_t n, std::int64_t offset) {
    while (n > 0) {
        const ssize_t got = ::pread(fd, into, n, static_cast<off_t>(offset));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            return false;
        }
        into += got;
        n -= static_cast<std::size_t>(got);
        offset += got;
    }
    return true;
}

} // namespace

std::vector<std::vector<std::size_t>> equalClasses(const std::vector<std::filesystem::path>& files,
                                                   std::int64_t bytes, Buffers& buffers) {
    std::vector<OpenFile> open;
    open.reserve(files.size());
    std::set<std::pair<std::uint64_t, std::uint64_t>> seen;
    for (std::size_t i = 0; i < files.size(); ++i) {
        auto file = ReadOnlyFile::open(files[i], true);
        if (!file || file->size() != bytes ||
            !seen.insert({file->device(), file->inode()}).second) {
            continue;
        }
        if (bytes > static_cast<std::int64_t>(kChunk)) {
            ::posix_fadvise(file->fd(), 0, 0, POSIX_FADV_SEQUENTIAL);
        }
        open.push_back({i, std::move(*file), buffers.at(open.size())});
    }

    // Classes of positions in `open` still alike; split after every round.
    std::vector<std::vector<std::size_t>> classes;
    if (open.size() >= 2) {
        classes.emplace_back(open.size());
        for (std::size_t i = 0; i < open.size(); ++i) {
            classes[0][i] = i;
        }
    }
    for (std::int64_t offset = 0; offset < bytes && !classes.empty();) {
        const auto n = static_cast<std::size_t>(std::min<std::int64_t>(kChunk, bytes - offset));
        std::vector<std::vector<std::size_t>> next;
        for (const auto& c : classes) {
            std::vector<std::vector<std::size_t>> split;
            for (const auto member : c) {
                if (!readFully(open[member].file.fd(), open[member].buffer, n, offset)) {
                    continue; // shrank or failed: takes no part
                }
                auto same = std::find_if(split.begin(), split.end(), [&](const auto& s) {
                    return std::memcmp(open[s.front()].buffer, open[member].buffer, n) == 0;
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
