#include "library/trash/InMemoryTrashCan.hpp"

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
        if (std::filesystem::remove_all(path, ec) == 0 || ec) {
            return Status::ioError("Could not remove " + path.string());
        }
    }
    trashed_.push_back(path);
    return Status::okStatus();
}

} // namespace quillaby
