// What a scan or search could not read, as the window shows it: the one line
// ("3 files could not be read") and the list behind it, one entry per file
// with its path (as the model names it) and the reason in words.
#pragma once

#include "app/PathText.hpp"
#include "core/SkippedFile.hpp"

#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <vector>

namespace quillaby {

inline QString skippedLineText(const std::vector<SkippedFile>& skipped) {
    return QString::fromStdString(skippedLine(skipped.size()));
}

// Entries {"path", "reason"}; a path below a root is joined to it first.
inline QVariantList skippedEntries(const std::vector<SkippedFile>& skipped,
                                   const std::filesystem::path& root = {}) {
    QVariantList list;
    list.reserve(static_cast<qsizetype>(skipped.size()));
    for (const auto& s : skipped) {
        const std::filesystem::path path =
            root.empty() || s.path.starts_with('/') ? std::filesystem::path(s.path) : root / s.path;
        list.push_back(
            QVariantMap{{QStringLiteral("path"), pathText(path.lexically_normal())},
                        {QStringLiteral("reason"),
                         QString::fromUtf8(describe(s.reason).data(),
                                           static_cast<qsizetype>(describe(s.reason).size()))}});
    }
    return list;
}

} // namespace quillaby
