// ApplicationService: Quillaby's presence on the session bus, the desktop's
// way to keep one instance. The first process owns the well-known name
// app.quillaby.quillaby and serves org.freedesktop.Application on
// /app/quillaby/quillaby: Activate raises its window, Open hands it folders
// (file URIs or absolute paths). A later start finds the name taken, passes
// its folders (or a bare activation) to the owner and ends. The launcher
// entry (DBusActivatable) and the D-Bus service file make the desktop call
// the same methods, starting Quillaby first when it does not run.
//
// A GUI-thread object: calls arrive through the event loop, so none is
// handled before the application runs it.
#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

namespace quillaby {

class ApplicationService : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Application")

public:
    static const QString kName;       // app.quillaby.quillaby
    static const QString kObjectPath; // /app/quillaby/quillaby

    enum class Role {
        first,   // this process owns the name and serves the calls
        running, // another process owns it
        alone,   // no session bus: this process runs on its own
    };

    explicit ApplicationService(QDBusConnection bus, QObject* parent = nullptr);
    ~ApplicationService() override;
    ApplicationService(const ApplicationService&) = delete;
    ApplicationService& operator=(const ApplicationService&) = delete;

    // Serves the interface and asks for the name. The object is served
    // before the name is owned, so a call that started this process (D-Bus
    // activation) finds it.
    Role claim();

    // For a process that found the name taken: asks the owner to open the
    // folders, or only to come forward when there are none, passing on the
    // activation token and startup id this process was started with. False,
    // with the reason in error, when the owner did not answer within
    // kHandOverTimeoutMs.
    static bool handOver(QDBusConnection bus, const QStringList& folders, QString* error);

    // The existing local folders among file URIs and paths ("file:///a",
    // "/a", "a" below the working folder), absolute and without repeats;
    // anything else is left out.
    static QStringList localFolders(const QStringList& urisOrPaths);

public slots:
    // org.freedesktop.Application. Of the platform data only the activation
    // token is used, which lets a Wayland compositor give the window focus.
    Q_SCRIPTABLE void Activate(const QVariantMap& platformData);
    Q_SCRIPTABLE void Open(const QStringList& uris, const QVariantMap& platformData);
    Q_SCRIPTABLE void ActivateAction(const QString& name, const QVariantList& parameter,
                                     const QVariantMap& platformData);

signals:
    // The window should come forward; activationToken may be empty.
    void activated(const QString& activationToken);
    // The window should come forward and search these local folders.
    void foldersOpened(const QStringList& folders, const QString& activationToken);

private:
    // A running window answers at once; one that does not within this time is
    // taken to hang, and the new start says so rather than wait on.
    static constexpr int kHandOverTimeoutMs = 10'000;

    QDBusConnection bus_;
    bool served_ = false;
};

} // namespace quillaby
