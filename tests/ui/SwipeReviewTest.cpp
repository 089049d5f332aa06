// The swipe review sheet over a scanned library with two exact-duplicate
// pairs: real mouse drags on either side of the thresholds, the buttons,
// the refused mark of a group's last kept copy, undo and the end view.
#include "support/TestAssets.hpp"
#include "support/UiHarness.hpp"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QTest>

using namespace quillaby;
using namespace quillaby::test;

namespace {

const QString kCategory = QStringLiteral("duplicates");

// The items of the category the app model's selection marks.
int markedIn(const AppModel& model) {
    return model.selection(Category::duplicates).count(model.result(Category::duplicates));
}

struct Sheet {
    UiHarness ui{clutteredLibrary(2)};
    std::unique_ptr<QObject> popup;

    bool open() {
        if (!ui.start())
            return false;
        ui.model().startScan();
        if (!QTest::qWaitFor([&] { return !ui.model().scanning() && ui.model().hasResults(); },
                             30000))
            return false;
        QQmlComponent component(&ui.app().engine(),
                                QUrl(QStringLiteral("qrc:/Quillaby/Ui/swipe/SwipeReviewView.qml")));
        if (component.isError()) {
            qWarning("%s", qPrintable(component.errorString()));
            return false;
        }
        popup.reset(component.createWithInitialProperties(
            {{QStringLiteral("appModel"), QVariant::fromValue(&ui.model())},
             {QStringLiteral("category"), kCategory},
             {QStringLiteral("parent"), QVariant::fromValue(ui.window()->contentItem())}}));
        if (!popup) {
            qWarning("%s", qPrintable(component.errorString()));
            return false;
        }
        QMetaObject::invokeMethod(popup.get(), "open");
        return QTest::qWaitFor([&] { return popup->property("opened").toBool(); }, 5000);
    }

    bool marked(int i) {
        const auto items = ui.model().result(Category::duplicates).allItems();
        return ui.model().selection(Category::duplicates).isMarked(items.at(std::size_t(i)).id);
    }

    QPoint start;

    // Presses the resting card's centre, moves dx in steps and, unless held, releases.
    void drag(int dx, bool release = true) {
        QQuickItem* card = ui.item(QStringLiteral("swipe-card"));
        QVERIFY(card);
        QTRY_COMPARE(card->property("dragX").toReal(), 0.0); // a spring-back is over
        start = card->mapToScene(QPointF(card->width() / 2, card->height() / 2)).toPoint();
        QTest::mousePress(ui.window(), Qt::LeftButton, {}, start);
        for (int step = 1; step <= 10; ++step)
            QTest::mouseMove(ui.window(), start + QPoint(dx * step / 10, 0));
        if (release)
            QTest::mouseRelease(ui.window(), Qt::LeftButton, {}, start + QPoint(dx, 0));
    }
};

} // namespace

class SwipeReviewTest : public QObject {
    Q_OBJECT

private slots:
    void dragsDecideOnlyPastTheThreshold_data() {
        QTest::addColumn<int>("dx");
        QTest::addColumn<QString>("stamp");   // while held; "" for none
        QTest::addColumn<QString>("counter"); // after release
        QTest::addColumn<bool>("firstMarked");
        QTest::addColumn<bool>("secondMarked");
        QTest::addColumn<QString>("hint");
        // Item 1 of 4 is the kept copy of its group, item 2 its marked copy.
        QTest::newRow("20 left: no stamp, nothing") << -20 << ""
                                                    << "1 of 4" << false << true << "";
        QTest::newRow("60 left: stamp, springs back") << -60 << "DELETE"
                                                      << "1 of 4" << false << true << "";
        QTest::newRow("60 right: stamp, springs back") << 60 << "KEEP"
                                                       << "1 of 4" << false << true << "";
        QTest::newRow("120 left: last kept copy stays")
            << -120 << "DELETE"
            << "2 of 4" << false << true << "This is the last one kept in its group, so it stays.";
        QTest::newRow("120 right: kept") << 120 << "KEEP"
                                         << "2 of 4" << false << true << "";
        // Either side of the 100-point distance that decides.
        QTest::newRow("95 left: springs back") << -95 << "DELETE"
                                               << "1 of 4" << false << true << "";
        QTest::newRow("95 right: springs back") << 95 << "KEEP"
                                                << "1 of 4" << false << true << "";
        QTest::newRow("105 left: last kept copy stays")
            << -105 << "DELETE"
            << "2 of 4" << false << true << "This is the last one kept in its group, so it stays.";
        QTest::newRow("105 right: kept") << 105 << "KEEP"
                                         << "2 of 4" << false << true << "";
    }
    void dragsDecideOnlyPastTheThreshold() {
        QFETCH(int, dx);
        QFETCH(QString, stamp);
        QFETCH(QString, counter);
        QFETCH(bool, firstMarked);
        QFETCH(bool, secondMarked);
        QFETCH(QString, hint);
        Sheet sheet;
        QVERIFY(sheet.open());
        QCOMPARE(sheet.ui.text("swipe-counter"), "1 of 4");
        QVERIFY(!sheet.marked(0));
        QVERIFY(sheet.marked(1));
        sheet.drag(dx, false);
        QCOMPARE(sheet.ui.shows("swipe-stamp"), !stamp.isEmpty());
        if (!stamp.isEmpty())
            QCOMPARE(sheet.ui.text("swipe-stamp-text"), stamp);
        QTest::mouseRelease(sheet.ui.window(), Qt::LeftButton, {}, sheet.start + QPoint(dx, 0));
        QCOMPARE(sheet.ui.text("swipe-counter"), counter);
        QCOMPARE(sheet.marked(0), firstMarked);
        QCOMPARE(sheet.marked(1), secondMarked);
        QCOMPARE(sheet.ui.shows("swipe-hint"), !hint.isEmpty());
        if (!hint.isEmpty())
            QCOMPARE(sheet.ui.text("swipe-hint"), hint);
    }

