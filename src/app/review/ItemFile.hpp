// ItemFile: which file an item of a review is, as the window names it. A
// folder's file has its path; a photo-library asset is a file below the
// library's folder, its identifier that file's path below the folder (as
// the folder library makes them, and the thumbnails read them). Its folder
// is written below the library's own, where a user looks for it
// ("2023/03"). Pure; any thread.
#pragma once

#include "core/MediaItem.hpp"

#include <filesystem>
#include <optional>
#include <QString>

namespace quillaby::ItemFile {

// The file's absolute path; nothing when the item has no file (a library
// asset when the library has no folder, libraryRoot empty).
std::optional<std::filesystem::path> location(const MediaItem& item,
                                              const std::filesystem::path& libraryRoot);
// The file's name; "" when the item has no file.
QString name(const MediaItem& item, const std::filesystem::path& libraryRoot);
// The folder that holds the file: a folder's file by its full path (home as
// "~"), a library asset below the library's folder (the folder itself is
// "the library's folder"); "" when the item has no file.
QString folder(const MediaItem& item, const std::filesystem::path& libraryRoot);

} // namespace quillaby::ItemFile
