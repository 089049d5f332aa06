// Which messages fail a UI test: warnings of the QML engine and of QML
// code, and nothing else; and a real binding loop is one of them.
#include "support/QmlWarningGuard.hpp"

#include <memory>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QTest>

using namespace quillaby::test;

namespace {

QStringList gCaught;
void catchAll(QtMsgType, const QMessageLogContext& context, const QString& message) {
    gCaught << (context.category ? QString::fromUtf8(context.category) : QString()) + "|" + message;
}

} // namespace

class QmlWarningGuardTest : public QObject {
    Q_OBJECT

private slots:
    void sortsMessages_data() {
        QTest::addColumn<QString>("category");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("forbidden");
        QTest::newRow("binding loop") << "qml"
                                      << "qrc:/Quillaby/Ui/review/Tile.qml:40:5: QML Item: "
                                         "Binding loop detected for property \"width\""
                                      << true;
        QTest::newRow("bound component")
            << "default"
            << "qrc:/Quillaby/Ui/main/MainRoot.qml:12: Cannot instantiate bound component "
               "outside its creation context"
            << true;
        QTest::newRow("no receivers") << "default"
                                      << "Signal QQmlEngine::quit() emitted, but no receivers "
                                         "connected to handle it."
                                      << true;
        QTest::newRow("console.warn") << "js"
                                      << "something odd" << true;
        QTest::newRow("engine category") << "qt.qml.typeresolution"
                                         << "a type" << true;
        QTest::newRow("a library's own") << "default"
                                         << "Could not open the file" << false;
        QTest::newRow("platform plugin") << "qt.qpa.xcb"
                                         << "XInput not found" << false;
    }
    void sortsMessages() {
        QFETCH(QString, category);
        QFETCH(QString, message);
        QFETCH(bool, forbidden);
        QCOMPARE(isForbiddenQmlWarning(category, message), forbidden);
    }

    void aRealBindingLoopIsForbidden() {
        gCaught.clear();
        const QtMessageHandler previous = qInstallMessageHandler(catchAll);
        {
            QQmlEngine engine;
            QQmlComponent component(&engine);
            component.setData("import QtQuick\nItem { width: height + 1; height: width + 1 }",
                              QUrl("qrc:/loop.qml"));
            std::unique_ptr<QObject> item(component.create());
        }
        qInstallMessageHandler(previous);
        QVERIFY(!gCaught.isEmpty());
        bool anyForbidden = false;
        for (const QString& caught : std::as_const(gCaught)) {
            const qsizetype bar = caught.indexOf('|');
            anyForbidden =
                anyForbidden || isForbiddenQmlWarning(caught.left(bar), caught.mid(bar + 1));
        }
        QVERIFY2(anyForbidden, qPrintable(gCaught.join("\n")));
    }
};

QTEST_MAIN(QmlWarningGuardTest)
#include "QmlWarningGuardTest.moc"
