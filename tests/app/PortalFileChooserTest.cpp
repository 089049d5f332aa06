// The desktop's file chooser through the portal, against a stand-in portal
// on a private bus: what the portal is asked, each way its answer can go,
// and the fallback when no portal is there.
#include "app/prompts/PortalFileChooser.hpp"

#include "PrivateSessionBus.hpp"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

using namespace quillaby;

namespace {

// org.freedesktop.portal.FileChooser as xdg-desktop-portal serves it: OpenFile
// returns the request's object at once and its Response signal follows.
class StandInPortal : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.FileChooser")

public:
    explicit StandInPortal(QDBusConnection bus) : bus_(std::move(bus)) {}

    // What the next dialog answers.
    uint code = 0;
    QStringList uris;
    // What the last call asked.
    QString title;
    QVariantMap options;
    int calls = 0;

public slots:
    QDBusObjectPath OpenFile(const QString& parentWindow, const QString& title_,
                             const QVariantMap& options_, const QDBusMessage& message) {
        Q_UNUSED(parentWindow);
        ++calls;
        title = title_;
        options = options_;
        QString sender = message.service().mid(1);
        sender.replace('.', '_');
        const QString path = QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2")
                                 .arg(sender, options_.value("handle_token").toString());
        QTimer::singleShot(0, this, [this, path] {
            QDBusMessage signal =
                QDBusMessage::createSignal(path, "org.freedesktop.portal.Request", "Response");
            signal << code << QVariantMap{{"uris", uris}};
            bus_.send(signal);
        });
        return QDBusObjectPath(path);
    }

private:
    QDBusConnection bus_;
};

// The filters option, a(sa(us)), as name → patterns.
QMap<QString, QStringList> filtersOf(const QVariant& value) {
    QMap<QString, QStringList> out;
    const auto arg = value.value<QDBusArgument>();
    arg.beginArray();
    while (!arg.atEnd()) {
        QString name;
        QStringList patterns;
        arg.beginStructure();
        arg >> name;
        arg.beginArray();
        while (!arg.atEnd()) {
            uint type = 99;
            QString pattern;
            arg.beginStructure();
            arg >> type >> pattern;
            arg.endStructure();
            patterns << QString::number(type) + ":" + pattern;
        }
        arg.endArray();
        arg.endStructure();
        out.insert(name, patterns);
    }
    arg.endArray();
    return out;
}

} // namespace

class PortalFileChooserTest : public QObject {
    Q_OBJECT

    PrivateSessionBus bus_;
    int connections_ = 0;

    QDBusConnection connection() { return bus_.connect(QString("c%1").arg(++connections_)); }

private slots:
    void initTestCase() { QVERIFY2(!bus_.address().isEmpty(), "dbus-daemon did not start"); }

    void answers_data() {
        QTest::addColumn<uint>("code");
        QTest::addColumn<QStringList>("uris");
        QTest::addColumn<QString>("outcome");
        QTest::newRow("chosen") << 0u << QStringList{"file:///home/u/My%20Photos"} << "accepted";
        QTest::newRow("cancelled") << 1u << QStringList{} << "rejected";
        QTest::newRow("dialog failed") << 2u << QStringList{} << "unavailable";
        QTest::newRow("nothing chosen") << 0u << QStringList{} << "unavailable";
    }
    void answers() {
        QFETCH(uint, code);
        QFETCH(QStringList, uris);
        QFETCH(QString, outcome);
        QDBusConnection portalSide = connection();
        StandInPortal portal(portalSide);
        QVERIFY(portalSide.registerObject("/org/freedesktop/portal/desktop", &portal,
                                          QDBusConnection::ExportAllSlots));
        QVERIFY(portalSide.registerService("org.freedesktop.portal.Desktop"));
        portal.code = code;
        portal.uris = uris;

        PortalFileChooser chooser(connection());
        chooser.setProperty("title", "Choose your photo folder");
        chooser.setProperty("selectFolder", true);
        chooser.setProperty("currentFolder", QUrl::fromLocalFile("/home/u/Pictures"));
        QSignalSpy accepted(&chooser, &PortalFileChooser::accepted);
        QSignalSpy rejected(&chooser, &PortalFileChooser::rejected);
        QSignalSpy unavailable(&chooser, &PortalFileChooser::unavailable);
        chooser.open();
        QVERIFY(chooser.busy());
        QTRY_COMPARE(accepted.count() + rejected.count() + unavailable.count(), 1);
        QVERIFY(!chooser.busy());
        QCOMPARE(accepted.count(), outcome == "accepted" ? 1 : 0);
        QCOMPARE(rejected.count(), outcome == "rejected" ? 1 : 0);
        QCOMPARE(unavailable.count(), outcome == "unavailable" ? 1 : 0);
        if (!accepted.isEmpty())
            QCOMPARE(accepted.at(0).at(0).toUrl(), QUrl::fromLocalFile("/home/u/My Photos"));

        // What the portal was asked.
        QCOMPARE(portal.calls, 1);
        QCOMPARE(portal.title, QString("Choose your photo folder"));
        QCOMPARE(portal.options.value("directory").toBool(), true);
        QCOMPARE(portal.options.value("multiple").toBool(), false);
        QCOMPARE(portal.options.value("current_folder").toByteArray(),
                 QByteArray("/home/u/Pictures\0", 17));
        QVERIFY(!portal.options.contains("filters"));
        portalSide.unregisterService("org.freedesktop.portal.Desktop");
    }

    void aFileIsAskedWithItsFilters() {
        QDBusConnection portalSide = connection();
        StandInPortal portal(portalSide);
        QVERIFY(portalSide.registerObject("/org/freedesktop/portal/desktop", &portal,
                                          QDBusConnection::ExportAllSlots));
        QVERIFY(portalSide.registerService("org.freedesktop.portal.Desktop"));
        portal.uris = QStringList{"file:///home/u/book.vcf"};

        PortalFileChooser chooser(connection());
        chooser.setProperty("selectFolder", false);
        chooser.setProperty("nameFilters",
                            QStringList{"vCard files (*.vcf *.vcard)", "All files (*)"});
        QSignalSpy accepted(&chooser, &PortalFileChooser::accepted);
        chooser.open();
        QTRY_COMPARE(accepted.count(), 1);
        QCOMPARE(accepted.at(0).at(0).toUrl(), QUrl("file:///home/u/book.vcf"));
        QCOMPARE(portal.options.value("directory").toBool(), false);
        QVERIFY(!portal.options.contains("current_folder"));
        const auto filters = filtersOf(portal.options.value("filters"));
        QCOMPARE(filters.value("vCard files"), QStringList({"0:*.vcf", "0:*.vcard"}));
        QCOMPARE(filters.value("All files"), QStringList({"0:*"}));
        portalSide.unregisterService("org.freedesktop.portal.Desktop");
    }

    void withoutAPortalTheWindowAsksItself() {
        PortalFileChooser chooser(connection());
        QSignalSpy accepted(&chooser, &PortalFileChooser::accepted);
        QSignalSpy unavailable(&chooser, &PortalFileChooser::unavailable);
        chooser.open();
        QTRY_COMPARE(unavailable.count(), 1);
        QCOMPARE(accepted.count(), 0);
        QVERIFY(!chooser.busy());
        // And asks again next time.
        chooser.open();
        QTRY_COMPARE(unavailable.count(), 2);
    }
};

int main(int argc, char* argv[]) {
    QGuiApplication application(argc, argv);
    PortalFileChooserTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "PortalFileChooserTest.moc"
