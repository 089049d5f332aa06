#include "app/review/ItemFile.hpp"

#include "app/PathText.hpp"
#include "library/index/FolderWalk.hpp"

#include <QCoreApplication>

namespace quillaby::ItemFile {

namespace {

// A library asset's path below the library's folder; nothing for a folder's
// file or without a library folder.
std::optional<std::filesystem::path> belowLibrary(const MediaItem& item,
                                                  const std::filesystem::path& libraryRoot) {
    if (item.fileURL || libraryRoot.empty() || !FolderWalk::isValidRelative(item.id))
        return std::nullopt;
    return std::filesystem::path(item.id);
}

} // namespace

std::optional<std::filesystem::path> location(const MediaItem& item,
                                              const std::filesystem::path& libraryRoot) {
    if (item.fileURL)
        return std::filesystem::path(*item.fileURL);
    if (const auto relative = belowLibrary(item, libraryRoot))
        return libraryRoot / *relative;
    return std::nullopt;
}

QString name(const MediaItem& item, const std::filesystem::path& libraryRoot) {
    const auto path = item.fileURL ? std::optional(std::filesystem::path(*item.fileURL))
                                   : belowLibrary(item, libraryRoot);
    return path ? pathText(path->filename()) : QString();
}

QString folder(const MediaItem& item, const std::filesystem::path& libraryRoot) {
    if (item.fileURL)
        return shortPathText(std::filesystem::path(*item.fileURL).parent_path());
    const auto relative = belowLibrary(item, libraryRoot);
    if (!relative)
        return {};
    const std::filesystem::path parent = relative->parent_path();
    return parent.empty() ? QCoreApplication::translate("ItemFile", "the library's folder")
                          : pathText(parent);
}

} // namespace quillaby::ItemFile
