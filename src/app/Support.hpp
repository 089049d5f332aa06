// Support: the application's version text, the support address and the
// feature-request mail. The static functions are pure and safe from any
// thread; the QML singleton wraps them for the screens and the Help menu and
// is used on the GUI thread only.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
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
    Q_PROPERTY(QString licence READ licence CONSTANT)
    Q_PROPERTY(QStringList libraries READ libraries CONSTANT)

public:
    // The word the feature-request mail uses for this platform.
    static constexpr const char* kPlatformWord = "Linux";

    explicit Support(QObject* parent = nullptr);

    // The build's short version text (the project version); empty when the
    // build did not set one.
    static QString version();
    static QString supportEmail();
    // The licence as an SPDX expression ("GPL-3.0-or-later").
    static QString licence();
    // The libraries the program is built on, for About (Qt with the version
    // it runs with).
    static QStringList libraries();
    // A mailto location to the address with a prefilled subject and body;
    // "mailto:" + address when those do not form a valid location.
    static QUrl featureRequestURL(const QString& version, const QString& email);
    static QUrl featureRequestURL();

    // Hands the feature-request mail to the desktop's mail handler; false
    // when the desktop has none (the window then shows the address).
    Q_INVOKABLE bool requestFeature() const;
};

} // namespace quillaby