    // The keys: Left deletes, Right keeps, Backspace and Ctrl+Z undo. Keys are
    // given as letters: L, R, B (Backspace), Z (Ctrl+Z).
    void keysDecideAndUndo_data() {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("counter");
        QTest::addColumn<bool>("firstMarked");
        QTest::addColumn<bool>("secondMarked");
        QTest::addColumn<QString>("hint");
        QTest::newRow("Right keeps") << "R"
                                     << "2 of 4" << false << true << "";
        QTest::newRow("Left on the last kept copy: refused, moves on")
            << "L"
            << "2 of 4" << false << true << "This is the last one kept in its group, so it stays.";
        QTest::newRow("Right unmarks a marked copy") << "RR"
                                                     << "3 of 4" << false << false << "";
        QTest::newRow("Left marks") << "RL"
                                    << "3 of 4" << false << true << "";
        QTest::newRow("Backspace undoes") << "RRB"
                                          << "2 of 4" << false << true << "";
        QTest::newRow("Ctrl+Z undoes twice") << "LRZZ"
                                             << "1 of 4" << false << true << "";
    }
    void keysDecideAndUndo() {
        QFETCH(QString, keys);
        QFETCH(QString, counter);
        QFETCH(bool, firstMarked);
        QFETCH(bool, secondMarked);
        QFETCH(QString, hint);
        Sheet sheet;
        QVERIFY(sheet.open());
        for (const QChar key : keys) {
            if (key == 'Z')
                QTest::keyClick(sheet.ui.window(), Qt::Key_Z, Qt::ControlModifier);
            else
                QTest::keyClick(sheet.ui.window(), key == 'L'   ? Qt::Key_Left
                                                   : key == 'R' ? Qt::Key_Right
                                                                : Qt::Key_Backspace);
        }
        QCOMPARE(sheet.ui.text("swipe-counter"), counter);
        QCOMPARE(sheet.marked(0), firstMarked);
        QCOMPARE(sheet.marked(1), secondMarked);
        QCOMPARE(sheet.ui.shows("swipe-hint"), !hint.isEmpty());
        if (!hint.isEmpty())
            QCOMPARE(sheet.ui.text("swipe-hint"), hint);
    }

