// The overview: the summary card through a scan (progress, stop, results),
// the category rows and the columns of their grid, and the access banner.
#include "app/DisplayFormat.hpp"
#include "support/TestAssets.hpp"
#include "support/UiHarness.hpp"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <QTemporaryDir>
#include <QTest>
#include <QtQuickTest/quicktest.h>

using namespace quillaby;
using namespace quillaby::test;

class OverviewTest : public QObject {
    Q_OBJECT

private slots:
    void beforeAnyScanOffersTheFirstScan() {
        UiHarness ui(clutteredLibrary(2));
        QVERIFY(ui.start());
        const QString screen = ui.screenText();
        QVERIFY2(screen.contains("Free up space in your photo library"), qPrintable(screen));
        QVERIFY(screen.contains("You choose what goes; nothing is deleted without you."));
        QCOMPARE(ui.text("scan"), "Scan my photos");
        QVERIFY(ui.item("scan")->isEnabled());
        QVERIFY(!ui.shows("found-heading"));
        QVERIFY(!ui.shows("category-grid"));
        QVERIFY(!ui.shows("access-banner"));
        QVERIFY(ui.shows("open-contacts"));
        QCOMPARE(ui.text("privacy-line"),
                 "Everything happens on this device. Your photos, videos and contacts are never "
                 "uploaded, and the app has no accounts and no tracking.");
    }

    void beforeTheLibraryIsCountedProgressIsIndeterminate() {
        auto gate = std::make_shared<Gate>();
        UiHarness ui(clutteredLibrary(30, gate));
        QVERIFY(ui.start());
        // Nothing the scanner reports is handled before the event loop runs:
        // this is the card as the scan starts, with nothing counted yet.
        ui.model().startScan();
        QVERIFY(ui.model().scanning());
        QCOMPARE(ui.model().total(), 0);
        QObject* bar = ui.find("scan-progress");
        QVERIFY(bar);
        QVERIFY(bar->property("indeterminate").toBool());
        QVERIFY(!ui.shows("scan-checked"));
        QVERIFY(!ui.screenText().contains("Checked "));
        QVERIFY(ui.screenText().contains("Scanning your library\u2026"));

        // Once counted, the bar is determinate and the line appears.
        QTRY_VERIFY_WITH_TIMEOUT(ui.shows("scan-checked"), 20000);
        QVERIFY(!bar->property("indeterminate").toBool());
        gate->open();
        QTRY_VERIFY_WITH_TIMEOUT(!ui.model().scanning(), 20000);
    }

    void allCheckedFillsTheBar() {
        UiHarness ui({photo("only", 3, 1'000'000, 1)});
        QVERIFY(ui.start());
        // The card as it stands the moment the model publishes 1 of 1 (the
        // scan ends right after, so it is read when the count arrives).
        struct Seen {
            bool seen = false;
            bool visible = false, indeterminate = true;
            double value = 0, to = 0, position = 0;
            QString line;
        } at;
        QObject::connect(&ui.model(), &AppModel::doneChanged, &ui.model(), [&] {
            if (ui.model().done() != 1 || ui.model().total() != 1 || at.seen)
                return;
            const QObject* bar = ui.find("scan-progress");
            at.seen = true;
            at.visible = bar != nullptr;
            if (bar) {
                at.indeterminate = bar->property("indeterminate").toBool();
                at.value = bar->property("value").toDouble();
                at.to = bar->property("to").toDouble();
                at.position = bar->property("position").toDouble();
            }
            at.line = ui.text("scan-checked");
        });
        QVERIFY(ui.click("scan"));
        QTRY_VERIFY_WITH_TIMEOUT(ui.model().hasResults() && !ui.model().scanning(), 20000);
        QVERIFY(at.seen);
        QVERIFY(at.visible);
        QVERIFY(!at.indeterminate);
        QCOMPARE(at.value, 1.0);
        QCOMPARE(at.to, 1.0);
        QCOMPARE(at.position, 1.0); // a full bar
        QCOMPARE(at.line, "Checked 1 of 1 photos and videos");
    }

