// The overview: the summary card through a scan (progress, stop, results),
// the category rows, and the access banner.
#include "app/DisplayFormat.hpp"
#include "support/TestAssets.hpp"
#include "support/UiHarness.hpp"

#include <QTest>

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
        QVERIFY(ui.screenText().contains("Everything happens on this device."));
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
        QTRY_COMPARE(ui.title(), "Screenshots");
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
                 "Scan paused. What was checked so far is kept: tap Resume to carry on.");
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
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("heading");
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("scanEnabled");
        QTest::newRow("denied") << int(LibraryAuthorization::denied) << "No access to your photos"
                                << "open-photo-settings" << false;
        QTest::newRow("restricted")
            << int(LibraryAuthorization::restricted) << "No access to your photos"
            << "open-photo-settings" << false;
        QTest::newRow("limited") << int(LibraryAuthorization::limited)
                                 << "Only some photos are shared"
                                 << "allow-all-photos" << true;
        QTest::newRow("full") << int(LibraryAuthorization::authorized) << ""
                              << "" << true;
        QTest::newRow("not asked") << int(LibraryAuthorization::notDetermined) << ""
                                   << "" << true;
    }
    void accessBanner() {
        QFETCH(int, status);
        QFETCH(QString, heading);
        QFETCH(QString, button);
        QFETCH(bool, scanEnabled);
        UiHarness ui({}, LibraryAuthorization(status));
        QVERIFY(ui.start());
        QCOMPARE(ui.shows("access-banner"), !heading.isEmpty());
        if (!heading.isEmpty()) {
            QVERIFY2(ui.screenText().contains(heading), qPrintable(ui.screenText()));
            QVERIFY(ui.shows(button));
        }
        QCOMPARE(ui.item("scan")->isEnabled(), scanEnabled);
    }
};

QTEST_MAIN(OverviewTest)
#include "OverviewTest.moc"
