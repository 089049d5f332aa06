// Support: the application's version text, the support address and the
// feature-request mail. The static functions are pure and safe from any
// thread; the QML singleton wraps them for the screens and the Help menu and
// is used on the GUI thread only.
#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <QUrl>

namespace quillaby {

class Support : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString version READ version CONSTANT)
    Q_PROPERTY(QString supportEmail READ supportEmail CONSTANT)
    Q_PROPERTY(QUrl featureRequestURL READ featureRequestURL CONSTANT)

public:
    // The word the feature-request mail uses for this platform.
    static constexpr const char* kPlatformWord = "Linux";

    explicit Support(QObject* parent = nullptr);

    // The build's short version text (the project version); empty when the
    // build did not set one.
    static QString version();
    static QString supportEmail();
    // A mailto location to the address with a prefilled subject and body;
    // "mailto:" + address when those do not form a valid location.
    static QUrl featureRequestURL(const QString& version, const QString& email);
    static QUrl featureRequestURL();

    // Hands the feature-request mail to the desktop's mail handler. When
    // there is none, nothing happens.
    Q_INVOKABLE void requestFeature() const;
};

} // namespace quillaby
