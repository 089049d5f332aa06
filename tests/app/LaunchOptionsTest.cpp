// The window program's command line: read before a display is needed, so
// that mistakes are reported (exit status 2) on a console without one, and
// Qt's own options pass through to it.
#include "app/LaunchOptions.hpp"

#include <QProcess>
#include <QTest>

using namespace quillaby;
using Ask = LaunchOptions::Ask;

Q_DECLARE_METATYPE(Ask)

class LaunchOptionsTest : public QObject {
    Q_OBJECT

private slots:
    void arguments_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<Ask>("ask");
        QTest::addColumn<QStringList>("locations");
        QTest::newRow("nothing") << QStringList{} << Ask::window << QStringList{};
        QTest::newRow("folders and URIs") << QStringList{"/a", "file:///b%20c", "d"} << Ask::window
                                          << QStringList{"/a", "file:///b%20c", "d"};
        QTest::newRow("Qt's options")
            << QStringList{"-platform", "xcb", "-style=Fusion", "-reverse", "/a"} << Ask::window
            << QStringList{"/a"};
        QTest::newRow("unknown option")
            << QStringList{"--bogus", "/a"} << Ask::mistake << QStringList{};
        QTest::newRow("unknown single-dash word")
            << QStringList{"-bogus"} << Ask::mistake << QStringList{};
        QTest::newRow("help") << QStringList{"-h"} << Ask::help << QStringList{};
        QTest::newRow("version") << QStringList{"--version"} << Ask::version << QStringList{};
        QTest::newRow("a folder named like an option")
            << QStringList{"--", "--bogus"} << Ask::window << QStringList{"--bogus"};
    }
    void arguments() {
        QFETCH(QStringList, args);
        QFETCH(Ask, ask);
        QFETCH(QStringList, locations);
        LaunchOptions options;
        options.parse(QStringList{"quillaby"} + args);
        QCOMPARE(options.ask(), ask);
        if (ask == Ask::window)
            QCOMPARE(options.locations(), locations);
    }

    // The program itself, on a console with no display at all.
    void withoutADisplay_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("says"); // on standard output, or error for a mistake
        QTest::newRow("--bogus") << QStringList{"--bogus"} << 2 << "Unknown option 'bogus'";
        QTest::newRow("Qt's option, then --bogus")
            << QStringList{"-platform", "offscreen", "--bogus"} << 2 << "Unknown option 'bogus'";
        QTest::newRow("--help") << QStringList{"--help"} << 0 << "[FOLDER…]";
        QTest::newRow("--version") << QStringList{"--version"} << 0 << "Quillaby " QUILLABY_VERSION;
    }
    void withoutADisplay() {
        QFETCH(QStringList, args);
        QFETCH(int, exitCode);
        QFETCH(QString, says);
        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            env.remove(name);
        program.setProcessEnvironment(env);
        program.start(QStringLiteral(QUILLABY_APP), args);
        QVERIFY(program.waitForFinished(60000));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), exitCode);
        const QString printed = QString::fromUtf8(exitCode == 0 ? program.readAllStandardOutput()
                                                                : program.readAllStandardError());
        QVERIFY2(printed.contains(says), qPrintable(printed));
    }
};

QTEST_GUILESS_MAIN(LaunchOptionsTest)
#include "LaunchOptionsTest.moc"
