#include "FileDuplicateFinder.hpp"

#include "folders/FileDigest.hpp"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace quillaby::FileDuplicateFinder {

namespace fs = std::filesystem;

namespace {

struct FileID {
    std::uint64_t device;
    std::uint64_t inode;
    bool operator==(const FileID&) const = default;
};

// A set of file identities in one flat table (open addressing): a listing
// inserts one per file, and a node per insert cost more than the lookups.
class FileIDSet {
public:
    // True when id was not in the set yet.
    bool insert(const FileID& id) {
        if ((count_ + 1) * 2 > slots_.size()) {
            grow();
        }
        if (place(slots_, id)) {
            ++count_;
            return true;
        }
        return false;
    }

private:
    struct Slot {
        FileID id{};
        bool used = false;
    };

    static bool place(std::vector<Slot>& slots, const FileID& id) {
        const std::size_t mask = slots.size() - 1;
        std::size_t at =
            (id.inode * 0x9e3779b97f4a7c15ULL ^ id.device) * 0xbf58476d1ce4e5b9ULL >> 17;
        for (;; at = at + 1) {
            Slot& slot = slots[at & mask];
            if (!slot.used) {
                slot = {id, true};
                return true;
            }
            if (slot.id == id) {
                return false;
            }
        }
    }

    void grow() {
        std::vector<Slot> bigger(std::max<std::size_t>(64, slots_.size() * 2));
        for (const auto& slot : slots_) {
            if (slot.used) {
                place(bigger, slot.id);
            }
        }
        slots_ = std::move(bigger);
    }

    std::vector<Slot> slots_;
    std::size_t count_ = 0;
};

Date modificationDate(const struct stat& st) {
    return Date(Seconds(static_cast<double>(st.st_mtim.tv_sec) +
                        static_cast<double>(st.st_mtim.tv_nsec) / 1e9));
}

struct DirCloser {
    void operator()(DIR* d) const { ::closedir(d); }
};
using OpenDir = std::unique_ptr<DIR, DirCloser>;

// Opens a folder without following a link in its last part; none when it
// cannot be opened.
OpenDir openFolder(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        return nullptr;
    }
    DIR* dir = ::fdopendir(fd);
    if (dir == nullptr) {
        ::close(fd);
    }
    return OpenDir(dir);
}

// The names in an open folder, hidden ones left out, in byte order so that a
// listing does not depend on the order the file system returns. readable is
// false when the folder could not be read to the end.
std::vector<std::string> namesIn(DIR* dir, bool& readable) {
    std::vector<std::string> names;
    for (;;) {
        errno = 0;
        const dirent* d = ::readdir(dir);
        if (d == nullptr) {
            readable = errno == 0;
            break;
        }
        if (d->d_name[0] != '.') { // hidden, or "." and ".."
            names.emplace_back(d->d_name);
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

class Walk {
public:
    Walk(const Cancelled& cancelled, std::vector<SkippedFile>* skipped)
        : cancelled_(cancelled), skipped_(skipped), user_(::getuid()) {}

    // Lists the folder's tree depth first; false once cancelled. Items are
    // looked at relative to their open folder, so the kernel never walks a
    // whole path again for each of them.
    bool folder(const fs::path& root, std::vector<Entry>& out) {
        struct stat st {};
        if (::stat(root.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) ||
            !folders_.insert({st.st_dev, st.st_ino})) {
            return true; // unreadable, not a folder, or walked already
        }
        std::vector<std::string> pending;
        pending.push_back(root.native());
        while (!pending.empty()) {
            std::string dir = std::move(pending.back());
            pending.pop_back();
            std::vector<std::string> subfolders;
            bool readable = false;
            const OpenDir handle = openFolder(dir);
            const auto names =
                handle ? namesIn(handle.get(), readable) : std::vector<std::string>{};
            if (!readable) {
                skip(dir, SkippedFile::Reason::unreadableFolder);
            }
            if (dir.back() != '/') {
                dir += '/';
            }
            const int at = handle ? ::dirfd(handle.get()) : -1;
            for (const auto& name : names) {
                if (cancelled_ && cancelled_()) {
                    return false;
                }
                // No following: a symbolic link is skipped, so a walk cannot
                // loop or leave the chosen folders.
                if (::fstatat(at, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
                    continue;
                }
                if (S_ISDIR(st.st_mode)) {
                    if (folders_.insert({st.st_dev, st.st_ino})) {
                        subfolders.push_back(dir + name);
                    }
                } else if (S_ISREG(st.st_mode) && files_.insert({st.st_dev, st.st_ino})) {
                    if (!mayRead(st) && ::faccessat(at, name.c_str(), R_OK, 0) != 0) {
                        skip(dir + name, SkippedFile::Reason::unreadableFile);
                        continue;
                    }
                    out.push_back({fs::path(dir + name), static_cast<std::int64_t>(st.st_size),
                                   modificationDate(st)});
                }
            }
            // Pushed in reverse so the first sub-folder is walked first.
            std::move(subfolders.rbegin(), subfolders.rend(), std::back_inserter(pending));
        }
        return true;
    }

private:
    // The owner's read bit settles it for the owner, without asking the
    // kernel; anyone else is asked (groups, ACLs, root).
    bool mayRead(const struct stat& st) const {
        return st.st_uid == user_ && (st.st_mode & S_IRUSR) != 0;
    }

    void skip(const std::string& path, SkippedFile::Reason reason) {
        if (skipped_ != nullptr) {
            skipped_->push_back({path, reason});
        }
    }

    const Cancelled& cancelled_;
    std::vector<SkippedFile>* skipped_;
    const uid_t user_;
    FileIDSet folders_;
    FileIDSet files_;
};

} // namespace

std::vector<Entry> listFiles(const std::vector<fs::path>& in, const Cancelled& cancelled,
                             std::vector<SkippedFile>* skipped) {
    std::vector<Entry> out;
    Walk walk(cancelled, skipped);
    for (const auto& folder : in) {
        // Resolving the chosen folder once makes every path below it canonical:
        // the walk never follows a link and never meets "." or "..".
        std::error_code ec;
        const fs::path root = fs::canonical(folder, ec);
        if (ec) {
            if (skipped != nullptr) {
                skipped->push_back({folder.native(), SkippedFile::Reason::unreadableFolder});
            }
            continue;
        }
        if (!walk.folder(root, out)) {
            break;
        }
    }
    return out;
}

std::optional<std::string> hash(const fs::path& url, std::optional<std::int64_t> limit) {
    std::vector<unsigned char> buffer;
    const auto digest = FileDigest::of(url, limit, buffer);
    if (!digest) {
        return std::nullopt;
    }
    return digest->hex();
}

std::int64_t waste(const Group& group) {
    std::int64_t sum = 0;
    for (std::size_t i = 1; i < group.size(); ++i) {
        sum += group[i].bytes;
    }
    return sum;
}

bool isImage(const fs::path& url) {
    return ImageFile::isImage(url);
}

ImageFile::PixelSize pixelSize(const fs::path& url) {
    return ImageFile::pixelSize(url);
}

} // namespace quillaby::FileDuplicateFinder
