// The settings screen: pickers that regroup at once, forgetting the saved
// scan, and the help section.
#include "app/Support.hpp"
#include "contacts/AddressBookAccess.hpp"
#include "contacts/stores/AddressBookDiscovery.hpp"
#include "core/SettingsStore.hpp"
#include "support/TestAssets.hpp"
#include "support/UiHarness.hpp"

#include <filesystem>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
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

// A photo folder the way the folder library keeps it: the folder, the
// user's answer, and "Stop using it" refusing from then on.
struct FolderState {
    std::filesystem::path root;
    std::optional<bool> answer;

    void wire(UiHarness& ui) {
        ui.model().setLibraryFolder({.root = [this] { return root; },
                                     .answer = [this] { return answer; },
                                     .stopUsing =
                                         [this, &ui] {
                                             answer = false;
                                             ui.library().setAuthorizationStatus(
                                                 LibraryAuthorization::denied);
                                         }});
        // "Change…" asks through the window's own access dialog.
        ui.model().setReconsiderAccess([this, &ui] {
            const auto got = ui.accessPrompt().askForAccess(root);
            if (got.withdrawn)
                return ui.library().authorizationStatus();
            answer = got.allowed;
            const auto status =
                got.allowed ? LibraryAuthorization::authorized : LibraryAuthorization::denied;
            ui.library().setAuthorizationStatus(status);
            return status;
        });
    }
};

bool scanAndWait(UiHarness& ui) {
    ui.model().startScan();
    return QTest::qWaitFor([&] { return ui.model().hasResults() && !ui.model().scanning(); },
                           20000);
}

// Seconds since 1970 of the photo() helper's minute, as the scanner records it.
double modOf(int minute) {
    return 1.7e9 + minute * 60.0;
}

