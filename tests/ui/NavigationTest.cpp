// Navigation: sidebar entries as values and what the detail area shows for
// each, decided without a window.
#include "app/Navigation.hpp"

#include <QSignalSpy>
#include <QTest>
#include <unordered_set>

using namespace quillaby;
using Screen = Navigation::Screen;

class NavigationTest : public QObject {
    Q_OBJECT

private slots:
    void entriesAreValuesWithKeys() {
        const std::vector<SidebarItem> all = {
            SidebarItem::overview(),
            SidebarItem::ofCategory(Category::duplicates),
            SidebarItem::ofCategory(Category::screenRecordings),
            SidebarItem::contacts(),
            SidebarItem::folders(),
            SidebarItem::settings(),
        };
        std::unordered_set<SidebarItem, SidebarItemHash> set(all.begin(), all.end());
        QCOMPARE(set.size(), all.size());
        for (const SidebarItem& item : all) {
            QCOMPARE(SidebarItem::fromKey(item.key()), std::optional<SidebarItem>(item));
            QVERIFY(set.contains(item));
        }
        QCOMPARE(SidebarItem::ofCategory(Category::screenRecordings).key(),
                 "category:screenRecordings");
        QVERIFY(SidebarItem::ofCategory(Category::blurry) !=
                SidebarItem::ofCategory(Category::bursts));
        // The category field means nothing outside a category entry.
        SidebarItem a = SidebarItem::contacts(), b = SidebarItem::contacts();
        b.category = Category::livePhotos;
        QCOMPARE(a, b);
        QCOMPARE(SidebarItemHash{}(a), SidebarItemHash{}(b));
        for (const char* bad : {"", "category:", "category:nothing", "Overview", "sidebar"})
            QVERIFY(!SidebarItem::fromKey(bad));
    }

    void screenAndTitleFollowSelectionAndResults_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("results");
        QTest::addColumn<Screen>("screen");
        QTest::addColumn<QString>("title");
        QTest::newRow("none") << "" << false << Screen::Home << "Quillaby";
        QTest::newRow("overview") << "overview" << true << Screen::Home << "Quillaby";
        QTest::newRow("category, no results")
            << "category:bursts" << false << Screen::Placeholder << "Bursts";
        QTest::newRow("category, results")
            << "category:bursts" << true << Screen::Review << "Bursts";
        QTest::newRow("contacts") << "contacts" << false << Screen::Contacts
                                  << "Duplicate contacts";
        QTest::newRow("folders") << "folders" << true << Screen::Folders << "Duplicates in folders";
        QTest::newRow("settings") << "settings" << false << Screen::Settings << "Settings";
    }
    void screenAndTitleFollowSelectionAndResults() {
        QFETCH(QString, key);
        QFETCH(bool, results);
        QFETCH(Screen, screen);
        QFETCH(QString, title);
        Navigation nav;
        if (!key.isEmpty())
            QVERIFY(nav.select(key));
        nav.setResultsPresent(results);
        QCOMPARE(nav.selectionKey(), key);
        QCOMPARE(nav.screen(), screen);
        QCOMPARE(nav.screenName(), title == "Quillaby" ? QString() : title);
        // The window's title names the screen before the program.
        QCOMPARE(nav.title(), title == "Quillaby" ? title : title + QStringLiteral(" \u2014 Quillaby"));
    }

    void onlySelectionMovesIt() {
        Navigation nav;
        QSignalSpy changed(&nav, &Navigation::changed);
        nav.openCategory("similar");
        QCOMPARE(nav.category(), "similar");
        QCOMPARE(nav.screen(), Screen::Placeholder);
        // Results arriving switch the screen, never the selection.
        nav.setResultsPresent(true);
        QCOMPARE(nav.selectionKey(), "category:similar");
        QCOMPARE(nav.screen(), Screen::Review);
        QCOMPARE(changed.size(), 2);
        // Unknown keys and categories change nothing.
        QVERIFY(!nav.select("category:nothing"));
        nav.openCategory("nothing");
        QCOMPARE(nav.selectionKey(), "category:similar");
        QCOMPARE(changed.size(), 2);
        nav.openContacts();
        QCOMPARE(nav.selectionKey(), "contacts");
        nav.openOverview();
        QCOMPARE(nav.selectionKey(), "overview");
        QCOMPARE(changed.size(), 4);
    }
};

QTEST_GUILESS_MAIN(NavigationTest)
#include "NavigationTest.moc"
