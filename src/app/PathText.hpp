// A file path as the window shows and takes it, in the file system's
// encoding (QFile's), both ways. One place for the conversion, so that every
// screen spells a path alike.
#pragma once

#include <filesystem>
#include <QByteArray>
#include <QFile>
#include <QString>

namespace quillaby {

inline QString pathText(const std::filesystem::path& path) {
    return QFile::decodeName(QByteArray::fromStdString(path.native()));
}

inline std::filesystem::path pathFromText(const QString& text) {
    return std::filesystem::path(QFile::encodeName(text).toStdString());
}

} // namespace quillaby
