// The settings screen: pickers that regroup at once, forgetting the saved
// scan, and the help section.
#include "app/Support.hpp"
#include "support/TestAssets.hpp"
#include "support/UiHarness.hpp"

#include <QFile>
#include <QTest>

using namespace quillaby;
using namespace quillaby::test;

namespace {

// Chooses the option with this text in the named picker, as a user would.
bool choose(UiHarness& ui, const QString& picker, const QString& option) {
    QObject* box = ui.find(picker + "-box");
    if (!box)
        return false;
    int found = -1;
    QMetaObject::invokeMethod(box, "find", Q_RETURN_ARG(int, found), Q_ARG(QString, option));
    if (found < 0)
        return false;
    box->setProperty("currentIndex", found);
    return QMetaObject::invokeMethod(box, "activated", Q_ARG(int, found));
}

bool scanAndWait(UiHarness& ui) {
    ui.model().startScan();
    return QTest::qWaitFor([&] { return ui.model().hasResults() && !ui.model().scanning(); },
                           20000);
}

} // namespace

class SettingsTest : public QObject {
    Q_OBJECT

private slots:
    void pickersShowTheStoredSettings() {
        UiHarness ui;
        ui.settings().setInteger("similarity", 2);
        ui.settings().setInteger("largeVideoMB", 250);
        QVERIFY(ui.start());
        QVERIFY(ui.click("sidebar-settings"));
        QTRY_VERIFY(ui.shows("settings"));
        QCOMPARE(ui.find("similarity-picker-box")->property("currentText").toString(),
                 "Also loosely alike");
        QCOMPARE(ui.find("blur-picker-box")->property("currentText").toString(), "Normal");
        QCOMPARE(ui.find("large-video-picker-box")->property("currentText").toString(), "250 MB");
    }

    void choosingRegroupsAtOnce() {
        UiHarness ui(clutteredLibrary(2));
        QVERIFY(ui.start());
        QVERIFY(scanAndWait(ui));
        QCOMPARE(ui.model().result(Category::largeVideos).items.size(), 1u); // 180 MB ≥ 50 MB
        QVERIFY(ui.click("sidebar-settings"));
        QTRY_VERIFY(ui.shows("settings"));

        QVERIFY(choose(ui, "large-video-picker", "250 MB"));
        QCOMPARE(ui.model().largeVideoMB(), 250);
        QCOMPARE(ui.settings().integer("largeVideoMB"), std::optional<std::int64_t>(250));
        QVERIFY(ui.model().result(Category::largeVideos).items.empty());

        QVERIFY(choose(ui, "blur-picker", "Also slightly soft"));
        QCOMPARE(ui.model().blur(), 2);
        QVERIFY(choose(ui, "similarity-picker", "Only near-identical"));
        QCOMPARE(ui.model().similarity(), 0);

        // The overview shows the regrouped result without a new scan.
        QVERIFY(ui.click("sidebar-overview"));
        QTRY_VERIFY(ui.shows("category-largeVideos"));
        QCOMPARE(ui.item("category-largeVideos")->property("summary").toString(), "Nothing found");
        QCOMPARE(ui.library().counters().fetchAllCalls, 1);
    }

    void forgettingReturnsToTheFirstState() {
        UiHarness ui(clutteredLibrary(2));
        QVERIFY(ui.start());
        QVERIFY(ui.click("sidebar-settings"));
        QTRY_VERIFY(ui.shows("forget-scan"));
        QVERIFY(!ui.item("forget-scan")->isEnabled()); // nothing to forget yet

        QVERIFY(scanAndWait(ui));
        QTRY_VERIFY(ui.item("forget-scan")->isEnabled());
        QTRY_VERIFY(QFile::exists(ui.cachePath()));
        ui.screenshot("settings");

        // Cancelling the confirmation forgets nothing.
        QVERIFY(ui.click("forget-scan"));
        QTRY_VERIFY(ui.shows("forget-confirm-cancel"));
        QVERIFY(ui.screenText().contains(
            "The next scan checks every photo again. Your photos are not touched."));
        QTest::qWait(50); // let the dialog's buttons settle before clicking
        QVERIFY(ui.click("forget-confirm-cancel"));
        QTRY_VERIFY(!ui.shows("forget-confirm-forget"));
        QVERIFY(ui.model().hasResults());

        QVERIFY(ui.click("forget-scan"));
        QTRY_VERIFY(ui.shows("forget-confirm-forget"));
        QTest::qWait(50);
        QVERIFY(ui.click("forget-confirm-forget"));
        QTRY_VERIFY(!ui.model().hasResults());
        QTRY_VERIFY(!ui.shows("forget-confirm-forget"));
        QTRY_VERIFY(!ui.item("forget-scan")->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists(ui.cachePath()), 5000);

        QVERIFY(ui.click("sidebar-overview"));
        QTRY_VERIFY(ui.shows("scan"));
        QCOMPARE(ui.text("scan"), "Scan my photos");
        QVERIFY(!ui.shows("category-grid"));
        QVERIFY(ui.screenText().contains("Free up space in your photo library"));
    }

    void forgetIsOfferedForAStoppedScanAfterARestart() {
        // A cache left by a stopped scan: not complete, one record.
        UiHarness ui;
        QFile file(ui.cachePath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(
            R"({"version":2,"complete":false,"date":800000000,"records":{"a":{"mod":0,"bytes":5,"sharp":10,"contrast":20}}})");
        file.close();
        QVERIFY(ui.start());
        QVERIFY(ui.model().hasPartial());
        QCOMPARE(ui.text("scan"), "Resume scan");
        QVERIFY(ui.click("sidebar-settings"));
        QTRY_VERIFY(ui.shows("forget-scan"));
        QVERIFY(ui.item("forget-scan")->isEnabled());
    }

    void helpSectionShowsAddressAndVersion() {
        UiHarness ui;
        QVERIFY(ui.start());
        QVERIFY(ui.click("sidebar-settings"));
        QTRY_VERIFY(ui.shows("request-feature"));
        QCOMPARE(ui.text("support-email"), Support::supportEmail());
        QCOMPARE(ui.text("version"), "Version " + Support::version());
        const QString screen = ui.screenText();
        QVERIFY(screen.contains("on Linux, files go to the Trash"));
        QVERIFY(!screen.contains("Mac"));
        QVERIFY(!screen.contains("Recently Deleted"));
    }
};

QTEST_MAIN(SettingsTest)
#include "SettingsTest.moc"