    // A horizontal two-finger scroll moves the card; when the events stop it
    // decides like a released drag.
    void touchpadScrollSwipes_data() {
        QTest::addColumn<int>("step");    // pixels per event, ten events
        QTest::addColumn<bool>("pixels"); // false: wheel notches (angle only)
        QTest::addColumn<QString>("counter");
        QTest::addColumn<bool>("secondMarked");
        QTest::newRow("95 right: springs back") << 95 << true << "2 of 4" << true;
        QTest::newRow("105 right: keeps") << 105 << true << "3 of 4" << false;
        QTest::newRow("95 left: springs back") << -95 << true << "2 of 4" << true;
        QTest::newRow("three notches right: keeps") << 3 << false << "3 of 4" << false;
    }
    void touchpadScrollSwipes() {
        QFETCH(int, step);
        QFETCH(bool, pixels);
        QFETCH(QString, counter);
        QFETCH(bool, secondMarked);
        Sheet sheet;
        QVERIFY(sheet.open());
        QTest::keyClick(sheet.ui.window(), Qt::Key_Right); // on to the marked copy
        QQuickItem* card = sheet.ui.item(QStringLiteral("swipe-card"));
        QVERIFY(card);
        const QPointF at = card->mapToScene(QPointF(card->width() / 2, card->height() / 2));
        const int events = pixels ? 10 : step;
        for (int i = 0; i < events; ++i) {
            // Pixels: the step split over ten events; notches: 120 eighths of a degree each.
            const QPoint pixelDelta =
                pixels ? QPoint(step / 10 + (i < std::abs(step) % 10 ? (step > 0 ? 1 : -1) : 0), 0)
                       : QPoint();
            const QPoint angleDelta = pixels ? pixelDelta : QPoint(120, 0);
            QWheelEvent wheel(at, sheet.ui.window()->mapToGlobal(at), pixelDelta, angleDelta,
                              Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(sheet.ui.window(), &wheel);
        }
        QCOMPARE(std::abs(card->property("dragX").toReal()), pixels ? std::abs(step) : 120.0);
        // Back at rest once the scroll is over: decided, or sprung back.
        QTRY_COMPARE(card->property("dragX").toReal(), 0.0);
        QCOMPARE(sheet.ui.text("swipe-counter"), counter);
        QCOMPARE(sheet.marked(1), secondMarked);
    }

    void undoRestoresEachMarkAndTheEndViewCounts() {
        Sheet sheet;
        QVERIFY(sheet.open());
        sheet.drag(-150); // refused: the kept copy stays
        QVERIFY(!sheet.marked(0));
        sheet.drag(150); // keeps the copy the grid had marked
        QVERIFY(!sheet.marked(1));
        QVERIFY(sheet.ui.click("swipe-undo")); // marked again
        QVERIFY(sheet.marked(1));
        QCOMPARE(sheet.ui.text("swipe-counter"), "2 of 4");
        QVERIFY(sheet.ui.click("swipe-undo")); // back to the refused one, unchanged
        QVERIFY(!sheet.marked(0));
        QCOMPARE(sheet.ui.text("swipe-counter"), "1 of 4");
        QVERIFY(!sheet.ui.shows("swipe-hint"));

        for (int i = 0; i < 4; ++i)
            QVERIFY(sheet.ui.click(i % 2 ? "swipe-delete" : "swipe-keep"));
        QCOMPARE(sheet.ui.text("swipe-counter"), "All reviewed");
        QVERIFY(sheet.ui.shows("swipe-end"));
        QVERIFY(!sheet.ui.item("swipe-delete")->isEnabled());
        QVERIFY(!sheet.ui.item("swipe-keep")->isEnabled());
        const int count = markedIn(sheet.ui.model());
        QCOMPARE(count, 2);
        QVERIFY(sheet.ui.text("swipe-end-count").startsWith("2 marked to delete ("));
        sheet.ui.screenshot("swipe-end");
        // Undo after the last decision brings the last card back.
        QVERIFY(sheet.ui.click("swipe-undo"));
        QCOMPARE(sheet.ui.text("swipe-counter"), "4 of 4");
        QVERIFY(sheet.ui.item("swipe-delete")->isEnabled());
        // Keeping the last card now unmarks it; Escape closes and the decisions stay.
        QVERIFY(sheet.ui.click("swipe-keep"));
        QTest::keyClick(sheet.ui.window(), Qt::Key_Escape);
        QTRY_VERIFY(!sheet.popup->property("visible").toBool());
        QCOMPARE(markedIn(sheet.ui.model()), 1);
    }

    // The review screen's "Swipe review" opens the sheet over the same selection,
    // and what it decides shows in the grid's count at once.
    void reviewScreenOpensTheSheet() {
        UiHarness ui{clutteredLibrary(2)};
        QVERIFY(ui.start());
        ui.model().startScan();
        QVERIFY(QTest::qWaitFor([&] { return !ui.model().scanning() && ui.model().hasResults(); },
                                30000));
        QVERIFY(ui.click("sidebar-" + kCategory));
        QTRY_VERIFY(ui.shows("review"));
        QVERIFY(!ui.shows("swipe-card")); // the sheet's items exist only while it is open
        const int before = markedIn(ui.model());
        QVERIFY(ui.click("swipe-review"));
        QTRY_VERIFY(ui.shows("swipe-card"));
        QVERIFY(ui.click("swipe-keep")); // the first card is a group's kept copy
        QVERIFY(ui.click("swipe-keep")); // the second was marked by the suggestion
        QCOMPARE(markedIn(ui.model()), before - 1);
        QTest::keyClick(ui.window(), Qt::Key_Escape);
        QTRY_COMPARE(ui.text("review-count").split(' ').first().toInt(), before - 1);
    }
};

QTEST_MAIN(SwipeReviewTest)
#include "SwipeReviewTest.moc"
