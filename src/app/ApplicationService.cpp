#include "app/ApplicationService.hpp"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>

namespace quillaby {

const QString ApplicationService::kName = QStringLiteral("app.quillaby.quillaby");
const QString ApplicationService::kObjectPath = QStringLiteral("/app/quillaby/quillaby");

namespace {

const QString kInterface = QStringLiteral("org.freedesktop.Application");
const QString kActivationToken = QStringLiteral("activation-token");

QVariantMap platformData() {
    QVariantMap data;
    if (const QString token = qEnvironmentVariable("XDG_ACTIVATION_TOKEN"); !token.isEmpty())
        data.insert(kActivationToken, token);
    if (const QString id = qEnvironmentVariable("DESKTOP_STARTUP_ID"); !id.isEmpty())
        data.insert(QStringLiteral("desktop-startup-id"), id);
    return data;
}

} // namespace

ApplicationService::ApplicationService(QDBusConnection bus, QObject* parent)
    : QObject(parent), bus_(std::move(bus)) {}

ApplicationService::~ApplicationService() {
    if (served_) {
        bus_.unregisterService(kName);
        bus_.unregisterObject(kObjectPath);
    }
}

ApplicationService::Role ApplicationService::claim() {
    if (!bus_.isConnected() || !bus_.interface())
        return Role::alone;
    if (!bus_.registerObject(kObjectPath, this, QDBusConnection::ExportScriptableSlots))
        return Role::alone;
    const auto reply =
        bus_.interface()->registerService(kName, QDBusConnectionInterface::DontQueueService,
                                          QDBusConnectionInterface::DontAllowReplacement);
    if (reply.isValid() && reply.value() == QDBusConnectionInterface::ServiceRegistered) {
        served_ = true;
        return Role::first;
    }
    bus_.unregisterObject(kObjectPath);
    // Refused because another process owns it; any other failure leaves us alone.
    const auto owner = bus_.interface()->serviceOwner(kName);
    return owner.isValid() && !owner.value().isEmpty() ? Role::running : Role::alone;
}

bool ApplicationService::handOver(QDBusConnection bus, const QStringList& folders, QString* error) {
    QDBusMessage call;
    if (folders.isEmpty()) {
        call = QDBusMessage::createMethodCall(kName, kObjectPath, kInterface,
                                              QStringLiteral("Activate"));
        call << platformData();
    } else {
        QStringList uris;
        for (const QString& folder : folders)
            uris << QString::fromUtf8(QUrl::fromLocalFile(folder).toEncoded());
        call =
            QDBusMessage::createMethodCall(kName, kObjectPath, kInterface, QStringLiteral("Open"));
        call << uris << platformData();
    }
    const QDBusMessage reply = bus.call(call, QDBus::Block, kHandOverTimeoutMs);
    if (reply.type() == QDBusMessage::ReplyMessage)
        return true;
    if (error)
        *error = reply.errorMessage().isEmpty() ? reply.errorName() : reply.errorMessage();
    return false;
}

QStringList ApplicationService::localFolders(const QStringList& urisOrPaths) {
    static const QRegularExpression otherScheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*://"));
    QStringList folders;
    for (const QString& given : urisOrPaths) {
        QString path = given;
        if (given.startsWith(QLatin1String("file:"))) {
            const QUrl url(given);
            if (!url.isValid() || !url.isLocalFile())
                continue;
            path = url.toLocalFile();
        } else if (otherScheme.match(given).hasMatch()) {
            continue;
        }
        const QFileInfo info(path);
        if (path.isEmpty() || !info.isDir())
            continue;
        const QString clean = QDir::cleanPath(info.absoluteFilePath());
        if (!folders.contains(clean))
            folders << clean;
    }
    return folders;
}

void ApplicationService::Activate(const QVariantMap& platformData) {
    emit activated(platformData.value(kActivationToken).toString());
}

void ApplicationService::Open(const QStringList& uris, const QVariantMap& platformData) {
    const QString token = platformData.value(kActivationToken).toString();
    const QStringList folders = localFolders(uris);
    if (folders.isEmpty())
        emit activated(token);
    else
        emit foldersOpened(folders, token);
}

void ApplicationService::ActivateAction(const QString&, const QVariantList&,
                                        const QVariantMap& platformData) {
    // The launcher entry declares no actions; come forward as for Activate.
    emit activated(platformData.value(kActivationToken).toString());
}

} // namespace quillaby