    // Columns of at least 300 wide, 12 apart, as many as fit in a content
    // column of at most 900. The narrowest window still fits two, so one
    // row widens the sidebar by dragging its edge, as a user may.
    void categoryGridColumnsFollowTheWidth_data() {
        QTest::addColumn<int>("windowWidth");
        QTest::addColumn<int>("sidebarDrag");
        QTest::addColumn<int>("columns");
        QTest::newRow("narrowest window") << 900 << 0 << 2;
        QTest::newRow("narrowest window, wide sidebar") << 900 << 200 << 1;
        QTest::newRow("wide") << 1100 << 0 << 2;
        QTest::newRow("very wide, column capped") << 1800 << 0 << 2;
    }
    void categoryGridColumnsFollowTheWidth() {
        QFETCH(int, windowWidth);
        QFETCH(int, sidebarDrag);
        QFETCH(int, columns);
        UiHarness ui(clutteredLibrary(2));
        QVERIFY(ui.start());
        ui.window()->resize(windowWidth, 720);
        QTRY_COMPARE(ui.window()->width(), windowWidth);
        QVERIFY(ui.click("scan"));
        QTRY_VERIFY_WITH_TIMEOUT(ui.shows("category-grid"), 20000);
        if (sidebarDrag > 0) {
            QQuickItem* sidebar = ui.item("sidebar");
            const double before = sidebar->width();
            const QPoint from =
                sidebar->mapToScene(QPointF(sidebar->width() + 1, sidebar->height() / 2)).toPoint();
            QTest::mousePress(ui.window(), Qt::LeftButton, {}, from);
            for (int dx = 20; dx <= sidebarDrag; dx += 20)
                QTest::mouseMove(ui.window(), from + QPoint(dx, 0));
            QTest::mouseRelease(ui.window(), Qt::LeftButton, {}, from + QPoint(sidebarDrag, 0));
            QTRY_VERIFY(sidebar->width() >= before + sidebarDrag - 5);
        }
        QVERIFY(QQuickTest::qWaitForPolish(ui.window()));

        const QQuickItem* grid = ui.item("category-grid");
        QVERIFY(grid->width() <= 900);
        // How many 300-wide columns 12 apart fit the grid's width.
        QCOMPARE(std::max(int((grid->width() + 12) / 312), 1), columns);

        QList<double> lefts;
        std::optional<double> top;
        int inFirstRow = 0;
        for (const char* raw : {"duplicates", "similar", "screenshots", "screenRecordings",
                                "largeVideos", "blurry", "bursts", "livePhotos"}) {
            const QQuickItem* cell = ui.item(QStringLiteral("category-") + raw);
            QVERIFY2(cell, raw);
            QVERIFY2(cell->width() >= 300, raw);
            const QPointF at = cell->mapToItem(grid, QPointF(0, 0));
            if (!lefts.contains(at.x()))
                lefts << at.x();
            if (!top)
                top = at.y();
            if (at.y() == *top)
                ++inFirstRow;
        }
        QCOMPARE(lefts.size(), columns);
        QCOMPARE(inFirstRow, columns); // filled row by row in declaration order
        std::sort(lefts.begin(), lefts.end());
        for (qsizetype i = 1; i < lefts.size(); ++i)
            QVERIFY(lefts[i] - lefts[i - 1] >= 312);
        ui.screenshot(QStringLiteral("overview-grid-%1-%2").arg(windowWidth).arg(sidebarDrag));
    }

