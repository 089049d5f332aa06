#include "app/FileManager.hpp"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

namespace quillaby {

namespace {

constexpr const char* kService = "org.freedesktop.FileManager1";
constexpr const char* kPath = "/org/freedesktop/FileManager1";
// The call only hands the file over; a file manager that takes longer to
// answer is not waited for.
constexpr int kCallTimeoutMs = 3000;

} // namespace

FileManager::FileManager(QObject* parent) : QObject(parent) {}

bool FileManager::showFile(const QString& path) const {
    const QFileInfo file(path);
    if (path.isEmpty() || !file.exists())
        return false;
    QDBusConnection bus = QDBusConnection::sessionBus();
    // Ask only a file manager that is running or can be started, so that a
    // desktop without one falls back at once.
    QDBusConnectionInterface* names = bus.isConnected() ? bus.interface() : nullptr;
    const bool offered =
        names && (names->isServiceRegistered(QString::fromLatin1(kService)).value() ||
                  names->activatableServiceNames().value().contains(QString::fromLatin1(kService)));
    if (offered) {
        QDBusMessage call = QDBusMessage::createMethodCall(
            QString::fromLatin1(kService), QString::fromLatin1(kPath),
            QString::fromLatin1(kService), QStringLiteral("ShowItems"));
        call << QStringList{QUrl::fromLocalFile(file.absoluteFilePath()).toString()} << QString();
        const QDBusMessage reply = bus.call(call, QDBus::Block, kCallTimeoutMs);
        if (reply.type() == QDBusMessage::ReplyMessage)
            return true;
    }
    return QDesktopServices::openUrl(QUrl::fromLocalFile(file.absolutePath()));
}

} // namespace quillaby
