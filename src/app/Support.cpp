#include "app/Support.hpp"

#include <QDesktopServices>
#include <QtGlobal>
#include <QUrlQuery>

#ifndef QUILLABY_VERSION
#define QUILLABY_VERSION ""
#endif
#ifndef QUILLABY_LICENSE
#define QUILLABY_LICENSE ""
#endif
#ifndef QUILLABY_SUPPORT_EMAIL
#define QUILLABY_SUPPORT_EMAIL ""
#endif

namespace quillaby {

Support::Support(QObject* parent) : QObject(parent) {}

QString Support::version() {
    return QStringLiteral(QUILLABY_VERSION);
}

QString Support::supportEmail() {
    return QStringLiteral(QUILLABY_SUPPORT_EMAIL);
}

QString Support::licence() {
    return QStringLiteral(QUILLABY_LICENSE);
}

QStringList Support::libraries() {
    return {QStringLiteral("Qt ") + QString::fromLatin1(qVersion()),
            QStringLiteral("Exiv2"),
            QStringLiteral("libheif"),
            QStringLiteral("LibRaw"),
            QStringLiteral("libjpeg-turbo"),
            QStringLiteral("FFmpeg"),
            QStringLiteral("SQLite"),
            QStringLiteral("OpenSSL"),
            QStringLiteral("utf8proc"),
            QStringLiteral("simdjson"),
            QStringLiteral("JSON for Modern C++"),
            QStringLiteral("oneTBB"),
            QStringLiteral("Material Design Icons")};
}

QUrl Support::featureRequestURL(const QString& version, const QString& email) {
    QUrl url;
    url.setScheme(QStringLiteral("mailto"));
    url.setPath(email);
    const QString subject =
        QStringLiteral("Quillaby ") + version + QStringLiteral(": a feature I would like");
    const QString body = QStringLiteral("What I would like Quillaby to do:\n\n\n\n(Quillaby ") +
                         version + QStringLiteral(", ") + QLatin1String(kPlatformWord) +
                         QStringLiteral(")");
    // QUrlQuery leaves spaces and line breaks for us to encode; encoding them
    // ourselves gives the %20 and %0A every mail handler understands.
    QUrlQuery query;
    const auto encode = [](const QString& value) {
        return QString::fromLatin1(QUrl::toPercentEncoding(value));
    };
    query.addQueryItem(QStringLiteral("subject"), encode(subject));
    query.addQueryItem(QStringLiteral("body"), encode(body));
    url.setQuery(query.query(QUrl::FullyEncoded), QUrl::StrictMode);
    if (!url.isValid())
        return QUrl(QStringLiteral("mailto:") + email);
    return url;
}

QUrl Support::featureRequestURL() {
    return featureRequestURL(version(), supportEmail());
}

bool Support::requestFeature() const {
    return QDesktopServices::openUrl(featureRequestURL());
}

} // namespace quillaby
