// PrivateSessionBus: a dbus-daemon of the test's own, so that tests of
// session-bus services meet neither the desktop's services nor each other.
// Nothing on it is activatable. The daemon ends with the object.
#pragma once

#include <QDBusConnection>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextStream>

class PrivateSessionBus {
public:
    PrivateSessionBus() {
        const QString config = dir_.filePath(QStringLiteral("bus.conf"));
        QFile file(config);
        if (!file.open(QIODevice::WriteOnly))
            return;
        QTextStream(&file) << "<busconfig><type>session</type>"
                           << "<listen>unix:dir=" << dir_.path() << "</listen>"
                           << "<policy context=\"default\"><allow send_destination=\"*\"/>"
                           << "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy>"
                           << "</busconfig>";
        file.close();
        daemon_.start(QStringLiteral("dbus-daemon"),
                      {QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"),
                       QStringLiteral("--print-address=1")});
        if (!daemon_.waitForStarted(5000) || !daemon_.waitForReadyRead(5000))
            return;
        address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
    }
    ~PrivateSessionBus() {
        for (const QString& name : names_)
            QDBusConnection::disconnectFromBus(name);
        daemon_.kill();
        daemon_.waitForFinished(5000);
    }
    PrivateSessionBus(const PrivateSessionBus&) = delete;
    PrivateSessionBus& operator=(const PrivateSessionBus&) = delete;

    // Empty when the daemon did not start.
    QString address() const { return address_; }

    // A new connection to the bus, as a separate program would have.
    QDBusConnection connect(const QString& name) {
        names_ << name;
        return QDBusConnection::connectToBus(address_, name);
    }

private:
    QTemporaryDir dir_;
    QProcess daemon_;
    QString address_;
    QStringList names_;
};
