#include "app/thumbnails/ThumbUrl.hpp"

#include <QByteArray>

namespace quillaby::ThumbUrl {

namespace {

const QString kAssetPrefix = QStringLiteral("asset/");
const QString kFilePrefix = QStringLiteral("file/");

QString encoded(const std::string& bytes) {
    // Everything but the unreserved characters is escaped, "/" and "%" included.
    return QString::fromLatin1(
        QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())).toPercentEncoding());
}

std::string decoded(QStringView text) {
    // The engine may hand over "é" where the address said "%C3%A9"; its UTF-8
    // bytes are the same bytes. "%25" is never decoded by it, so a literal
    // "%" here always starts an escape.
    const QByteArray bytes = QByteArray::fromPercentEncoding(text.toUtf8());
    return {bytes.constData(), static_cast<std::size_t>(bytes.size())};
}

} // namespace

QString forAsset(const std::string& id) {
    return QStringLiteral("image://thumb/") + kAssetPrefix + encoded(id);
}

QString forFile(const std::string& path) {
    return QStringLiteral("image://thumb/") + kFilePrefix + encoded(path);
}

std::optional<Target> parse(const QString& providerId) {
    if (providerId.startsWith(kAssetPrefix))
        return Target{Target::Kind::asset,
                      decoded(QStringView(providerId).mid(kAssetPrefix.size()))};
    if (providerId.startsWith(kFilePrefix))
        return Target{Target::Kind::file, decoded(QStringView(providerId).mid(kFilePrefix.size()))};
    return std::nullopt;
}

std::string cacheKey(const Target& target, int side) {
    return target.value + '#' + std::to_string(side);
}

} // namespace quillaby::ThumbUrl