// A finished scan's cache in which a and b are sharp photos whose recorded
// feature distance is the given one, so that the scan reuses them as they are.
bool writeCacheWithDistance(const QString& path, double distance) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QString record = QStringLiteral(R"("%1":{"mod":%2,"bytes":2000000,"sharp":400,)"
                                          R"("contrast":60%3})");
    const QString near = QStringLiteral(R"(,"near":{"%1":%2})");
    const QString text =
        QStringLiteral(R"({"version":3,"complete":true,"date":800000000,"records":{%1,%2}})")
            .arg(record.arg("loose-a")
                     .arg(modOf(1), 0, 'f', 0)
                     .arg(near.arg("loose-b").arg(distance)),
                 record.arg("loose-b").arg(modOf(2), 0, 'f', 0).arg(QString()));
    return file.write(text.toUtf8()) == text.toUtf8().size();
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

    void pickersOfferEveryOptionInOrder_data() {
        QTest::addColumn<QString>("picker");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QStringList>("options");
        QTest::newRow("similar") << "similarity-picker"
                                 << "Similar photos"
                                 << QStringList{"Only near-identical", "Normal",
                                                "Also loosely alike"};
        QTest::newRow("blurry") << "blur-picker"
                                << "Blurry photos"
                                << QStringList{"Only very blurry", "Normal", "Also slightly soft"};
        QTest::newRow("large videos")
            << "large-video-picker"
            << "Large videos from" << QStringList{"20 MB", "50 MB", "100 MB", "250 MB", "500 MB"};
    }
    void pickersOfferEveryOptionInOrder() {
        QFETCH(QString, picker);
        QFETCH(QString, label);
        QFETCH(QStringList, options);
        UiHarness ui;
        QVERIFY(ui.start());
        QVERIFY(ui.click("sidebar-settings"));
        QTRY_VERIFY(ui.shows("settings"));
        QVERIFY(ui.textsIn(picker).contains(label));
        QObject* box = ui.find(picker + "-box");
        QVERIFY(box);
        QStringList shown;
        const int count = box->property("count").toInt();
        for (int i = 0; i < count; ++i) {
            QString text;
            QVERIFY(QMetaObject::invokeMethod(box, "textAt", Q_RETURN_ARG(QString, text),
                                              Q_ARG(int, i)));
            shown << text;
        }
        QCOMPARE(shown, options);
    }

    void loosestSimilarityRegroupsAtOnce() {
        // The two photos are 0.53 apart: alike only at the loosest level.
        UiHarness ui({photo("loose-a", 4, 2'000'000, 1), photo("loose-b", 5, 2'000'000, 2)});
        QVERIFY(writeCacheWithDistance(ui.cachePath(), 0.53));
        QVERIFY(ui.start());
        QVERIFY(scanAndWait(ui));
        QCOMPARE(ui.library().counters().measuringPictures, 0); // the records were reused
        QVERIFY(ui.model().result(Category::similar).groups.empty());

        QVERIFY(ui.click("sidebar-settings"));
        QTRY_VERIFY(ui.shows("settings"));
        QVERIFY(choose(ui, "similarity-picker", "Also loosely alike"));
        QCOMPARE(ui.model().similarity(), 2);
        QCOMPARE(ui.settings().integer("similarity"), std::optional<std::int64_t>(2));
        const CategoryResult similar = ui.model().result(Category::similar);
        QCOMPARE(similar.groups.size(), 1u);
        QCOMPARE(similar.groups[0].items.size(), 2u);

        QVERIFY(ui.click("sidebar-overview"));
        QTRY_VERIFY(ui.shows("category-similar"));
        QCOMPARE(ui.item("category-similar")->property("summary").toString(),
                 "1 group, 1 to clear");
        QCOMPARE(ui.find("sidebar-similar")->property("badge").toInt(), 1);
        QCOMPARE(ui.library().counters().fetchAllCalls, 1); // no new scan
    }

    void choosingTheCurrentValueChangesNothing_data() {
        QTest::addColumn<QString>("picker");
        QTest::addColumn<QString>("option");
        QTest::newRow("similar") << "similarity-picker"
                                 << "Normal";
        QTest::newRow("blurry") << "blur-picker"
                                << "Normal";
        QTest::newRow("large videos") << "large-video-picker"
                                      << "50 MB";
    }
    void choosingTheCurrentValueChangesNothing() {
        QFETCH(QString, picker);
        QFETCH(QString, option);
        UiHarness ui(clutteredLibrary(2)); // nothing stored: the defaults are current
        QVERIFY(ui.start());
        QVERIFY(scanAndWait(ui));
        QVERIFY(ui.click("sidebar-settings"));
        QTRY_VERIFY(ui.shows("settings"));
        QCOMPARE(ui.find(picker + "-box")->property("currentText").toString(), option);

        QSignalSpy settingsChanged(&ui.model(), &AppModel::settingsChanged);
        QSignalSpy resultsChanged(&ui.model(), &AppModel::resultsChanged);
        QVERIFY(choose(ui, picker, option));
        QCOMPARE(settingsChanged.size(), 0);
        QCOMPARE(resultsChanged.size(), 0); // no regrouping
        for (const char* stored : {"similarity", "blur", "largeVideoMB"})
            QCOMPARE(ui.settings().integer(stored), std::nullopt);
        QCOMPARE(ui.find(picker + "-box")->property("currentText").toString(), option);
    }

    void forgetIsDisabledWhileAScanRuns() {
        auto gate = std::make_shared<Gate>();
        UiHarness ui(clutteredLibrary(2));
        QVERIFY(ui.start());
        QVERIFY(scanAndWait(ui));
        // A photo added since: the next scan measures it and waits at the gate.
        InMemoryLibrary::Asset late = photo("late", 77, 1'000'000, 5000);
        const auto still = late.picture;
        late.makePicture = [gate, still](int, Delivery) {
            gate->wait();
            return still;
        };
        ui.library().add(late);

        QVERIFY(ui.click("sidebar-settings"));
        QTRY_VERIFY(ui.shows("forget-scan"));
        QVERIFY(ui.item("forget-scan")->isEnabled());
        ui.model().startScan();
        QVERIFY(ui.model().scanning());
        QVERIFY(ui.model().hasResults()); // there is something to forget, yet not now
        QVERIFY(!ui.item("forget-scan")->isEnabled());
        QVERIFY(ui.click("forget-scan"));
        QVERIFY(!ui.find("forget-confirm")); // a disabled button asks nothing

        gate->open();
        QTRY_VERIFY_WITH_TIMEOUT(!ui.model().scanning(), 20000);
        QTRY_VERIFY(ui.item("forget-scan")->isEnabled());
        QVERIFY(ui.model().hasResults());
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
        QCOMPARE(ui.find("forget-confirm")->property("title").toString(), "Forget the saved scan?");
        QVERIFY(ui.screenText().contains(
            "The next scan checks every photo again. Your photos are not touched."));
        QVERIFY(ui.waitForDialogButtons("forget-confirm"));
        QVERIFY(ui.click("forget-confirm-cancel"));
        QTRY_VERIFY(!ui.shows("forget-confirm-forget"));
        QVERIFY(ui.model().hasResults());

        QVERIFY(ui.click("forget-scan"));
        QTRY_VERIFY(ui.shows("forget-confirm-forget"));
        QVERIFY(ui.waitForDialogButtons("forget-confirm"));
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
            R"({"version":3,"complete":false,"date":800000000,"records":{"a":{"mod":0,"bytes":5,"sharp":10,"contrast":20}}})");
        file.close();
        QVERIFY(ui.start());
        QVERIFY(ui.model().hasPartial());
        QCOMPARE(ui.text("scan"), "Resume scan");
        QVERIFY(ui.click("sidebar-settings"));
        QTRY_VERIFY(ui.shows("forget-scan"));
        QVERIFY(ui.item("forget-scan")->isEnabled());
    }

    void photoLibrarySectionShowsChangesAndWithdrawsTheFolder() {
        QTemporaryDir home;
        const QByteArray realHome = qgetenv("HOME");
        qputenv("HOME", home.path().toUtf8());
        QVERIFY(QDir(home.path()).mkdir("Pictures"));
        FolderState folder{std::filesystem::path(home.filePath("Pictures").toStdString()), true};
        {
            UiHarness ui;
            QVERIFY(ui.start());
            folder.wire(ui);
            QVERIFY(ui.click("sidebar-settings"));
            QTRY_VERIFY(ui.shows("library-section"));
            QCOMPARE(ui.text("library-folder"), "~/Pictures"); // the home folder as ~
            QVERIFY(ui.item("library-stop")->isEnabled());

            QVERIFY(ui.click("library-stop"));
            QTRY_COMPARE(ui.text("library-folder"), "Not allowed");
            QCOMPARE(ui.model().access(), AppModel::Denied);
            QVERIFY(!ui.item("library-stop")->isEnabled());

            // "Change…" is the folder question; allowing brings the folder back.
            QVERIFY(ui.click("library-change"));
            QTRY_VERIFY(ui.find("access-dialog"));
            QVERIFY(ui.waitForDialogButtons("access-dialog"));
            QVERIFY(ui.click("access-allow"));
            QTRY_COMPARE(ui.text("library-folder"), "~/Pictures");
            QCOMPARE(ui.model().access(), AppModel::Full);
        }
        qputenv("HOME", realHome);
    }

    // Cancelling "Change…" answers nothing: the folder stays allowed.
    void cancellingChangeKeepsTheFolder_data() {
        QTest::addColumn<bool>("escape");
        QTest::newRow("Escape") << true;
        QTest::newRow("Cancel") << false;
    }
    void cancellingChangeKeepsTheFolder() {
        QFETCH(bool, escape);
        QTemporaryDir home;
        FolderState folder{std::filesystem::path(home.path().toStdString()), true};
        UiHarness ui;
        QVERIFY(ui.start());
        folder.wire(ui);
        ui.model().refreshAccess();
        QCOMPARE(ui.model().access(), AppModel::Full);
        QVERIFY(ui.click("sidebar-settings"));
        QTRY_VERIFY(ui.shows("library-section"));
        const QString shown = ui.text("library-folder");
        QVERIFY(ui.click("library-change"));
        QTRY_VERIFY(ui.find("access-dialog"));
        QVERIFY(ui.waitForDialogButtons("access-dialog"));
        if (escape)
            QTest::keyClick(ui.window(), Qt::Key_Escape);
        else
            QVERIFY(ui.click("access-cancel"));
        QTRY_VERIFY(!ui.find("access-dialog"));
        QTRY_VERIFY(!ui.model().askingAccess());
        QCOMPARE(folder.answer, std::optional<bool>(true));
        QCOMPARE(ui.model().access(), AppModel::Full);
        QCOMPARE(ui.text("library-folder"), shown);
        QVERIFY(ui.item("library-stop")->isEnabled());
    }

    void addressBookSectionShowsAndChangesTheBook() {
        QTemporaryDir dir;
        const QString vcf = dir.filePath("family.vcf");
        QFile file(vcf);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ann\r\nN:;Ann;;;\r\nEND:VCARD\r\n");
        file.close();
        auto settings = newInMemorySettingsStore();
        UiHarness ui;
        ui.setAddressBookAccess(newAddressBookAccess(
            *settings, ui.addressBookChooser(),
            AddressBookDiscovery::Places{dir.path().toStdString(), dir.path().toStdString()}));
        QVERIFY(ui.start());
        QVERIFY(ui.click("sidebar-settings"));
        QTRY_VERIFY(ui.shows("address-book-section"));
        // Never asked yet: nothing was refused.
        QCOMPARE(ui.text("address-book-chosen"), "Not chosen yet");
        QVERIFY(!ui.shows("address-book-where"));

        // "Change…" offers the choice; the chosen file is then shown.
        QVERIFY(ui.click("address-book-change"));
        QTRY_VERIFY(ui.find("address-book-dialog"));
        ui.addressBookChooser().chooseLocation(QUrl::fromLocalFile(vcf));
        QTRY_VERIFY(ui.item("address-book-allow") && ui.item("address-book-allow")->isEnabled());
        QVERIFY(ui.waitForDialogButtons("address-book-dialog"));
        QVERIFY(ui.click("address-book-allow"));
        QTRY_COMPARE(ui.text("address-book-chosen"), "family.vcf");
        QCOMPARE(ui.text("address-book-where"), vcf);
        QCOMPARE(ui.contacts().access(), ContactsModel::Granted);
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
