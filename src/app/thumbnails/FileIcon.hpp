// FileIcon: the picture the desktop shows for a file that has no thumbnail:
// the icon theme's icon for its MIME type, else the generic icon of that
// kind, else a generic document. Safe to call from any thread (icon lookups
// are serialised).
#pragma once

#include <filesystem>
#include <QImage>

namespace quillaby::FileIcon {

// Makes the fallback theme the current one when the platform names none (no
// desktop session, the offscreen platform). Call on the GUI thread, once.
void useFallbackThemeIfNone();

// The icon for the file at side × side pixels; null only when the theme has
// no icon at all, not even a generic one.
QImage forFile(const std::filesystem::path& file, int side);

} // namespace quillaby::FileIcon
