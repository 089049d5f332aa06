// End to end on a real folder and the desktop Trash under a temporary
// XDG_DATA_HOME: choose the folder through the window's sheet, find three
// identical files and a picture with a smaller copy, mark with the mouse and
// the keyboard, confirm, and find the files in the Trash with .trashinfo
// naming where they were, the kept copy untouched, and the counts shrunk.
#include "app/DisplayFormat.hpp"
#include "app/review/ItemIdText.hpp"
#include "app/review/ReviewModel.hpp"
#include "library/trash/TrashCan.hpp"
#include "support/FolderTree.hpp"
#include "support/UiHarness.hpp"

#include <filesystem>
#include <fstream>
#include <functional>
#include <QLocale>
#include <QTest>

using namespace quillaby;
using namespace quillaby::test;
namespace fs = std::filesystem;

namespace {

std::string contents(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The tile showing this file; null when none is on screen.
QQuickItem* tileOf(UiHarness& ui, const fs::path& file) {
    std::function<QQuickItem*(QQuickItem*)> find = [&](QQuickItem* item) -> QQuickItem* {
        const QString name = item->objectName();
        if ((name == "tile" || name == "tile-marked") && item->isVisible() &&
            ItemIdText::fromText(item->property("itemId").toString()) == file.native())
            return item;
        for (QQuickItem* child : item->childItems())
            if (QQuickItem* found = find(child))
                return found;
        return nullptr;
    };
    return find(ui.window()->contentItem());
}

// Whether the tile shows its picture (a thumbnail, or the icon theme's icon
// of the file's type) rather than the placeholder.
bool showsPicture(QQuickItem* tile) {
    std::function<bool(QQuickItem*)> ready = [&](QQuickItem* item) {
        if (item->property("ready").toBool())
            return true;
        for (QQuickItem* child : item->childItems())
            if (ready(child))
                return true;
        return false;
    };
    return tile && ready(tile);
}

bool clickTile(UiHarness& ui, const fs::path& file) {
    QQuickItem* tile = tileOf(ui, file);
    if (!tile)
        return false;
    QTest::mouseClick(ui.window(), Qt::LeftButton, {},
                      tile->mapToScene({tile->width() / 2, tile->width() / 2}).toPoint());
    return true;
}

// Checks the Trash holds the file's contents under its name, with a
// .trashinfo whose Path is where it was.
void checkTrashed(const fs::path& trash, const fs::path& was, const std::string& expected) {
    const std::string name = was.filename().string();
    QVERIFY2(!fs::exists(was), was.c_str());
    QCOMPARE(contents(trash / "files" / name), expected);
    const std::string info = contents(trash / "info" / (name + ".trashinfo"));
    QVERIFY2(info.find("[Trash Info]\nPath=" + was.string() + "\n") == 0, info.c_str());
    QVERIFY2(info.find("DeletionDate=") != std::string::npos, info.c_str());
}

} // namespace

class FoldersEndToEndTest : public QObject {
    Q_OBJECT

private slots:
    void chooseFindMarkConfirmMovesFilesToTheTrash() {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        FolderTree tree;
        QVERIFY(tree.isValid());
        const fs::path dataHome = tree.root() / "data";
        const fs::path trash = dataHome / "Trash";
        qputenv("XDG_DATA_HOME", QByteArray::fromStdString(dataHome.string()));
        const std::string smallPicture = contents(tree.path("scene-small.png"));

        UiHarness ui;
        ui.useFolderTrash(newDesktopTrashCan());
        QVERIFY(ui.start());
        QVERIFY(ui.click("sidebar-folders"));
        QTRY_VERIFY(ui.shows("folders-empty"));

        // Choose the folder through the sheet.
        QVERIFY(ui.click("choose-folders"));
        QTRY_VERIFY(ui.find("folder-chooser"));
        QVERIFY(ui.folderChooser().addFolder(
            QUrl::fromLocalFile(QString::fromStdString(tree.pick().string()))));
        QTRY_VERIFY(ui.item("folder-chooser-confirm") &&
                    ui.item("folder-chooser-confirm")->isEnabled());
        QVERIFY(ui.click("folder-chooser-confirm"));
        QTRY_COMPARE(ui.text("folder-path-0"), QString::fromStdString(tree.pick().string()));
        QVERIFY(!ui.shows("folders-empty"));

        QVERIFY(ui.click("find-duplicates"));
        QTRY_VERIFY_WITH_TIMEOUT(!ui.folders().running() && ui.shows("folders-results-row"), 30000);
        QCOMPARE(ui.text("show-exact"), "Exact duplicates (1)");
        QCOMPARE(ui.text("show-similar"), "Similar images (1)");
        QCOMPARE(ui.text("files-checked"), "6 files checked.");
        QCOMPARE(ui.text("group-title"), QString::fromUtf8("Group 1 \u00B7 3 copies"));
        QVERIFY(ui.screenText().contains(
            "Files with exactly the same contents. The oldest copy of each group is kept."));
        QCOMPARE(ui.text("review-count"), "2 of 3 selected"); // all but the oldest
        for (const char* name : {"a.txt", "b.txt", "sub/c.txt"})
            QTRY_VERIFY2(showsPicture(tileOf(ui, tree.path(name))), name);
        ui.screenshot("folders-exact");

        // Mark again: b.txt with the mouse, sub/c.txt with the keyboard.
        QVERIFY(ui.click("select-none"));
        QTRY_COMPARE(ui.text("review-count"), "0 of 3 selected");
        QVERIFY(clickTile(ui, tree.path("b.txt")));
        QTRY_COMPARE(ui.text("review-count"), "1 of 3 selected");
        auto* review = ui.item("review")->property("review").value<ReviewModel*>();
        QVERIFY(review);
        ui.item("review")->forceActiveFocus();
        for (int i = 0; i < 3 && ItemIdText::fromText(review->idAt(review->current())) !=
                                     tree.path("sub/c.txt").native();
             ++i)
            QTest::keyClick(ui.window(), Qt::Key_Right);
        QCOMPARE(ItemIdText::fromText(review->idAt(review->current())),
                 tree.path("sub/c.txt").native());
        QTest::keyClick(ui.window(), Qt::Key_Space);
        QTRY_COMPARE(ui.text("review-count"), "2 of 3 selected");
        // Return opens the preview of the current file: its icon and where it is.
        QTest::keyClick(ui.window(), Qt::Key_Return);
        QTRY_VERIFY(ui.shows("preview-done"));
        QCOMPARE(ui.text("preview-title"), "c.txt");
        QObject* session = ui.find("preview-sheet")->property("session").value<QObject*>();
        QVERIFY(session);
        QVariantMap where;
        for (const QVariant& fact : session->property("facts").toList())
            if (fact.toMap().value("label") == "Where")
                where = fact.toMap();
        QCOMPARE(where.value("value").toString(),
                 QString::fromStdString((tree.pick() / "sub").string()));
        QTest::keyClick(ui.window(), Qt::Key_Escape);
        QTRY_VERIFY(!ui.shows("preview-done"));
        ui.item("review")->forceActiveFocus();
        QVERIFY(!ui.folders().dupSelection().isMarked(tree.path("a.txt").native()));

        // Delete asks first; the dialog names the verb and the count.
        QTest::keyClick(ui.window(), Qt::Key_Delete);
        QTRY_VERIFY(ui.find("review-confirm"));
        QCOMPARE(ui.find("review-confirm")->property("title").toString(),
                 "Move 2 items to the Trash?");
        QVERIFY(ui.waitForDialogButtons("review-confirm"));
        QCOMPARE(ui.text("review-confirm-delete"), "Move to Trash 2");
        QVERIFY(ui.click("review-confirm-delete"));
        // What emptying the Trash frees: the two copies' bytes.
        QTRY_COMPARE(ui.text("folders-message"),
                     QStringLiteral("2 files were moved to the Trash. Emptying the Trash frees "
                                    "%1; until then you can put them back.")
                         .arg(DisplayFormat::bytes(qint64(2 * FolderTree::copyContents().size()))));
        checkTrashed(trash, tree.path("b.txt"), FolderTree::copyContents());
        checkTrashed(trash, tree.path("sub/c.txt"), FolderTree::copyContents());
        QCOMPARE(contents(tree.path("a.txt")), FolderTree::copyContents());
        QTRY_COMPARE(ui.text("show-exact"), "Exact duplicates (0)");
        QVERIFY(ui.shows("review-empty"));

        // The look-alike pictures: the smaller copy is the one marked.
        QVERIFY(ui.click("show-similar"));
        QTRY_COMPARE(ui.text("group-title"), QString::fromUtf8("Group 1 \u00B7 2 items"));
        QCOMPARE(ui.text("review-count"), "1 of 2 selected");
        QVERIFY(ui.folders().simSelection().isMarked(tree.path("scene-small.png").native()));
        for (const char* name : {"scene.png", "scene-small.png"})
            QTRY_VERIFY2(showsPicture(tileOf(ui, tree.path(name))), name);
        ui.screenshot("folders-similar");
        QVERIFY(ui.click("delete-selected"));
        QTRY_VERIFY(ui.find("review-confirm"));
        QCOMPARE(ui.find("review-confirm")->property("title").toString(),
                 "Move 1 item to the Trash?");
        QVERIFY(ui.waitForDialogButtons("review-confirm"));
        QVERIFY(ui.click("review-confirm-delete"));
        QTRY_COMPARE(ui.text("folders-message"),
                     QStringLiteral("1 file was moved to the Trash. Emptying the Trash frees %1; "
                                    "until then you can put it back.")
                         .arg(DisplayFormat::bytes(qint64(smallPicture.size()))));
        checkTrashed(trash, tree.path("scene-small.png"), smallPicture);
        QVERIFY(fs::exists(tree.path("scene.png")));
        QTRY_COMPARE(ui.text("show-similar"), "Similar images (0)");
        QCOMPARE(ui.text("show-exact"), "Exact duplicates (0)");
        QVERIFY(ui.shows("review-empty"));
    }
};

QTEST_MAIN(FoldersEndToEndTest)
#include "FoldersEndToEndTest.moc"
