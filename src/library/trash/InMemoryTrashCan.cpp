#include "library/trash/InMemoryTrashCan.hpp"

#include <algorithm>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <unistd.h>

namespace quillaby {

void InMemoryTrashCan::setRemovesFiles(bool removes) {
    std::lock_guard lock(mutex_);
    removesFiles_ = removes;
}

void InMemoryTrashCan::failOn(const std::filesystem::path& path, Status error) {
    std::lock_guard lock(mutex_);
    failures_.insert_or_assign(path, std::move(error));
}

void InMemoryTrashCan::failAll(std::optional<Status> error) {
    std::lock_guard lock(mutex_);
    failAll_ = std::move(error);
}

std::vector<std::filesystem::path> InMemoryTrashCan::trashed() const {
    std::lock_guard lock(mutex_);
    return trashed_;
}

std::vector<std::filesystem::path> InMemoryTrashCan::asked() const {
    std::lock_guard lock(mutex_);
    return asked_;
}

Status InMemoryTrashCan::moveToTrash(const std::filesystem::path& path) {
    std::lock_guard lock(mutex_);
    asked_.push_back(path);
    if (failAll_) {
        return *failAll_;
    }
    if (auto it = failures_.find(path); it != failures_.end()) {
        return it->second;
    }
    if (removesFiles_) {
        std::error_code ec;
        if (std::filesystem::is_regular_file(std::filesystem::symlink_status(path, ec))) {
            std::ifstream in(path, std::ios::binary);
            removedBytes_[path] = std::string(std::istreambuf_iterator<char>(in), {});
        }
        if (std::filesystem::remove_all(path, ec) == 0 || ec) {
            return Status::ioError("Could not remove " + path.string());
        }
    }
    trashed_.push_back(path);
    return Status::okStatus();
}

Status InMemoryTrashCan::restore(const std::filesystem::path& original) {
    std::lock_guard lock(mutex_);
    const auto it = std::find(trashed_.rbegin(), trashed_.rend(), original);
    if (it == trashed_.rend()) {
        return Status::notFound("\"" + original.filename().string() +
                                "\" is no longer in the Trash.");
    }
    if (const auto bytes = removedBytes_.find(original); bytes != removedBytes_.end()) {
        const int fd = ::open(original.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0) {
            return Status::failed("\"" + original.filename().string() +
                                  "\" was not put back: another file is there now.");
        }
        const bool written = ::write(fd, bytes->second.data(), bytes->second.size()) ==
                             static_cast<ssize_t>(bytes->second.size());
        ::close(fd);
        if (!written) {
            return Status::ioError("Could not write " + original.string());
        }
        removedBytes_.erase(bytes);
    }
    trashed_.erase(std::next(it).base());
    return Status::okStatus();
}

bool InMemoryTrashCan::holds(const std::filesystem::path& original) {
    std::lock_guard lock(mutex_);
    return std::find(trashed_.begin(), trashed_.end(), original) != trashed_.end();
}

} // namespace quillaby
