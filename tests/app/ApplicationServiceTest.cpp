// One Quillaby per session: the first start owns the application's name on
// the session bus, and a second start of the real program hands its folders
// (or a bare activation) to it and ends. Everything runs on a private bus.
#include "app/ApplicationService.hpp"

#include "PrivateSessionBus.hpp"

#include <QDir>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

using namespace quillaby;

class ApplicationServiceTest : public QObject {
    Q_OBJECT

    PrivateSessionBus bus_;
    QTemporaryDir home_;

    // Starts the program as a second instance and waits for it to end.
    int secondStart(const QStringList& args, const QString& workingFolder = {}) {
        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DBUS_SESSION_BUS_ADDRESS", bus_.address());
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("HOME", home_.path());
        env.insert("XDG_CONFIG_HOME", home_.filePath("config"));
        env.insert("XDG_DATA_HOME", home_.filePath("data"));
        env.insert("XDG_CACHE_HOME", home_.filePath("cache"));
        program.setProcessEnvironment(env);
        if (!workingFolder.isEmpty())
            program.setWorkingDirectory(workingFolder);
        program.start(QStringLiteral(QUILLABY_APP), args);
        // The first instance answers from this thread's event loop.
        if (!QTest::qWaitFor([&] { return program.state() == QProcess::NotRunning; }, 60000)) {
            program.kill();
            program.waitForFinished();
            return -1;
        }
        return program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -1;
    }

private slots:
    void initTestCase() { QVERIFY2(!bus_.address().isEmpty(), "dbus-daemon did not start"); }

    void theNameHasOneOwner() {
        QDBusConnection one = bus_.connect("one");
        QDBusConnection two = bus_.connect("two");
        {
            ApplicationService first(one);
            QCOMPARE(first.claim(), ApplicationService::Role::first);
            ApplicationService second(two);
            QCOMPARE(second.claim(), ApplicationService::Role::running);
        }
        // Once the first has gone, a new start owns it.
        ApplicationService later(two);
        QCOMPARE(later.claim(), ApplicationService::Role::first);
    }

    void secondStartHandsItsFoldersToTheFirst() {
        QTemporaryDir place;
        QDir(place.path()).mkpath("by path");
        QDir(place.path()).mkpath("by uri é");
        QDir(place.path()).mkpath("relative");
        const QString byPath = place.filePath("by path");
        const QString byUri = place.filePath("by uri é");
        ApplicationService first(bus_.connect("first-folders"));
        QCOMPARE(first.claim(), ApplicationService::Role::first);
        QSignalSpy opened(&first, &ApplicationService::foldersOpened);
        QSignalSpy activated(&first, &ApplicationService::activated);

        const int exitCode =
            secondStart({byPath, QString::fromUtf8(QUrl::fromLocalFile(byUri).toEncoded()),
                         "relative", place.filePath("missing"), "https://example.org/x"},
                        place.path());
        QCOMPARE(exitCode, 0);
        QTRY_COMPARE(opened.count(), 1);
        QCOMPARE(opened.at(0).at(0).toStringList(),
                 QStringList({byPath, byUri, place.filePath("relative")}));
        QCOMPARE(activated.count(), 0);
    }

    void secondStartWithoutFoldersRaisesTheFirst() {
        ApplicationService first(bus_.connect("first-bare"));
        QCOMPARE(first.claim(), ApplicationService::Role::first);
        QSignalSpy opened(&first, &ApplicationService::foldersOpened);
        QSignalSpy activated(&first, &ApplicationService::activated);
        QCOMPARE(secondStart({}), 0);
        QTRY_COMPARE(activated.count(), 1);
        QCOMPARE(opened.count(), 0);
    }
};

QTEST_GUILESS_MAIN(ApplicationServiceTest)
#include "ApplicationServiceTest.moc"
