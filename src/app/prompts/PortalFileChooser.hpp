// PortalFileChooser: the desktop's own file chooser, asked through the XDG
// desktop portal (org.freedesktop.portal.FileChooser.OpenFile) over the
// session bus: GNOME's or KDE's dialog with places, bookmarks and a typed
// path, and the only one a sandbox allows. Where no portal answers the
// window falls back to Qt's dialog (the platform theme's native one, else
// Qt Quick's own); `unavailable` tells it when.
//
// One question at a time; open() while one is open does nothing. A
// GUI-thread object; the answer comes later through the event loop.
#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>
#include <QUrl>
#include <QVariantMap>

class QDBusPendingCallWatcher;

namespace quillaby {

class PortalFileChooser : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The dialog's title and its confirm button's text (empty: the desktop's).
    Q_PROPERTY(QString title MEMBER title_ NOTIFY settingsChanged)
    Q_PROPERTY(QString acceptLabel MEMBER acceptLabel_ NOTIFY settingsChanged)
    // A folder rather than a file.
    Q_PROPERTY(bool selectFolder MEMBER selectFolder_ NOTIFY settingsChanged)
    // Where the dialog starts; empty: where the desktop likes.
    Q_PROPERTY(QUrl currentFolder MEMBER currentFolder_ NOTIFY settingsChanged)
    // Qt's form: "vCard files (*.vcf *.vcard)".
    Q_PROPERTY(QStringList nameFilters MEMBER nameFilters_ NOTIFY settingsChanged)
    // A question is open.
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)

public:
    // On the session bus.
    explicit PortalFileChooser(QObject* parent = nullptr);
    PortalFileChooser(QDBusConnection bus, QObject* parent = nullptr);
    ~PortalFileChooser() override;
    PortalFileChooser(const PortalFileChooser&) = delete;
    PortalFileChooser& operator=(const PortalFileChooser&) = delete;

    bool busy() const { return !requestPath_.isEmpty(); }

    // Asks the portal; the answer is one of the three signals.
    Q_INVOKABLE void open();

    // The portal's call, for the window handle given: the options it gets.
    QVariantMap portalOptions(const QString& handleToken) const;

signals:
    void settingsChanged();
    void busyChanged();
    // The location chosen (a local file or folder).
    void accepted(const QUrl& location);
    // The user closed the dialog without choosing.
    void rejected();
    // No portal answered (none runs, or it has no file chooser, or its
    // dialog failed): the window shows its own.
    void unavailable();

private slots:
    void response(uint code, const QVariantMap& results);

private:
    // An absent portal answers at once; a present one only returns the
    // request handle, which takes no longer than this unless it hangs.
    static constexpr int kPortalTimeoutMs = 5000;

    void called(QDBusPendingCallWatcher* watcher);
    void listen(const QString& requestPath);
    void finish();
    static QString parentWindowHandle();

    QDBusConnection bus_;
    QString title_;
    QString acceptLabel_;
    bool selectFolder_ = false;
    QUrl currentFolder_;
    QStringList nameFilters_;
    QString requestPath_; // the open request's object; empty when none
    int requests_ = 0;
};

} // namespace quillaby
