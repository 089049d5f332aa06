#include "FileDuplicateFinder.hpp"

#include "folders/FileDigest.hpp"

#include <algorithm>
#include <set>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace quillaby::FileDuplicateFinder {

namespace fs = std::filesystem;

namespace {

using FileID = std::pair<std::uint64_t, std::uint64_t>; // device, inode

bool isHidden(const fs::path& p) {
    const fs::path name = p.filename(); // a copy: filename() returns a temporary
    return !name.empty() && name.native().front() == '.';
}

Date modificationDate(const struct stat& st) {
    return Date(Seconds(static_cast<double>(st.st_mtim.tv_sec) +
                        static_cast<double>(st.st_mtim.tv_nsec) / 1e9));
}

// One folder's items, hidden ones left out, in byte order of their names so
// that a listing does not depend on the order the file system returns.
// readable is false when the folder could not be opened or listed to the end.
std::vector<fs::path> itemsOf(const fs::path& folder, bool& readable) {
    std::vector<fs::path> items;
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        if (!isHidden(it->path())) {
            items.push_back(it->path());
        }
    }
    readable = !ec;
    std::sort(items.begin(), items.end(),
              [](const fs::path& a, const fs::path& b) { return a.native() < b.native(); });
    return items;
}

class Walk {
public:
    Walk(const Cancelled& cancelled, std::vector<SkippedFile>* skipped)
        : cancelled_(cancelled), skipped_(skipped) {}

    // Lists the folder's tree depth first; false once cancelled.
    bool folder(const fs::path& root, std::vector<Entry>& out) {
        struct stat st {};
        if (::stat(root.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) ||
            !folders_.insert({st.st_dev, st.st_ino}).second) {
            return true; // unreadable, not a folder, or walked already
        }
        std::vector<fs::path> pending{root};
        while (!pending.empty()) {
            const fs::path dir = std::move(pending.back());
            pending.pop_back();
            std::vector<fs::path> subfolders;
            bool readable = true;
            auto items = itemsOf(dir, readable);
            if (!readable) {
                skip(dir, SkippedFile::Reason::unreadableFolder);
            }
            for (auto& item : items) {
                if (cancelled_ && cancelled_()) {
                    return false;
                }
                // lstat: a symbolic link is skipped, never followed, so a walk
                // cannot loop or leave the chosen folders.
                if (::lstat(item.c_str(), &st) != 0) {
                    continue;
                }
                if (S_ISDIR(st.st_mode)) {
                    if (folders_.insert({st.st_dev, st.st_ino}).second) {
                        subfolders.push_back(std::move(item));
                    }
                } else if (S_ISREG(st.st_mode) && files_.insert({st.st_dev, st.st_ino}).second) {
                    if (::access(item.c_str(), R_OK) != 0) {
                        skip(item, SkippedFile::Reason::unreadableFile);
                        continue;
                    }
                    out.push_back({std::move(item), static_cast<std::int64_t>(st.st_size),
                                   modificationDate(st)});
                }
            }
            // Pushed in reverse so the first sub-folder is walked first.
            std::move(subfolders.rbegin(), subfolders.rend(), std::back_inserter(pending));
        }
        return true;
    }

private:
    void skip(const fs::path& path, SkippedFile::Reason reason) {
        if (skipped_ != nullptr) {
            skipped_->push_back({path.native(), reason});
        }
    }

    const Cancelled& cancelled_;
    std::vector<SkippedFile>* skipped_;
    std::set<FileID> folders_;
    std::set<FileID> files_;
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

std::optional<Picture> thumbnail(const fs::path& url, int max) {
    return ImageFile::thumbnail(url, max);
}

ImageFile::PixelSize pixelSize(const fs::path& url) {
    return ImageFile::pixelSize(url);
}

} // namespace quillaby::FileDuplicateFinder