    void scanShowsProgressThenWhatWasFound() {
        auto gate = std::make_shared<Gate>();
        UiHarness ui(clutteredLibrary(33, gate)); // 40 assets: one batch of 32, then 8 held
        QVERIFY(ui.start());
        QVERIFY(ui.click("scan"));
        QTRY_VERIFY(ui.screenText().contains("Scanning your library\u2026"));
        QVERIFY(!ui.shows("scan"));
        QVERIFY(ui.shows("stop-scan"));
        QTRY_COMPARE_WITH_TIMEOUT(ui.text("scan-checked"), "Checked 32 of 40 photos and videos",
                                  20000);
        QObject* bar = ui.find("scan-progress");
        QVERIFY(bar);
        QCOMPARE(bar->property("indeterminate").toBool(), false);
        QCOMPARE(bar->property("value").toDouble(), 32.0);
        QCOMPARE(bar->property("to").toDouble(), 40.0);

        gate->open();
        QTRY_VERIFY_WITH_TIMEOUT(ui.screenText().contains("Space you could free"), 20000);
        QVERIFY(!ui.shows("stop-scan"));
        QCOMPARE(ui.text("scan"), "Scan again");
        QVERIFY(ui.shows("found-heading"));
        QCOMPARE(ui.text("found-heading"), "What was found");
        // The duplicates' spare copies and the screenshot; recordings count
        // too, large videos never do.
        const std::int64_t expected = 2'400'000 + 3'100'000 + 900'000 + 12'000'000;
        QCOMPARE(ui.text("total-free"), DisplayFormat::bytes(expected));
        QVERIFY2(ui.text("checked-line").startsWith("From 40 photos and videos checked, "),
                 qPrintable(ui.text("checked-line")));

        struct Row {
            const char* name;
            QString summary;
            QString amount;
        };
        const Row rows[] = {
            {"category-duplicates", "2 groups, 2 to clear", DisplayFormat::bytes(5'500'000)},
            {"category-similar", "Nothing found", "None"},
            {"category-screenshots", "1 photo", DisplayFormat::bytes(900'000)},
            {"category-screenRecordings", "1 video", DisplayFormat::bytes(12'000'000)},
            {"category-largeVideos", "1 video", DisplayFormat::bytes(180'000'000)},
            {"category-blurry", "Nothing found", "None"},
            {"category-bursts", "Nothing found", "None"},
            {"category-livePhotos", "Nothing found", "None"},
        };
        for (const Row& row : rows) {
            QQuickItem* item = ui.item(row.name);
            QVERIFY2(item, row.name);
            QCOMPARE(item->property("summary").toString(), row.summary);
            QCOMPARE(item->property("amount").toString(), row.amount);
        }
        ui.screenshot("overview");

        // A row opens its category.
        QVERIFY(ui.click("category-screenshots"));
        QTRY_COMPARE(ui.title(), "Screenshots \u2014 Quillaby");
    }

    void stoppingLeavesAResumableScan() {
        auto gate = std::make_shared<Gate>();
        // 67 assets: the stop lands while the second batch waits, so the
        // third never starts.
        UiHarness ui(clutteredLibrary(60, gate));
        QVERIFY(ui.start());
        QVERIFY(ui.click("scan"));
        QTRY_COMPARE_WITH_TIMEOUT(ui.text("scan-checked"), "Checked 32 of 67 photos and videos",
                                  20000);
        QVERIFY(ui.click("stop-scan"));
        gate->open();
        QTRY_VERIFY_WITH_TIMEOUT(!ui.model().scanning(), 20000);
        QTRY_COMPARE(ui.text("scan"), "Resume scan");
        QCOMPARE(ui.text("found-heading"), "Found so far");
        QCOMPARE(ui.text("message"),
                 "Scan paused. What was checked so far is kept: click Resume scan to carry on.");
        QVERIFY(ui.item("scan")->isEnabled());
    }

    void emptyLibraryShowsZeroBytesNotNone() {
        UiHarness ui;
        QVERIFY(ui.start());
        QVERIFY(ui.click("scan"));
        QTRY_VERIFY_WITH_TIMEOUT(ui.shows("total-free"), 20000);
        QCOMPARE(ui.text("total-free"), DisplayFormat::bytes(0));
        QVERIFY(ui.text("total-free") != "None");
        QVERIFY(ui.text("checked-line").startsWith("From 0 photos and videos checked, "));
        QCOMPARE(ui.item("category-duplicates")->property("amount").toString(), "None");
    }

    void accessBanner_data() {
        const QString denied = "To scan, allow Quillaby to see your photos in Settings. You can "
                               "still find duplicate contacts and duplicate files in folders.";
        QTest::addColumn<int>("status");
        QTest::addColumn<QStringList>("texts"); // heading, body, button label
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("scanEnabled");
        QTest::newRow("denied") << int(LibraryAuthorization::denied)
                                << QStringList{"No access to your photos", denied, "Open Settings"}
                                << "open-photo-settings" << false;
        // Folders that cannot be read are listed, never blamed on a choice.
        QTest::newRow("limited") << int(LibraryAuthorization::limited) << QStringList{} << ""
                                 << true;
        QTest::newRow("full") << int(LibraryAuthorization::authorized) << QStringList{} << ""
                              << true;
        QTest::newRow("not asked")
            << int(LibraryAuthorization::notDetermined) << QStringList{} << "" << true;
    }
    void missingFolderIsNamedAndTheButtonLeadsToSettings() {
        QTemporaryDir home;
        const QByteArray realHome = qgetenv("HOME");
        qputenv("HOME", home.path().toUtf8());
        const std::filesystem::path gone = home.filePath("Pictures").toStdString();
        {
            UiHarness ui({}, LibraryAuthorization::denied);
            QVERIFY(ui.start());
            ui.model().setLibraryFolder({.root = [&] { return gone; },
                                         .answer = [] { return std::optional<bool>(true); },
                                         .stopUsing = {}});
            QTRY_COMPARE(ui.textsIn("access-banner"),
                         (QStringList{"No access to your photos",
                                      "The folder ~/Pictures is missing. Choose it again or "
                                      "choose another.",
                                      "Open Settings"}));
            QVERIFY(ui.click("open-photo-settings"));
            QTRY_VERIFY(ui.shows("library-section"));
            QCOMPARE(ui.title(), "Settings \u2014 Quillaby");
            QCOMPARE(ui.text("library-folder"), "~/Pictures (missing)");
        }
        qputenv("HOME", realHome);
    }

    // The note that access is needed goes once access is given, without a scan.
    void allowingClearsTheNeedsAccessNote() {
        UiHarness ui({}, LibraryAuthorization::notDetermined);
        ui.library().setAuthorizationAnswer(LibraryAuthorization::denied);
        QVERIFY(ui.start());
        ui.model().startScan();
        QTRY_COMPARE(ui.text("message"), AppModel::noAccessMessage());
        ui.model().setReconsiderAccess([] { return LibraryAuthorization::authorized; });
        ui.model().openPhotoSettings();
        QTRY_COMPARE(ui.model().access(), AppModel::Full);
        QVERIFY(ui.model().message().isEmpty());
        QVERIFY(!ui.shows("message"));
        QVERIFY(!ui.model().scanning()); // allowing is not scanning
    }

    void accessBanner() {
        QFETCH(int, status);
        QFETCH(QStringList, texts);
        QFETCH(QString, button);
        QFETCH(bool, scanEnabled);
        UiHarness ui({}, LibraryAuthorization(status));
        QVERIFY(ui.start());
        QCOMPARE(ui.shows("access-banner"), !texts.isEmpty());
        if (!texts.isEmpty()) {
            // Whole texts, in this order, and nothing else in the banner.
            QCOMPARE(ui.textsIn("access-banner"), texts);
            QVERIFY(ui.shows(button));
            QCOMPARE(ui.text(button), texts.last());
        }
        QCOMPARE(ui.item("scan")->isEnabled(), scanEnabled);
    }
};

QTEST_MAIN(OverviewTest)
#include "OverviewTest.moc"
