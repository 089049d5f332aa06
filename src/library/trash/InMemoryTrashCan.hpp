// InMemoryTrashCan: a TrashCan for tests. Records every path it was given,
// fails on command and, when asked, removes the files from disk so that a
// folder tree shows them gone. Safe to call from any thread.
#pragma once

#include "library/trash/TrashCan.hpp"

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace quillaby {

class InMemoryTrashCan final : public TrashCan {
public:
    // When true, a successful move removes the file or folder from disk.
    void setRemovesFiles(bool removes);
    // Every later move of this path fails with the status.
    void failOn(const std::filesystem::path& path, Status error);
    // Every later move fails with the status (nullopt: stop failing).
    void failAll(std::optional<Status> error);

    // Paths moved successfully, in order.
    std::vector<std::filesystem::path> trashed() const;
    // Every path asked, including those that failed.
    std::vector<std::filesystem::path> asked() const;

    Status moveToTrash(const std::filesystem::path& path) override;
    // Puts back what it holds: a file it removed from disk gets its bytes
    // back (never over another file); otherwise the path only leaves trashed().
    Status restore(const std::filesystem::path& original) override;
    bool holds(const std::filesystem::path& original) override;

private:
    mutable std::mutex mutex_;
    bool removesFiles_ = false;
    std::map<std::filesystem::path, Status> failures_;
    std::optional<Status> failAll_;
    std::vector<std::filesystem::path> trashed_;
    std::vector<std::filesystem::path> asked_;
    std::map<std::filesystem::path, std::string> removedBytes_; // regular files removed from disk
};

} // namespace quillaby
