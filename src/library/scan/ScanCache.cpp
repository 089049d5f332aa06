#include "library/scan/ScanCache.hpp"

#include "library/AtomicFile.hpp"
#include "library/scan/SerialQueue.hpp"
#include "media/FileBytes.hpp"

#include <cerrno>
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
    SerialQueue::io().sync([&] {
        removeStaleTemps(url_);
        file = File::read(url_, kMaxCacheBytes);
        struct stat st {};
        present = ::lstat(url_.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0;
    });
    // A file that is not a cache we can read (or one of a later version) is
    // kept beside the new one rather than overwritten; an older version is
    // simply measured again.
    keepAside_ = present && (!file || file->version > File::kVersion);
    if (file && file->version == File::kVersion) {
        records_ = std::move(file->records);
        complete_ = file->complete;
        date_ = file->date;
        // Only a complete file is known to be whole: a damaged one reads
        // as not complete.
        inSync_ = file->complete;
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
    const auto bytes = File::encode(complete_, *date_, records_);
    if (!bytes) {
        writeError_ = EINVAL;
        return false;
    }
    int error = 0;
    const bool aside = std::exchange(keepAside_, false);
    SerialQueue::io().sync([&] {
        if (aside) {
            setAside(url_);
        }
        error = AtomicFile::write(url_, *bytes);
    });
    writeError_ = error;
    inSync_ = error == 0;
    return error == 0;
}

bool ScanCache::saveUnchanged(bool complete) {
    if (!inSync_ || keepAside_) {
        return save(complete);
    }
    const Date date = now();
    const auto head = File::header(complete, date);
    if (!head) {
        return save(complete);
    }
    int error = -1; // the file is not the one we wrote: encode it all
    SerialQueue::io().sync([&] {
        const auto bytes = readFileBytes(url_, kMaxCacheBytes, true);
        if (!bytes) {
            return;
        }
        // Our own writer's file: the header, then the records to the end.
        const std::string_view text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
        const std::string_view recordsKey = ",\"records\":{";
        const std::size_t at = text.find(recordsKey);
        if (!text.starts_with("{\"version\":" + std::to_string(File::kVersion) + ",") ||
            at == std::string_view::npos || at > 128 || !text.ends_with("}}")) {
            return;
        }
        std::string out = *head;
        out += text.substr(at + recordsKey.size());
        error = AtomicFile::write(url_, out);
    });
    if (error < 0) {
        return save(complete);
    }
    complete_ = complete;
    date_ = date;
    writeError_ = error;
    inSync_ = error == 0;
    return error == 0;
}

void ScanCache::saveInBackground() {
    if (backgroundSave_->exchange(true)) {
        return; // the last one is still being written
    }
    inSync_ = false;
    complete_ = false;
    date_ = now();
    auto snapshot = std::make_shared<File>(File{File::kVersion, false, *date_, records_});
    SerialQueue::io().async([snapshot, url = url_, aside = std::exchange(keepAside_, false),
                             pending = backgroundSave_] {
        if (aside) {
            setAside(url);
        }
        if (auto bytes = snapshot->encode()) {
            AtomicFile::write(url, *bytes);
        }
        pending->store(false);
    });
}

void ScanCache::remove(const std::set<std::string>& ids) {
    for (const auto& id : ids) {
        records_.erase(id);
    }
    date_ = now();
    inSync_ = false; // written later; the next save writes everything
    auto snapshot = std::make_shared<File>(File{File::kVersion, complete_, *date_, records_});
    SerialQueue::io().async([snapshot, url = url_, aside = std::exchange(keepAside_, false)] {
        if (aside) {
            setAside(url);
        }
        if (auto bytes = snapshot->encode()) {
            AtomicFile::write(url, *bytes);
        }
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
