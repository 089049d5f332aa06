// A file path as the window shows and takes it, in the file system's
// encoding (QFile's), both ways. One place for the conversion, so that every
// screen spells a path alike.
#pragma once

#include <filesystem>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

namespace quillaby {

inline QString pathText(const std::filesystem::path& path) {
    return QFile::decodeName(QByteArray::fromStdString(path.native()));
}

inline std::filesystem::path pathFromText(const QString& text) {
    return std::filesystem::path(QFile::encodeName(text).toStdString());
}

// The path as a person reads it: the home folder written as "~".
inline QString shortPathText(const std::filesystem::path& path) {
    const QString text = pathText(path);
    const QString home = QDir::homePath();
    if (home.size() > 1 && (text == home || text.startsWith(home + QLatin1Char('/'))))
        return QLatin1Char('~') + text.mid(home.size());
    return text;
}

} // namespace quillaby
