#include "FileDuplicateFinder.hpp"

#include "folders/FileDigest.hpp"

#include <algorithm>
#include <cerrno>
#include <deque>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <memory>
#include <sys/resource.h>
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

// A descriptor closed at the end of its scope unless released.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }
    int release() { return std::exchange(fd_, -1); }

private:
    int fd_;
};

// Opens a folder without following a link in its last part; -1 when it
// cannot be opened.
int openFolder(const std::string& path) {
    return ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
}

// The names in an open folder, hidden ones left out, in byte order so that a
// listing does not depend on the order the file system returns. Read with
// getdents64 into buffer straight from the descriptor, which stays usable.
// readable is false when the folder could not be read to the end.
std::vector<std::string> namesIn(int fd, std::vector<char>& buffer, bool& readable) {
    std::vector<std::string> names;
    readable = false;
    for (;;) {
        const ssize_t n = ::getdents64(fd, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            readable = n == 0;
            break;
        }
        for (ssize_t at = 0; at < n;) {
            const auto* d = reinterpret_cast<const dirent64*>(buffer.data() + at);
            if (d->d_name[0] != '.') { // hidden, or "." and ".."
                names.emplace_back(d->d_name);
            }
            at += d->d_reclen;
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

class Walk {
public:
    // Up to keepLimit folders are kept open in keep (for the caller to close).
    Walk(const Cancelled& cancelled, std::vector<SkippedFile>* skipped, std::vector<int>* keep,
         std::size_t keepLimit)
        : cancelled_(cancelled), skipped_(skipped), keep_(keep), keepLimit_(keepLimit),
          user_(::getuid()), buffer_(32768) {}

    // Lists the folder's tree depth first; false once cancelled. Items are
    // looked at relative to their open folder, so the kernel never walks a
    // whole path again for each of them.
    bool folder(const fs::path& root, std::deque<Entry>& out, const detail::Listed& listed) {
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
            Descriptor handle(openFolder(dir));
            const auto names = handle.get() >= 0 ? namesIn(handle.get(), buffer_, readable)
                                                 : std::vector<std::string>{};
            if (!readable) {
                skip(dir, SkippedFile::Reason::unreadableFolder);
            }
            if (dir.back() != '/') {
                dir += '/';
            }
            const int at = handle.get();
            // Kept open, the folder lets its files be opened by name alone.
            const bool kept = at >= 0 && keep_ != nullptr && keep_->size() < keepLimit_ &&
                              dir.size() <= UINT32_MAX;
            if (kept) {
                keep_->push_back(handle.release());
            }
            const detail::Place place{kept ? at : -1, static_cast<std::uint32_t>(dir.size())};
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
                } else if (S_ISREG(st.st_mode) && !files_.insert({st.st_dev, st.st_ino})) {
                    if (st.st_nlink > 1) {
                        if (const auto first = linked_.find({st.st_dev, st.st_ino});
                            first != linked_.end()) {
                            names_.emplace_back(first->second, dir + name);
                        }
                    }
                } else if (S_ISREG(st.st_mode)) {
                    if (!mayRead(st) && ::faccessat(at, name.c_str(), R_OK, 0) != 0) {
                        skip(dir + name, SkippedFile::Reason::unreadableFile);
                        continue;
                    }
                    out.push_back({dir + name,
                                   static_cast<std::int64_t>(st.st_size),
                                   modificationDate(st),
                                   {},
                                   static_cast<std::uint32_t>(std::max<nlink_t>(st.st_nlink, 1))});
                    if (st.st_nlink > 1) {
                        linked_.emplace(
                            std::pair<std::uint64_t, std::uint64_t>{st.st_dev, st.st_ino},
                            out.size() - 1);
                    }
                    if (listed) {
                        listed(out.size() - 1, out.back(), place);
                    }
                }
            }
            // Pushed in reverse so the first sub-folder is walked first.
            std::move(subfolders.rbegin(), subfolders.rend(), std::back_inserter(pending));
        }
        return true;
    }

    // Gives each file with several names met its further names. Called once
    // the walk is over: readers may look at the entries' paths meanwhile,
    // never at these.
    void addOtherNames(std::deque<Entry>& out) {
        for (auto& [index, path] : names_) {
            out[index].otherNames.push_back(std::move(path));
        }
        names_.clear();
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
    std::vector<int>* keep_;
    const std::size_t keepLimit_;
    const uid_t user_;
    std::vector<char> buffer_;
    FileIDSet folders_;
    FileIDSet files_;
    // Files with more than one name: where the first name was listed (few
    // files have several, so a plain map serves).
    std::map<std::pair<std::uint64_t, std::uint64_t>, std::size_t> linked_;
    std::vector<std::pair<std::size_t, std::string>> names_; // entry index, further name
};

} // namespace

std::vector<Entry> listFiles(const std::vector<fs::path>& in, const Cancelled& cancelled,
                             std::vector<SkippedFile>* skipped) {
    auto out = detail::listFiles(in, cancelled, skipped, nullptr, nullptr);
    return {std::make_move_iterator(out.begin()), std::make_move_iterator(out.end())};
}

namespace detail {

std::deque<Entry> listFiles(const std::vector<fs::path>& in, const Cancelled& cancelled,
                            std::vector<SkippedFile>* skipped, const Listed& listed,
                            std::vector<int>* keep) {
    std::deque<Entry> out;
    // Half of the descriptors this process may still open, at most; the
    // folders beyond are named by their paths.
    struct rlimit limit {};
    std::size_t keepLimit = 0;
    if (keep != nullptr && ::getrlimit(RLIMIT_NOFILE, &limit) == 0) {
        const rlim_t soft = limit.rlim_cur == RLIM_INFINITY ? 65536 : limit.rlim_cur;
        keepLimit =
            soft > 256 ? static_cast<std::size_t>(std::min<rlim_t>(soft, 65536) - 256) / 2 : 0;
    }
    Walk walk(cancelled, skipped, keep, keepLimit);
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
        if (!walk.folder(root, out, listed)) {
            break;
        }
    }
    walk.addOtherNames(out);
    return out;
}

} // namespace detail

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
        if (group[i].allNamesListed()) {
            sum += group[i].bytes;
        }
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
