// The window with the keyboard alone: the shortcuts, Up and Down in the
// sidebar, the focus ring, the Help menu's dialogs, and a name for every
// control that a screen reader announces.
#include "app/Support.hpp"
#include "support/TestAssets.hpp"
#include "support/UiHarness.hpp"

#include <functional>
#include <future>
#include <QAccessible>
#include <QDesktopServices>
#include <QList>
#include <QPair>
#include <QQmlComponent>
#include <QSet>
#include <QSignalSpy>
#include <QTest>

using namespace quillaby;
using namespace quillaby::test;

namespace {

// Every visible control a user presses or picks (buttons, menu items,
// delegates, pickers): its description and the name Qt's accessibility
// interface gives a screen reader. The offscreen platform builds no
// accessibility tree of the whole window, so the items are walked and each
// is asked for its own accessible interface.
QList<QPair<QString, QString>> controls(QQuickWindow* window) {
    QList<QPair<QString, QString>> found;
    std::function<void(QQuickItem*)> visit = [&](QQuickItem* item) {
        if (!item || !item->isVisible() || item->opacity() <= 0.0)
            return;
        if (item->inherits("QQuickAbstractButton") || item->inherits("QQuickComboBox")) {
            QAccessibleInterface* node = QAccessible::queryAccessibleInterface(item);
            found.append({QString::fromLatin1(item->metaObject()->className()) + " '" +
                              item->objectName() + "'",
                          node ? node->text(QAccessible::Name).trimmed() : QString()});
        }
        const auto children = item->childItems();
        for (QQuickItem* child : children)
            visit(child);
    };
    visit(window->contentItem());
    return found;
}

QStringList unnamedIn(QQuickWindow* window) {
    QStringList unnamed;
    for (const auto& [what, name] : controls(window))
        if (name.isEmpty())
            unnamed << what;
    return unnamed;
}

int controlCount(QQuickWindow* window) {
    return int(controls(window).size());
}

bool activate(UiHarness& ui) {
    ui.window()->requestActivate();
    return QTest::qWaitForWindowActive(ui.window());
}

// The objectName of the sidebar row that has the focus, or empty.
QString focusedRow(UiHarness& ui) {
    QQuickItem* item = ui.window()->activeFocusItem();
    return item ? item->objectName() : QString();
}

// Whether the window's focus is inside the named item.
bool focusInside(UiHarness& ui, const QString& name) {
    QQuickItem* target = ui.item(name);
    for (QQuickItem* i = ui.window()->activeFocusItem(); i && target; i = i->parentItem())
        if (i == target)
            return true;
    return false;
}

// The objectNames of the focused control and of those Tab visits after it,
// until Tab comes back to one already visited or leaves the named screen.
QStringList tabWalk(UiHarness& ui, const QString& screen, int most = 40) {
    QStringList names;
    QList<QQuickItem*> seen;
    for (int i = 0; i < most; ++i) {
        QQuickItem* focused = ui.window()->activeFocusItem();
        if (!focused || !focusInside(ui, screen) || seen.contains(focused))
            break;
        seen << focused;
        names << focused->objectName();
        QTest::keyClick(ui.window(), Qt::Key_Tab);
    }
    return names;
}

} // namespace

