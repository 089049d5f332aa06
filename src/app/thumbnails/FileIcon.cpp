#include "app/thumbnails/FileIcon.hpp"

#include <mutex>
#include <QFile>
#include <QIcon>
#include <QMimeDatabase>
#include <QStandardPaths>

namespace quillaby::FileIcon {

namespace {

// The theme shipped with the application's dependencies, used when the
// platform names none (no desktop session, the offscreen platform).
const QString kFallbackTheme = QStringLiteral("Adwaita");

std::mutex& iconMutex() {
    static std::mutex m;
    return m;
}

QIcon themed(const QStringList& names) {
    for (const QString& name : names)
        if (QIcon icon = QIcon::fromTheme(name); !icon.isNull())
            return icon;
    return {};
}

} // namespace

void useFallbackThemeIfNone() {
    std::lock_guard lock(iconMutex());
    if (!QIcon::themeName().isEmpty() && QIcon::themeName() != QLatin1String("hicolor"))
        return;
    // Without a desktop theme plugin Qt looks only in its resources.
    QStringList paths = QIcon::themeSearchPaths();
    const QStringList system =
        QStandardPaths::locateAll(QStandardPaths::GenericDataLocation, QStringLiteral("icons"),
                                  QStandardPaths::LocateDirectory);
    for (const QString& dir : system)
        if (!paths.contains(dir))
            paths << dir;
    QIcon::setThemeSearchPaths(paths);
    QIcon::setThemeName(kFallbackTheme);
}

QImage forFile(const std::filesystem::path& file, int side) {
    const std::string& bytes = file.native();
    const QString name =
        QFile::decodeName(QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
    const QMimeType mime = QMimeDatabase().mimeTypeForFile(name);

    std::lock_guard lock(iconMutex());
    const QIcon icon =
        themed({mime.iconName(), mime.genericIconName(), QStringLiteral("text-x-generic"),
                QStringLiteral("application-x-generic")});
    if (icon.isNull())
        return {};
    return icon.pixmap(QSize(side, side)).toImage();
}

} // namespace quillaby::FileIcon
