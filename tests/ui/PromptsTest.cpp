// The dialogs the services ask for from their worker threads: access to a
// photo folder and moving items to the Trash.
#include "support/UiHarness.hpp"

#include <future>
#include <QTest>
#include <QTimer>

using namespace quillaby;
using namespace quillaby::test;

class PromptsTest : public QObject {
    Q_OBJECT

private slots:
    void accessDialogAnswersTheWorker_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("otherFolder");
        QTest::addColumn<bool>("allowed");
        QTest::addColumn<QString>("root");
        QTest::newRow("allow") << "access-allow"
                               << "" << true << "/home/ann/Pictures";
        QTest::newRow("deny") << "access-deny"
                              << "" << false << "";
        QTest::newRow("another folder") << "access-allow"
                                        << "/media/photos" << true << "/media/photos";
    }
    void accessDialogAnswersTheWorker() {
        QFETCH(QString, button);
        QFETCH(QString, otherFolder);
        QFETCH(bool, allowed);
        QFETCH(QString, root);
        UiHarness ui;
        QVERIFY(ui.start());
        QVERIFY(!ui.shows("access-dialog"));
        auto answer = std::async(std::launch::async, [&] {
            return ui.accessPrompt().askForAccess("/home/ann/Pictures");
        });
        QTRY_VERIFY(ui.find("access-dialog"));
        QVERIFY(ui.shows("access-folder"));
        QCOMPARE(ui.text("access-folder"), "/home/ann/Pictures");
        QVERIFY(ui.shows("access-choose-folder"));
        QCOMPARE(ui.text("access-choose-folder"), "Choose another folder\u2026");
        QCOMPARE(ui.text("access-deny"), "Don't Allow");
        if (!otherFolder.isEmpty()) {
            // What the folder chooser hands back.
            ui.accessPrompt().chooseFolder(QUrl::fromLocalFile(otherFolder));
            QTRY_COMPARE(ui.text("access-folder"), otherFolder);
        }
        QVERIFY(answer.wait_for(std::chrono::milliseconds(0)) == std::future_status::timeout);
        QVERIFY(ui.click(button));
        QTRY_VERIFY(answer.wait_for(std::chrono::milliseconds(0)) == std::future_status::ready);
        const AccessPrompt::Answer got = answer.get();
        QCOMPARE(got.allowed, allowed);
        QCOMPARE(QString::fromStdString(got.root.string()), root);
        QTRY_VERIFY(!ui.find("access-dialog"));
    }

    void trashDialogAsksWithTheCount_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("question");
        QTest::addColumn<bool>("confirmed");
        QTest::newRow("three, move") << 3 << "trash-confirm-move"
                                     << "Move 3 items to the Trash?" << true;
        QTest::newRow("one, cancel") << 1 << "trash-cancel"
                                     << "Move 1 item to the Trash?" << false;
    }
    void trashDialogAsksWithTheCount() {
        QFETCH(int, count);
        QFETCH(QString, button);
        QFETCH(QString, question);
        QFETCH(bool, confirmed);
        UiHarness ui;
        QVERIFY(ui.start());
        auto answer = std::async(std::launch::async, [&] {
            return ui.confirmPrompt().confirmMoveToTrash(std::size_t(count));
        });
        QTRY_VERIFY(ui.find("trash-confirm"));
        QCOMPARE(ui.find("trash-confirm")->property("title").toString(), question);
        QVERIFY(ui.click(button));
        QTRY_VERIFY(answer.wait_for(std::chrono::milliseconds(0)) == std::future_status::ready);
        QCOMPARE(answer.get(), confirmed);
        QTRY_VERIFY(!ui.find("trash-confirm"));
    }

    void closingReleasesAWaitingWorker() {
        QmlConfirmPrompt prompt;
        auto answer = std::async(std::launch::async, [&] { return prompt.confirmMoveToTrash(2); });
        QTRY_VERIFY(prompt.pending());
        prompt.close();
        QVERIFY(answer.wait_for(std::chrono::seconds(5)) == std::future_status::ready);
        QCOMPARE(answer.get(), false);
        QVERIFY(!prompt.pending());
        // Later questions get the refusal at once.
        QCOMPARE(prompt.confirmMoveToTrash(1), false);
    }

    void closingWithdrawsTheAccessQuestion() {
        QmlAccessPrompt prompt;
        auto answer =
            std::async(std::launch::async, [&] { return prompt.askForAccess("/srv/pictures"); });
        QTRY_VERIFY(prompt.pending());
        prompt.close();
        QVERIFY(answer.wait_for(std::chrono::seconds(5)) == std::future_status::ready);
        QCOMPARE(answer.get(), (AccessPrompt::Answer{false, {}, true}));
        QVERIFY(!prompt.pending());
        QCOMPARE(prompt.askForAccess("/srv/pictures"), (AccessPrompt::Answer{false, {}, true}));
    }

    void askingOnTheGuiThreadWaitsInALocalLoop() {
        QmlAccessPrompt prompt;
        QTimer::singleShot(0, &prompt, [&] {
            QVERIFY(prompt.pending());
            prompt.allow();
        });
        const AccessPrompt::Answer got = prompt.askForAccess("/srv/pictures");
        QVERIFY(got.allowed);
        QCOMPARE(got.root, std::filesystem::path("/srv/pictures"));
    }
};

QTEST_MAIN(PromptsTest)
#include "PromptsTest.moc"
