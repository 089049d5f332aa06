// RecordingTrashCan: a TrashCan that forwards to another and remembers the
// paths it moved, so that the window can offer to put them back. Safe to
// call from any thread.
#pragma once

#include "library/trash/TrashCan.hpp"

#include <memory>
#include <mutex>
#include <vector>

namespace quillaby {

class RecordingTrashCan final : public TrashCan {
public:
    explicit RecordingTrashCan(std::shared_ptr<TrashCan> inner);

    // The paths moved since the last call, in the order they were moved.
    std::vector<std::filesystem::path> take();

    Status moveToTrash(const std::filesystem::path& path) override;
    Status restore(const std::filesystem::path& original) override;
    bool holds(const std::filesystem::path& original) override;

private:
    std::shared_ptr<TrashCan> inner_;
    std::mutex mutex_;
    std::vector<std::filesystem::path> moved_;
};

} // namespace quillaby
