// The folder question: the window's folder-chooser sheet asked by the folder
// model, answered with folders or cancelled, and the chooser's own rules for
// picks and for requests that arrive while one is open.
#include "support/UiHarness.hpp"

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace quillaby;
using namespace quillaby::test;

namespace {

FolderChooser::Request request(bool multiple) {
    FolderChooser::Request r;
    r.prompt = QStringLiteral("Choose");
    r.message = QStringLiteral("Pick some folders.");
    r.multiple = multiple;
    return r;
}

std::filesystem::path pathOf(const QTemporaryDir& dir, const QString& name) {
    return std::filesystem::path(QDir::cleanPath(dir.filePath(name)).toStdString());
}

} // namespace

class QmlFolderChooserTest : public QObject {
    Q_OBJECT

private slots:
    void theFolderModelAsksThroughTheSheet_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QStringList>("folders"); // the model's list afterwards
        QTest::newRow("choose two") << "folder-chooser-confirm" << QStringList{"a", "b"};
        QTest::newRow("cancel") << "folder-chooser-cancel" << QStringList{};
    }
    void theFolderModelAsksThroughTheSheet() {
        QFETCH(QString, button);
        QFETCH(QStringList, folders);
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkpath("a") && QDir(dir.path()).mkpath("b"));
        UiHarness ui;
        QVERIFY(ui.start());
        QVERIFY(!ui.find("folder-chooser"));

        ui.folders().choose();
        QTRY_VERIFY(ui.find("folder-chooser"));
        QCOMPARE(ui.text("folder-chooser-message"), FolderModel::chooseMessage());
        QCOMPARE(ui.text("folder-chooser-confirm"), "Choose");
        QCOMPARE(ui.text("folder-chooser-add"), "Add Folder\u2026");
        QVERIFY(ui.shows("folder-chooser-empty"));
        QVERIFY(!ui.item("folder-chooser-confirm")->isEnabled());

        // The first folder through the folder dialog that "Add Folder…" opens,
        // the second as that dialog hands it back.
        QVERIFY(ui.click("folder-chooser-add"));
        QTRY_VERIFY(ui.find("folder-chooser-picker") &&
                    ui.find("folder-chooser-picker")->property("visible").toBool());
        QObject* picker = ui.find("folder-chooser-picker");
        QVERIFY(picker->setProperty("selectedFolder", QUrl::fromLocalFile(dir.filePath("a"))));
        QVERIFY(QMetaObject::invokeMethod(picker, "accept"));
        QTRY_COMPARE(ui.folderChooser().folders().size(), 1);
        QVERIFY(ui.folderChooser().addFolder(QUrl::fromLocalFile(dir.filePath("b") + "/")));
        QTRY_COMPARE(ui.text("folder-chooser-folder-1"), QDir::cleanPath(dir.filePath("b")));
        QCOMPARE(ui.text("folder-chooser-folder-0"), QDir::cleanPath(dir.filePath("a")));
        QVERIFY(!ui.shows("folder-chooser-empty"));
        QVERIFY(ui.item("folder-chooser-confirm")->isEnabled());
        if (QTest::currentDataTag() == QByteArray("choose two"))
            QVERIFY(!ui.screenshot("folder-chooser").isEmpty());

        QVERIFY(ui.click(button));
        QTRY_VERIFY(!ui.find("folder-chooser"));
        QStringList expected;
        for (const QString& name : folders)
            expected << QString::fromStdString(pathOf(dir, name).string());
        QCOMPARE(ui.folders().folders(), expected);
        QVERIFY(!ui.folderChooser().pending());
        QVERIFY(ui.folderChooser().folders().isEmpty());
    }

    void aPickCanBeTakenBackInTheSheet() {
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkpath("a") && QDir(dir.path()).mkpath("b"));
        UiHarness ui;
        QVERIFY(ui.start());
        ui.folders().choose();
        QTRY_VERIFY(ui.find("folder-chooser"));
        QVERIFY(ui.folderChooser().addFolder(QUrl::fromLocalFile(dir.filePath("a"))));
        QVERIFY(ui.folderChooser().addFolder(QUrl::fromLocalFile(dir.filePath("b"))));
        QTRY_VERIFY(ui.shows("folder-chooser-remove-0"));
        QVERIFY(ui.click("folder-chooser-remove-0"));
        QTRY_COMPARE(ui.folderChooser().folders(), QStringList{QDir::cleanPath(dir.filePath("b"))});
        QVERIFY(ui.click("folder-chooser-confirm"));
        QTRY_COMPARE(ui.folders().folders(),
                     QStringList{QString::fromStdString(pathOf(dir, "b").string())});
    }

    void answersGoToTheirOwnCallerInTurn() {
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkpath("a") && QDir(dir.path()).mkpath("b"));
        QmlFolderChooser chooser;
        std::vector<FolderChooser::Answer> first, second;
        chooser.chooseFolders(request(true), [&](FolderChooser::Answer a) { first.push_back(a); });
        FolderChooser::Request single = request(false);
        single.prompt = QStringLiteral("Use");
        chooser.chooseFolders(single, [&](FolderChooser::Answer a) { second.push_back(a); });
        QVERIFY(chooser.pending());
        QVERIFY(chooser.multiple());
        QCOMPARE(chooser.prompt(), "Choose");
        chooser.accept(); // nothing picked: nothing answered
        QVERIFY(first.empty());
        QVERIFY(chooser.addFolder(QUrl::fromLocalFile(dir.filePath("a"))));
        QVERIFY(chooser.addFolder(QUrl::fromLocalFile(dir.filePath("a"))));
        QCOMPARE(chooser.folders().size(), 1);
        chooser.accept();
        QCOMPARE(first.size(), 1u);
        QCOMPARE(first[0], FolderChooser::Answer(std::vector{pathOf(dir, "a")}));
        QVERIFY(second.empty());

        // The waiting single-folder request: a new pick replaces the last.
        QVERIFY(chooser.pending());
        QCOMPARE(chooser.prompt(), "Use");
        QVERIFY(!chooser.multiple());
        QVERIFY(chooser.folders().isEmpty());
        QVERIFY(chooser.addFolder(QUrl::fromLocalFile(dir.filePath("a"))));
        QVERIFY(chooser.addFolder(QUrl::fromLocalFile(dir.filePath("b"))));
        QCOMPARE(chooser.folders(), QStringList{QDir::cleanPath(dir.filePath("b"))});
        chooser.cancel();
        QCOMPARE(second.size(), 1u);
        QCOMPARE(second[0], FolderChooser::Answer(std::nullopt));
        QVERIFY(!chooser.pending());
        QCOMPARE(first.size(), 1u);
    }

    void picksThatAreNotFoldersChangeNothing() {
        QTemporaryDir dir;
        QFile file(dir.filePath("note.txt"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        QmlFolderChooser chooser;
        QVERIFY(!chooser.addFolder(QUrl::fromLocalFile(dir.path()))); // no request open
        chooser.chooseFolders(request(true), [](FolderChooser::Answer) {});
        QSignalSpy changed(&chooser, &QmlFolderChooser::foldersChanged);
        for (const QUrl& url : {QUrl(), QUrl("https://example.org/photos"),
                                QUrl::fromLocalFile(dir.filePath("note.txt")),
                                QUrl::fromLocalFile(dir.filePath("missing"))})
            QVERIFY2(!chooser.addFolder(url), qPrintable(url.toString()));
        QVERIFY(chooser.folders().isEmpty());
        QCOMPARE(changed.count(), 0);
        chooser.removeFolder(0); // nothing to remove
        QCOMPARE(changed.count(), 0);
    }

    void closingCancelsEveryRequestNowAndLater() {
        UiHarness ui;
        QVERIFY(ui.start());
        ui.folders().add("/srv/kept");
        ui.folders().choose();
        QTRY_VERIFY(ui.find("folder-chooser"));
        std::vector<FolderChooser::Answer> waiting;
        ui.folderChooser().chooseFolders(request(true),
                                         [&](FolderChooser::Answer a) { waiting.push_back(a); });
        ui.folderChooser().close();
        QCOMPARE(waiting, std::vector<FolderChooser::Answer>{std::nullopt});
        QTRY_VERIFY(!ui.find("folder-chooser"));
        QCOMPARE(ui.folders().folders(), QStringList{"/srv/kept"});

        std::vector<FolderChooser::Answer> later;
        ui.folderChooser().chooseFolders(request(true),
                                         [&](FolderChooser::Answer a) { later.push_back(a); });
        QCOMPARE(later, std::vector<FolderChooser::Answer>{std::nullopt});
        QVERIFY(!ui.folderChooser().pending());
    }
};

QTEST_MAIN(QmlFolderChooserTest)
#include "QmlFolderChooserTest.moc"
