// The window: the sidebar's sections and rows, what the detail area shows for
// each entry, the placeholder of a category before results, badges, and the
// Help menu.
#include "app/Support.hpp"
#include "support/TestAssets.hpp"
#include "support/UiHarness.hpp"

#include <algorithm>
#include <QDesktopServices>
#include <QSignalSpy>
#include <QTest>

using namespace quillaby;
using namespace quillaby::test;

namespace {

const QStringList kRows = {"sidebar-overview",    "sidebar-duplicates",       "sidebar-similar",
                           "sidebar-screenshots", "sidebar-screenRecordings", "sidebar-largeVideos",
                           "sidebar-blurry",      "sidebar-bursts",           "sidebar-livePhotos",
                           "sidebar-contacts",    "sidebar-folders",          "sidebar-settings"};

QStringList highlightedRows(const UiHarness& ui) {
    QStringList on;
    for (const QString& name : kRows) {
        const QObject* row = ui.find(name);
        if (row && row->property("current").toBool())
            on << name;
    }
    return on;
}

} // namespace

// Records the locations the window asks the desktop to open.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    void open(const QUrl& url) { opened << url; }
};

class MainWindowTest : public QObject {
    Q_OBJECT

private slots:
    void startsOnTheOverviewWithNothingSelected() {
        UiHarness ui;
        QVERIFY(ui.start());
        QCOMPARE(ui.title(), "Quillaby");
        QVERIFY(ui.shows("home"));
        QVERIFY(ui.shows("summary-card"));
        for (const QString& name : kRows)
            QVERIFY2(ui.shows(name), qPrintable(name));
        QCOMPARE(highlightedRows(ui), QStringList());
        QVERIFY(!ui.model().scanning()); // showing the window starts nothing
        QCOMPARE(ui.library().counters().fetchAllCalls, 0);
    }

    void eachEntryShowsItsScreenAndTitle_data() {
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QString>("title");
        QTest::newRow("overview") << "sidebar-overview"
                                  << "home"
                                  << "Quillaby";
        QTest::newRow("category") << "sidebar-screenRecordings"
                                  << "placeholder"
                                  << "Screen recordings";
        QTest::newRow("contacts") << "sidebar-contacts"
                                  << "screen-title"
                                  << "Duplicate contacts";
        QTest::newRow("folders") << "sidebar-folders"
                                 << "screen-title"
                                 << "Duplicates in folders";
        QTest::newRow("settings") << "sidebar-settings"
                                  << "settings"
                                  << "Settings";
    }
    void eachEntryShowsItsScreenAndTitle() {
        QFETCH(QString, row);
        QFETCH(QString, screen);
        QFETCH(QString, title);
        UiHarness ui;
        QVERIFY(ui.start());
        QVERIFY(ui.click(row));
        QTRY_VERIFY(ui.shows(screen));
        QCOMPARE(ui.title(), title == "Quillaby" ? title : title + QStringLiteral(" \u2014 Quillaby"));
        QCOMPARE(highlightedRows(ui), QStringList{row});
    }

    void sidebarSectionsAndRowsInOrder() {
        UiHarness ui;
        QVERIFY(ui.start());
        // Before a scan every badge is 0 and shows nothing, so these are all
        // the sidebar says, top to bottom.
        const QStringList expected = {
            "Photo library",         "Overview",      "Exact duplicates",
            "Similar photos",        "Screenshots",   "Screen recordings",
            "Large videos",          "Blurry photos", "Bursts",
            "Live Photos",           "More",          "Duplicate contacts",
            "Duplicates in folders", "Settings",      "Request a feature"};
        QCOMPARE(ui.textsIn("sidebar"), expected);
        // Each row is where its entry's objectName says.
        QStringList rowsTopDown = kRows;
        std::stable_sort(
            rowsTopDown.begin(), rowsTopDown.end(), [&](const QString& a, const QString& b) {
                return ui.item(a)->mapToScene({0, 0}).y() < ui.item(b)->mapToScene({0, 0}).y();
            });
        QCOMPARE(rowsTopDown, kRows);
    }

    void overviewContactsLinkSelectsContacts() {
        UiHarness ui;
        QVERIFY(ui.start());
        QVERIFY(ui.shows("home"));
        QVERIFY(ui.click("open-contacts"));
        QTRY_COMPARE(ui.title(), "Duplicate contacts \u2014 Quillaby");
        QCOMPARE(highlightedRows(ui), QStringList{"sidebar-contacts"});
        QObject* navigation = ui.window()->findChild<QObject*>("navigation");
        QVERIFY(navigation);
        QCOMPARE(navigation->property("selectionKey").toString(), "contacts");
        QVERIFY(!ui.shows("home"));
        QCOMPARE(ui.text("screen-title"), "Duplicate contacts");
    }

