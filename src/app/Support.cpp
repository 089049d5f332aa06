#include "app/Support.hpp"

#include <QDesktopServices>
#include <QUrlQuery>

#ifndef QUILLABY_VERSION
#define QUILLABY_VERSION ""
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

void Support::requestFeature() const {
    QDesktopServices::openUrl(featureRequestURL());
}

} // namespace quillaby
