// TrashCan: moves files to the desktop's Trash (the freedesktop.org Trash,
// restorable from the file manager). newDesktopTrashCan gives the real one;
// InMemoryTrashCan serves tests. Safe to call from any thread.
#pragma once

#include "core/Status.hpp"

#include <filesystem>
#include <memory>

namespace quillaby {

class TrashCan {
public:
    virtual ~TrashCan() = default;

    // Moves one file (or folder) to the Trash. ok when it is there, or an
    // error saying why the path stayed where it was.
    virtual Status moveToTrash(const std::filesystem::path& path) = 0;

    // Puts the file last moved to the Trash from that path back there (its
    // .trashinfo names the path) and removes its .trashinfo. Never
    // overwrites: refuses (failed) when something is at the path again, and
    // says notFound when the file is no longer in the Trash.
    virtual Status restore(const std::filesystem::path& original) = 0;
    // Whether a file moved from that path is still in the Trash.
    virtual bool holds(const std::filesystem::path& original) = 0;
};

// The freedesktop.org Trash: the home trash ($XDG_DATA_HOME/Trash) for files
// on the home volume, the volume's own .Trash-$uid otherwise, with a
// .trashinfo for each file so the file manager can put it back.
std::unique_ptr<TrashCan> newDesktopTrashCan();

} // namespace quillaby