class KeyboardTest : public QObject {
    Q_OBJECT

private slots:
    void shortcutsOpenSettingsHelpAndScan() {
        UiHarness ui(clutteredLibrary(0));
        QVERIFY(ui.start());
        QVERIFY(activate(ui));

        QTest::keyClick(ui.window(), Qt::Key_Comma, Qt::ControlModifier);
        QTRY_VERIFY(ui.shows("settings"));
        QCOMPARE(ui.title(), "Settings \u2014 Quillaby");

        QTest::keyClick(ui.window(), Qt::Key_F1);
        QTRY_VERIFY(ui.shows("shortcuts-dialog-title"));
        QVERIFY(ui.screenText().contains("Scan again"));
        QTest::keyClick(ui.window(), Qt::Key_Escape);
        QTRY_VERIFY(!ui.shows("shortcuts-dialog-title"));

        QSignalSpy finished(&ui.model(), &AppModel::scanFinished);
        QTest::keyClick(ui.window(), Qt::Key_F5);
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 20000);
        QTest::keyClick(ui.window(), Qt::Key_R, Qt::ControlModifier);
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 2, 20000);

        QSignalSpy quit(&ui.app(), &QuillabyApp::quitRequested);
        QTest::keyClick(ui.window(), Qt::Key_Q, Qt::ControlModifier);
        QTRY_COMPARE(quit.count(), 1);
    }

    void scanShortcutDoesNothingWithoutAccess() {
        UiHarness ui(clutteredLibrary(0), LibraryAuthorization::denied);
        QVERIFY(ui.start());
        QVERIFY(activate(ui));
        QTest::keyClick(ui.window(), Qt::Key_F5); // a scan would start at once
        QVERIFY(!ui.model().scanning());
        QVERIFY(!ui.model().hasResults());
    }

    void upAndDownMoveThroughTheSidebar() {
        UiHarness ui;
        QVERIFY(ui.start());
        QVERIFY(activate(ui));
        ui.item("sidebar-overview")->forceActiveFocus(Qt::TabFocusReason);
        QCOMPARE(focusedRow(ui), "sidebar-overview");

        QTest::keyClick(ui.window(), Qt::Key_Down);
        QCOMPARE(focusedRow(ui), "sidebar-duplicates");
        QCOMPARE(ui.title(), "Exact duplicates \u2014 Quillaby");
        QTest::keyClick(ui.window(), Qt::Key_Down);
        QCOMPARE(focusedRow(ui), "sidebar-similar");
        QTest::keyClick(ui.window(), Qt::Key_Up);
        QTest::keyClick(ui.window(), Qt::Key_Up);
        QCOMPARE(focusedRow(ui), "sidebar-overview");
        QCOMPARE(ui.title(), "Quillaby");
        QTest::keyClick(ui.window(), Qt::Key_Up); // the first row stays
        QCOMPARE(focusedRow(ui), "sidebar-overview");

        ui.item("sidebar-folders")->forceActiveFocus(Qt::TabFocusReason);
        QTest::keyClick(ui.window(), Qt::Key_Down);
        QCOMPARE(focusedRow(ui), "sidebar-settings");
        QTRY_VERIFY(ui.shows("settings"));
        QTest::keyClick(ui.window(), Qt::Key_Down); // the last row stays
        QCOMPARE(focusedRow(ui), "sidebar-settings");
    }

    // Return or Right on a sidebar row gives the keys to its screen; Tab
    // then goes through the screen's controls in the order they are seen.
    void theKeysGoFromTheSidebarIntoEachScreen_data() {
        QTest::addColumn<QString>("row");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QStringList>("tabOrder");
        QTest::newRow("duplicates, Return")
            << "sidebar-duplicates" << int(Qt::Key_Return) << "review"
            << QStringList{"review",          "select-all",      "select-none",    "swipe-review",
                           "group-keep-best", "group-keep-best", "delete-selected"};
        QTest::newRow("contacts, Return") << "sidebar-contacts" << int(Qt::Key_Return) << "contacts"
                                          << QStringList{"find-contacts"};
        QTest::newRow("folders, Right") << "sidebar-folders" << int(Qt::Key_Right) << "folders"
                                        << QStringList{"choose-folders", "include-similar"};
        QTest::newRow("settings, Right")
            << "sidebar-settings" << int(Qt::Key_Right) << "settings"
            << QStringList{"library-change",  "address-book-change",    "similarity-picker-box",
                           "blur-picker-box", "large-video-picker-box", "scan-at-start",
                           "forget-scan",     "request-feature"};
    }
    void theKeysGoFromTheSidebarIntoEachScreen() {
        QFETCH(QString, row);
        QFETCH(int, key);
        QFETCH(QString, screen);
        QFETCH(QStringList, tabOrder);
        UiHarness ui(clutteredLibrary(0));
        QVERIFY(ui.start());
        QVERIFY(activate(ui));
        ui.model().startScan();
        QTRY_VERIFY_WITH_TIMEOUT(ui.model().hasResults() && !ui.model().scanning(), 20000);
        QVERIFY(ui.click(row));
        ui.item(row)->forceActiveFocus(Qt::TabFocusReason);
        QCOMPARE(focusedRow(ui), row);
        QTest::keyClick(ui.window(), Qt::Key(key));
        QTRY_VERIFY(focusInside(ui, screen));
        const QStringList walked = tabWalk(ui, screen);
        QVERIFY2(walked.mid(0, tabOrder.size()) == tabOrder, qPrintable(walked.join(", ")));
    }

    // The Trash question opens on its safe button: Return there cancels,
    // Escape cancels, and Tab then Return confirms.
    void theTrashQuestionFocusesCancel_data() {
        QTest::addColumn<QList<int>>("keys");
        QTest::addColumn<bool>("confirmed");
        QTest::newRow("Return") << QList<int>{Qt::Key_Return} << false;
        QTest::newRow("Escape") << QList<int>{Qt::Key_Escape} << false;
        QTest::newRow("Tab, Return") << QList<int>{Qt::Key_Tab, Qt::Key_Return} << true;
    }
    void theTrashQuestionFocusesCancel() {
        QFETCH(QList<int>, keys);
        QFETCH(bool, confirmed);
        UiHarness ui;
        QVERIFY(ui.start());
        QVERIFY(activate(ui));
        auto answer = std::async(std::launch::async,
                                 [&] { return ui.confirmPrompt().confirmMoveToTrash(1); });
        QTRY_VERIFY(ui.find("trash-confirm"));
        QVERIFY(ui.waitForDialogButtons("trash-confirm"));
        QTRY_COMPARE(focusedRow(ui), "trash-cancel");
        QCOMPARE(ui.text("trash-confirm-note"), "You can get it back from the Trash.");
        if (keys.size() == 1 && keys.first() == Qt::Key_Return)
            ui.screenshot("dialog-focused-default");
        for (int key : keys)
            QTest::keyClick(ui.window(), Qt::Key(key));
        QTRY_VERIFY(answer.wait_for(std::chrono::milliseconds(0)) == std::future_status::ready);
        QCOMPARE(answer.get(), confirmed);
        QTRY_VERIFY(!ui.find("trash-confirm"));
    }

    void theFocusRingFollowsTheKeyboard() {
        UiHarness ui;
        QVERIFY(ui.start());
        QVERIFY(activate(ui));
        QVERIFY(!ui.shows("focus-ring")); // nothing focused by keyboard yet
        QStringList visited;
        for (int i = 0; i < 6; ++i) {
            QTest::keyClick(ui.window(), Qt::Key_Tab);
            QQuickItem* focused = ui.window()->activeFocusItem();
            QVERIFY(focused);
            QTRY_VERIFY(ui.shows("focus-ring"));
            QQuickItem* ring = ui.item("focus-ring");
            const QRectF around = ring->mapRectToScene(QRectF(0, 0, ring->width(), ring->height()));
            const QRectF control =
                focused->mapRectToScene(QRectF(0, 0, focused->width(), focused->height()));
            QTRY_VERIFY2(around.contains(control) && around.width() < control.width() + 10,
                         qPrintable(focused->objectName()));
            visited << focused->objectName();
        }
        visited.removeDuplicates();
        QVERIFY2(visited.size() >= 4, qPrintable(visited.join(", "))); // Tab moved on
        ui.screenshot("keyboard-focus-ring");

        // A click is not keyboard focus: no ring.
        QVERIFY(ui.click("sidebar-settings"));
        QTRY_VERIFY(!ui.shows("focus-ring"));
    }

    void helpMenuOffersShortcutsMailAndAbout() {
        UiHarness ui;
        QVERIFY(ui.start());
        const auto trigger = [&](const char* name) {
            QObject* item = ui.window()->findChild<QObject*>(name);
            return item && QMetaObject::invokeMethod(item, "triggered");
        };
        QVERIFY(trigger("menu-keyboard-shortcuts"));
        QTRY_VERIFY(ui.shows("shortcuts-dialog-title"));
        QVERIFY(ui.waitForDialogButtons("shortcuts-dialog"));
        QVERIFY(ui.click("shortcuts-close"));
        QTRY_VERIFY(!ui.shows("shortcuts-dialog-title"));

        QVERIFY(trigger("menu-about"));
        QTRY_VERIFY(ui.shows("about-version"));
        QCOMPARE(ui.text("about-version"), "Quillaby " + Support::version());
        QCOMPARE(ui.text("about-licence"), "Licence: " + Support::licence());
        QVERIFY(!Support::licence().isEmpty());
        QVERIFY(ui.text("about-libraries").contains("Qt " + QString::fromLatin1(qVersion())));
        QVERIFY(ui.text("about-libraries").contains("Exiv2"));
        QVERIFY(ui.waitForDialogButtons("about-dialog"));
        QVERIFY(ui.click("about-close"));
        QTRY_VERIFY(!ui.shows("about-version"));
    }

    // Without a mail program the address is shown to copy; with one, too,
    // in case the program does not open.
    void requestAFeatureShowsTheAddress() {
        UiHarness ui;
        QVERIFY(ui.start());
        QDesktopServices::setUrlHandler("mailto", nullptr, nullptr);
        QVERIFY(QMetaObject::invokeMethod(ui.window()->findChild<QObject*>("menu-request-feature"),
                                          "triggered"));
        QTRY_VERIFY(ui.shows("feature-request-address"));
        QCOMPARE(ui.text("feature-request-address"), Support::supportEmail());
        QVERIFY(!ui.text("feature-request-note").isEmpty());
        QVERIFY(ui.click("feature-request-copy"));
        QTRY_VERIFY(ui.shows("feature-request-copied"));
        ui.screenshot("feature-request");
    }

    void everyControlHasAName() {
        UiHarness ui(clutteredLibrary(0));
        QVERIFY(ui.start());
        ui.model().startScan();
        QTRY_VERIFY_WITH_TIMEOUT(ui.model().hasResults() && !ui.model().scanning(), 20000);
        const QStringList screens{"sidebar-overview", "sidebar-duplicates", "sidebar-contacts",
                                  "sidebar-folders", "sidebar-settings"};
        for (const QString& screen : screens) {
            QVERIFY(ui.click(screen));
            QVERIFY2(controlCount(ui.window()) >= 5, // the walk reaches the controls
                     qPrintable(QString::number(controlCount(ui.window()))));
            QVERIFY2(unnamedIn(ui.window()).isEmpty(),
                     qPrintable(screen + ": " + unnamedIn(ui.window()).join(", ")));
        }
        for (const char* menu : {"menu-keyboard-shortcuts", "menu-about"}) {
            QVERIFY(QMetaObject::invokeMethod(ui.window()->findChild<QObject*>(menu), "triggered"));
            QVERIFY2(unnamedIn(ui.window()).isEmpty(),
                     qPrintable(QString(menu) + ": " + unnamedIn(ui.window()).join(", ")));
            QTest::keyClick(ui.window(), Qt::Key_Escape);
        }
    }

    // A screen reader tells the copies of a group apart (no two tiles share a
    // name) and finds the groups by their headings.
    void theTilesOfAScreenHaveDistinctNames() {
        UiHarness ui(clutteredLibrary(0));
        QVERIFY(ui.start());
        ui.model().startScan();
        QTRY_VERIFY_WITH_TIMEOUT(ui.model().hasResults() && !ui.model().scanning(), 20000);
        QVERIFY(ui.click("sidebar-duplicates"));
        QStringList names;
        std::function<void(QQuickItem*)> visit = [&](QQuickItem* item) {
            if (!item->isVisible())
                return;
            if (item->objectName() == QLatin1String("tile") ||
                item->objectName() == QLatin1String("tile-marked")) {
                if (QAccessibleInterface* node = QAccessible::queryAccessibleInterface(item))
                    names << node->text(QAccessible::Name);
            }
            const auto children = item->childItems();
            for (QQuickItem* child : children)
                visit(child);
        };
        QTRY_VERIFY(ui.shows("tile-marked"));
        visit(ui.window()->contentItem());
        QVERIFY2(names.size() >= 4, qPrintable(names.join(" | ")));
        QCOMPARE(QSet<QString>(names.begin(), names.end()).size(), names.size());
        QVERIFY2(names.filter(QStringLiteral("best copy")).size() >= 2,
                 qPrintable(names.join(" | ")));
        // Each group's title is a heading a screen reader can jump between.
        QAccessibleInterface* title = QAccessible::queryAccessibleInterface(ui.item("group-title"));
        QVERIFY(title);
        QCOMPARE(title->role(), QAccessible::Heading);
    }

    // The check itself: a button with nothing to announce is found.
    void anUnnamedButtonIsFound() {
        QQmlEngine engine;
        QQmlComponent component(&engine);
        component.setData(
            "import QtQuick\nimport QtQuick.Controls\n"
            "ApplicationWindow { width: 200; height: 100; visible: true\n"
            "  Row { Button { objectName: \"named\"; text: \"Scan\"; Accessible.name: text }\n"
            "        Button { objectName: \"bare\"; icon.name: \"edit\" } } }",
            QUrl());
        std::unique_ptr<QObject> root(component.create());
        QVERIFY2(root, qPrintable(component.errorString()));
        auto* window = qobject_cast<QQuickWindow*>(root.get());
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QCOMPARE(controlCount(window), 2);
        const QStringList unnamed = unnamedIn(window);
        QCOMPARE(unnamed.size(), 1);
        QVERIFY2(unnamed.first().contains("'bare'"), qPrintable(unnamed.join(", ")));
    }
};

QTEST_MAIN(KeyboardTest)
#include "KeyboardTest.moc"
