#include "library/scan/ScanCache.hpp"

#include "library/AtomicFile.hpp"
#include "library/scan/SerialQueue.hpp"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <memory>
#include <signal.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <utility>

namespace quillaby {

namespace fs = std::filesystem;

namespace {

// A file larger than this cannot be a cache we wrote (100,000 assets take
// about 60 MB); reading it would only cost memory.
constexpr std::uintmax_t kMaxCacheBytes = 1ull << 30;

std::string tempPrefix(const fs::path& url) {
    return "." + url.filename().string() + ".";
}
constexpr std::string_view kTempSuffix = ".tmp";

// Temporary files left by writers that died mid-write (their pid is gone).
void removeStaleTemps(const fs::path& url) {
    std::error_code ec;
    const std::string prefix = tempPrefix(url);
    for (fs::directory_iterator it(url.parent_path(), ec), last; !ec && it != last;
         it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (!name.starts_with(prefix) || !name.ends_with(kTempSuffix)) {
            continue;
        }
        const std::string pid = name.substr(prefix.size(), name.size() - prefix.size() - 4);
        char* end = nullptr;
        const long value = std::strtol(pid.c_str(), &end, 10);
        if (pid.empty() || *end != '\0' || value <= 0) {
            continue;
        }
        if (kill(static_cast<pid_t>(value), 0) != 0 && errno == ESRCH) {
            std::error_code ignored;
            fs::remove(it->path(), ignored);
        }
    }
}

// A date as a file time, and back: the cache's date survives the round trip
// through the file's modification time exactly.
timespec fileTime(Date date) {
    const double seconds = secondsSince1970(date);
    timespec t{};
    t.tv_sec = static_cast<time_t>(std::floor(seconds));
    t.tv_nsec = std::clamp<long>(std::lround((seconds - std::floor(seconds)) * 1e9), 0, 999999999);
    return t;
}
Date dateOf(const timespec& t) {
    return dateFromSecondsSince1970(static_cast<double>(t.tv_sec) +
                                    static_cast<double>(t.tv_nsec) * 1e-9);
}

template <typename Stamp> Stamp stampOf(const struct stat& st) {
    Stamp s;
    s.device = static_cast<std::uint64_t>(st.st_dev);
    s.inode = static_cast<std::uint64_t>(st.st_ino);
    s.size = static_cast<std::int64_t>(st.st_size);
    s.modifiedNs =
        static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
    return s;
}

// Writes a temporary file beside the target, makes it durable, then renames
// it over the target: a reader sees the old file or the new one, never a
// part, and a crash at any moment leaves one of the two. The rename replaces
// a symbolic link at the target rather than writing through it. The file's
// modification time is the cache's date. Returns 0 or the errno of the
// failure (EINVAL when the records cannot be encoded); *written is the
// new file's stat.
int writeAtomically(const fs::path& url, bool complete, Date date,
                    const ScanCache::Records& records, struct stat* written = nullptr) {
    const fs::path temp = url.parent_path() /
                          (tempPrefix(url) + std::to_string(::getpid()) + std::string(kTempSuffix));
    return AtomicFile::writeThrough(url, temp, [&](int fd) {
        int error = 0;
        const bool encoded =
            ScanCache::File::encodeTo(complete, date, records, [&](std::string_view piece) {
                if (!AtomicFile::writeAll(fd, piece)) {
                    error = errno != 0 ? errno : EIO;
                    return false;
                }
                return true;
            });
        if (!encoded) {
            return error != 0 ? error : EINVAL;
        }
        const timespec times[2] = {fileTime(date), fileTime(date)};
        ::futimens(fd, times); // only the date shown; fine if refused
        if (written != nullptr && ::fstat(fd, written) != 0) {
            *written = {};
        }
        return 0;
    });
}

// Keeps an unreadable cache file as <name>.unreadable (replacing an older one).
void setAside(const fs::path& url) {
    fs::path aside = url;
    aside += ".unreadable";
    ::rename(url.c_str(), aside.c_str());
}

} // namespace

ScanCache::ScanCache(fs::path url) : url_(std::move(url)) {
    std::optional<File> file;
    bool present = false;
    OptionalDate modified;
    SerialQueue::io().sync([&] {
        removeStaleTemps(url_);
        file = File::read(url_, kMaxCacheBytes);
        struct stat st {};
        present = ::lstat(url_.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0;
        if (present) {
            modified = dateOf(st.st_mtim);
            stamp_ = stampOf<FileStamp>(st);
        }
    });
    // A file that is not a cache we can read (or one of a later version) is
    // kept beside the new one rather than overwritten, and so is a damaged
    // one, for inspection; an older version is simply measured again.
    keepAside_ = present && (!file || file->version > File::kVersion || file->damaged);
    if (file && File::current(file->version)) {
        records_ = std::move(file->records);
        complete_ = file->complete;
        // An unchanged rescan dates a complete file by its modification time alone.
        date_ = file->complete && modified && *modified > file->date ? *modified : file->date;
        damaged_ = file->damaged;
        skipped_ = file->skipped;
        // Only a complete file is known to be whole: a damaged one reads
        // as not complete. An older version is written again in the new layout.
        inSync_ = file->complete && file->version == File::kVersion;
    }
}

fs::path ScanCache::defaultURL() {
    fs::path base;
    const char* data = std::getenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    if (data != nullptr && fs::path(data).is_absolute()) {
        base = data;
    } else if (home != nullptr && fs::path(home).is_absolute()) {
        base = fs::path(home) / ".local" / "share";
    } else {
        std::error_code ec;
        base = fs::temp_directory_path(ec);
        if (ec) {
            base = "/tmp";
        }
    }
    const fs::path folder = base / "Quillaby";
    std::error_code ignored;
    fs::create_directories(folder, ignored);
    return folder / "scan-cache.json";
}

bool ScanCache::save(bool complete) {
    complete_ = complete;
    date_ = now();
    int error = 0;
    struct stat written {};
    const bool aside = std::exchange(keepAside_, false);
    SerialQueue::io().sync([&] {
        if (aside) {
            setAside(url_);
        }
        error = writeAtomically(url_, complete_, *date_, records_, &written);
    });
    stamp_ = error == 0 ? stampOf<FileStamp>(written) : FileStamp{};
    writeError_ = error;
    inSync_ = error == 0;
    return error == 0;
}

bool ScanCache::saveUnchanged(bool complete) {
    if (!inSync_ || keepAside_ || complete != complete_) {
        return save(complete);
    }
    // The file already holds these records: only its date moves on.
    const timespec stamp = fileTime(now());
    int error = 0;
    FileStamp now;
    SerialQueue::io().sync([&] {
        const timespec times[2] = {stamp, stamp};
        struct stat st {};
        if (::lstat(url_.c_str(), &st) != 0 || !S_ISREG(st.st_mode) ||
            stampOf<FileStamp>(st) != stamp_ ||
            ::utimensat(AT_FDCWD, url_.c_str(), times, AT_SYMLINK_NOFOLLOW) != 0 ||
            ::lstat(url_.c_str(), &st) != 0) {
            error = -1;
            return;
        }
        now = stampOf<FileStamp>(st);
    });
    if (error != 0) {
        return save(complete); // gone, replaced or changed: write it whole
    }
    stamp_ = now;
    date_ = dateOf(stamp);
    writeError_ = 0;
    return true;
}

void ScanCache::saveInBackground() {
    if (backgroundSave_->exchange(true)) {
        return; // the last one is still being written
    }
    inSync_ = false;
    complete_ = false;
    date_ = now();
    auto snapshot = std::make_shared<Records>(records_);
    SerialQueue::io().async([snapshot, date = *date_, url = url_,
                             aside = std::exchange(keepAside_, false), pending = backgroundSave_] {
        if (aside) {
            setAside(url);
        }
        writeAtomically(url, false, date, *snapshot);
        pending->store(false);
    });
}

void ScanCache::remove(const std::set<std::string>& ids) {
    for (const auto& id : ids) {
        records_.erase(id);
    }
    date_ = now();
    inSync_ = false; // written later; the next save writes everything
    auto snapshot = std::make_shared<Records>(records_);
    SerialQueue::io().async([snapshot, complete = complete_, date = *date_, url = url_,
                             aside = std::exchange(keepAside_, false)] {
        if (aside) {
            setAside(url);
        }
        writeAtomically(url, complete, date, *snapshot);
    });
}

void ScanCache::forget() {
    inSync_ = false;
    records_.clear();
    complete_ = false;
    date_.reset();
    SerialQueue::io().async([url = url_] {
        std::error_code ignored;
        fs::remove(url, ignored);
    });
}

void ScanCache::prune(const std::unordered_set<std::string>& keep) {
    std::erase_if(records_, [&](const auto& entry) { return !keep.contains(entry.first); });
}

void ScanCache::flush() {
    SerialQueue::io().flush();
}

} // namespace quillaby
