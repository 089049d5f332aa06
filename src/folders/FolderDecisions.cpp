#include "folders/FolderDecisions.hpp"

#include "core/grouping/BestPicker.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace quillaby::FolderDecisions {

namespace fs = std::filesystem;

namespace {

// FNV-1a: the key needs stability across runs, not secrecy.
std::uint64_t fnv1a(const unsigned char* bytes, std::size_t n) {
    std::uint64_t h = 0xcbf29ce484222325ull;
    for (std::size_t i = 0; i < n; ++i) {
        h = (h ^ bytes[i]) * 0x100000001b3ull;
    }
    return h;
}

std::string hex64(std::uint64_t v) {
    char buffer[17];
    std::snprintf(buffer, sizeof buffer, "%016llx", static_cast<unsigned long long>(v));
    return buffer;
}

// Reads n bytes at offset; false on a short read or an error.
bool readAt(int fd, std::vector<unsigned char>& into, std::int64_t offset, std::int64_t n) {
    into.resize(static_cast<std::size_t>(n));
    std::int64_t got = 0;
    while (got < n) {
        const ssize_t r = ::pread(fd, into.data() + got, static_cast<std::size_t>(n - got),
                                  static_cast<off_t>(offset + got));
        if (r < 0 && errno == EINTR) {
            continue;
        }
        if (r <= 0) {
            return false;
        }
        got += r;
    }
    return true;
}

bool below(const std::string& path, const fs::path& folder) {
    const std::string& f = folder.native();
    if (f == "/") {
        return true;
    }
    return path.size() > f.size() && path.compare(0, f.size(), f) == 0 && path[f.size()] == '/';
}

std::optional<std::string> keptOf(const std::vector<MediaItem>& items, Category category) {
    return category == Category::duplicates ? BestPicker::best(items, category)
                                            : BestPicker::scored(items);
}

// Splits a group so that no part holds a pair kept apart: each item joins
// the first part it may share, in group order.
std::vector<std::vector<MediaItem>>
split(const std::vector<MediaItem>& items,
      const std::set<std::pair<std::string, std::string>>& apart) {
    std::vector<std::vector<MediaItem>> parts;
    for (const auto& item : items) {
        auto fits = [&](const std::vector<MediaItem>& part) {
            for (const auto& other : part) {
                if (apart.contains({std::min(item.id, other.id), std::max(item.id, other.id)})) {
                    return false;
                }
            }
            return true;
        };
        bool placed = false;
        for (auto& part : parts) {
            if (fits(part)) {
                part.push_back(item);
                placed = true;
                break;
            }
        }
        if (!placed) {
            parts.push_back({item});
        }
    }
    return parts;
}

} // namespace

std::optional<std::string> contentKey(const fs::path& file) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        return std::nullopt;
    }
    struct stat st {};
    std::vector<unsigned char> buffer;
    std::optional<std::string> key;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        const std::int64_t size = st.st_size;
        const std::int64_t head = std::min(size, kKeySampleBytes);
        if (readAt(fd, buffer, 0, head)) {
            std::string k =
                "f" + std::to_string(size) + "-" + hex64(fnv1a(buffer.data(), buffer.size()));
            const std::int64_t tail = std::min(size - head, kKeySampleBytes);
            if (tail <= 0) {
                key = std::move(k);
            } else if (readAt(fd, buffer, size - tail, tail)) {
                key = k + "-" + hex64(fnv1a(buffer.data(), buffer.size()));
            }
        }
    }
    ::close(fd);
    return key;
}

std::vector<fs::path> resolved(const std::vector<fs::path>& folders) {
    std::vector<fs::path> out;
    for (const auto& f : folders) {
        std::error_code ec;
        auto p = fs::canonical(f, ec);
        if (!ec) {
            out.push_back(std::move(p));
        }
    }
    return out;
}

bool inReference(const MediaItem& item, const std::vector<fs::path>& folders) {
    for (const auto& folder : folders) {
        if (below(item.id, folder)) {
            return true;
        }
        for (const auto& name : item.otherNames) {
            if (below(name, folder)) {
                return true;
            }
        }
    }
    return false;
}

std::vector<ItemGroup> apply(std::vector<ItemGroup> groups, Category category,
                             const std::string& prefix,
                             const std::vector<fs::path>& referenceFolders,
                             const KeptApart::IdPairs& apart) {
    if (referenceFolders.empty() && apart.empty()) {
        return groups;
    }
    std::set<std::pair<std::string, std::string>> apartSet;
    for (const auto& [a, b] : apart) {
        apartSet.emplace(std::min(a, b), std::max(a, b));
    }
    std::vector<ItemGroup> out;
    for (auto& group : groups) {
        auto parts = apartSet.empty() ? std::vector<std::vector<MediaItem>>{std::move(group.items)}
                                      : split(group.items, apartSet);
        for (auto& items : parts) {
            if (items.size() < 2) {
                continue;
            }
            std::vector<MediaItem> reference;
            std::set<std::string> locked;
            for (const auto& item : items) {
                if (inReference(item, referenceFolders)) {
                    reference.push_back(item);
                    locked.insert(item.id);
                }
            }
            if (locked.size() == items.size()) {
                continue; // nothing to free here
            }
            const auto kept = keptOf(reference.empty() ? items : reference, category);
            if (!kept) {
                continue;
            }
            std::set<std::string> keep{*kept};
            out.push_back({prefix + *kept, std::move(items), std::move(keep), std::move(locked)});
        }
    }
    return out;
}

KeptApart::IdPairs pairsIn(const std::vector<ItemGroup>& groups,
                           const std::vector<std::vector<std::string>>& keptApart) {
    if (keptApart.empty()) {
        return {};
    }
    // Only a file of a remembered size can have a remembered key.
    std::set<std::string> sizes;
    for (const auto& g : keptApart) {
        for (const auto& key : g) {
            const auto dash = key.find('-');
            if (key.size() > 1 && key[0] == 'f' && dash != std::string::npos) {
                sizes.insert(key.substr(1, dash - 1));
            }
        }
    }
    std::vector<MediaItem> items;
    std::set<std::string> seen;
    for (const auto& g : groups) {
        for (const auto& item : g.items) {
            if (sizes.contains(std::to_string(item.bytes)) && seen.insert(item.id).second) {
                items.push_back(item);
            }
        }
    }
    return KeptApart::pairs(
        items, [](const MediaItem& m) { return contentKey(m.id).value_or(std::string()); },
        keptApart);
}

} // namespace quillaby::FolderDecisions
