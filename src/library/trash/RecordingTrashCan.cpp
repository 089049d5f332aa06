#include "library/trash/RecordingTrashCan.hpp"

namespace quillaby {

RecordingTrashCan::RecordingTrashCan(std::shared_ptr<TrashCan> inner) : inner_(std::move(inner)) {}

std::vector<std::filesystem::path> RecordingTrashCan::take() {
    std::lock_guard lock(mutex_);
    return std::exchange(moved_, {});
}

Status RecordingTrashCan::moveToTrash(const std::filesystem::path& path) {
    Status status = inner_->moveToTrash(path);
    if (status.ok()) {
        std::error_code ec;
        const auto absolute = std::filesystem::absolute(path, ec);
        std::lock_guard lock(mutex_);
        moved_.push_back(ec ? path : absolute.lexically_normal());
    }
    return status;
}

Status RecordingTrashCan::restore(const std::filesystem::path& original) {
    return inner_->restore(original);
}

bool RecordingTrashCan::holds(const std::filesystem::path& original) {
    return inner_->holds(original);
}

} // namespace quillaby