    void categoryPlaceholderFollowsTheScan() {
        auto gate = std::make_shared<Gate>();
        UiHarness ui(clutteredLibrary(30, gate));
        QVERIFY(ui.start());
        QVERIFY(ui.click("sidebar-duplicates"));
        QTRY_VERIFY(ui.shows("placeholder"));
        QCOMPARE(ui.title(), "Exact duplicates \u2014 Quillaby");
        QVERIFY(ui.screenText().contains("Not scanned yet"));
        QCOMPARE(ui.text("placeholder-text"), "Scan your photo library from the Overview first.");

        ui.model().startScan();
        QTRY_VERIFY(ui.model().scanning());
        QTRY_COMPARE(ui.text("placeholder-text"),
                     "The scan is running. What it finds appears here when it ends.");

        gate->open();
        // The same selection leaves the placeholder by itself.
        QTRY_VERIFY_WITH_TIMEOUT(!ui.shows("placeholder"), 20000);
        QVERIFY(ui.shows("review"));
        QCOMPARE(ui.title(), "Exact duplicates \u2014 Quillaby");
        QCOMPARE(highlightedRows(ui), QStringList{"sidebar-duplicates"});
    }

    void goToOverviewReturnsAndHighlightsOverview() {
        UiHarness ui;
        QVERIFY(ui.start());
        QVERIFY(ui.click("sidebar-blurry"));
        QTRY_VERIFY(ui.shows("go-to-overview"));
        QVERIFY(ui.click("go-to-overview"));
        QTRY_VERIFY(ui.shows("home"));
        QCOMPARE(ui.title(), "Quillaby");
        QCOMPARE(highlightedRows(ui), QStringList{"sidebar-overview"});
    }

    void badgesCountGroupsOrItemsAndHideZero() {
        UiHarness ui(clutteredLibrary(3));
        QVERIFY(ui.start());
        const auto badge = [&](const QString& row) {
            return ui.find(row)->property("badge").toInt();
        };
        for (const QString& name : kRows)
            QCOMPARE(badge(name), 0);

        ui.model().startScan();
        QTRY_VERIFY_WITH_TIMEOUT(ui.model().hasResults(), 20000);
        QCOMPARE(badge("sidebar-duplicates"), 2); // two groups of two, not four items
        QCOMPARE(badge("sidebar-screenshots"), 1);
        QCOMPARE(badge("sidebar-screenRecordings"), 1);
        QCOMPARE(badge("sidebar-largeVideos"), 1);
        QCOMPARE(badge("sidebar-bursts"), 0);
        // A badge of 0 draws nothing.
        QVERIFY(ui.find("sidebar-duplicates")->findChild<QQuickItem*>("badge")->isVisible());
        QVERIFY(!ui.find("sidebar-bursts")->findChild<QQuickItem*>("badge")->isVisible());
    }

    void helpMenuAndSidebarOpenTheSameMail() {
        UrlCatcher catcher;
        QDesktopServices::setUrlHandler("mailto", &catcher, "open");
        UiHarness ui;
        QVERIFY(ui.start());
        QVERIFY(ui.click("sidebar-request-feature"));
        QObject* menuItem = ui.window()->findChild<QObject*>("menu-request-feature");
        QVERIFY(menuItem);
        QVERIFY(QMetaObject::invokeMethod(menuItem, "triggered"));
        QDesktopServices::unsetUrlHandler("mailto");
        QCOMPARE(catcher.opened.size(), 2);
        QCOMPARE(catcher.opened[0], Support::featureRequestURL());
        QCOMPARE(catcher.opened[1], catcher.opened[0]);
    }

    void activationRefreshesPhotoAccess() {
        UiHarness ui;
        QVERIFY(ui.start());
        QCOMPARE(ui.model().access(), AppModel::Full);
        ui.library().setAuthorizationStatus(LibraryAuthorization::denied);
        QCOMPARE(ui.model().access(), AppModel::Full); // nothing reads it by itself
        emit qGuiApp->applicationStateChanged(Qt::ApplicationInactive);
        QCOMPARE(ui.model().access(), AppModel::Full);
        emit qGuiApp->applicationStateChanged(Qt::ApplicationActive);
        QTRY_COMPARE(ui.model().access(), AppModel::Denied);
    }
};

QTEST_MAIN(MainWindowTest)
#include "MainWindowTest.moc"
