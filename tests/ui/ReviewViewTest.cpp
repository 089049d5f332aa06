// The review screen in the window over an in-memory library: the header's
// figures, the tiles' marks, the refused mark and its hint, the selection
// buttons, the keyboard, the context menu, the confirmation step, the empty
// state and deletions that go wholly, partly or not at all.
#include "app/preview/PreviewSession.hpp"
#include "app/review/ItemIdText.hpp"
#include "support/TestAssets.hpp"
#include "support/UiHarness.hpp"

#include <functional>
#include <QSignalSpy>
#include <QTest>

using namespace quillaby;
using namespace quillaby::test;

namespace {

constexpr int kWait = 20000;

std::vector<InMemoryLibrary::Asset> library() {
    std::vector<InMemoryLibrary::Asset> assets;
    int minute = 0;
    for (const char* id : {"dup-a1", "dup-a2", "dup-a3"})
        assets.push_back(photo(id, 1, 1'000'000, minute += 100));
    for (const char* id : {"dup-b1", "dup-b2"})
        assets.push_back(photo(id, 2, 3'000'000, minute += 100));
    assets.push_back(photo("shot-1", 3, 2'500'000, minute += 100, kSubtypeScreenshot));
    assets.push_back(photo("shot-2", 4, 1'000'000, minute += 100, kSubtypeScreenshot));
    assets.push_back(video("holiday", 180'000'000, minute += 100));
    for (int i = 0; i < 4; ++i)
        assets.push_back(photo("photo-" + std::to_string(i), 10 + i, 1'500'000, minute += 100));
    return assets;
}

void collect(QQuickItem* item, const QString& name, QList<QQuickItem*>& out) {
    if (!item || !item->isVisible() || item->opacity() <= 0)
        return;
    if (item->objectName() == name)
        out << item;
    const auto children = item->childItems();
    for (QQuickItem* child : children)
        collect(child, name, out);
}

// Every visible item with this name, in scene order.
QList<QQuickItem*> all(const UiHarness& ui, const QString& name) {
    QList<QQuickItem*> out;
    collect(ui.window()->contentItem(), name, out);
    std::sort(out.begin(), out.end(), [](QQuickItem* a, QQuickItem* b) {
        const QPointF pa = a->mapToScene({}), pb = b->mapToScene({});
        return pa.y() != pb.y() ? pa.y() < pb.y() : pa.x() < pb.x();
    });
    return out;
}

QStringList texts(const UiHarness& ui, const QString& name) {
    QStringList out;
    for (QQuickItem* i : all(ui, name))
        out << i->property("text").toString();
    return out;
}

// Tiles (marked or not) in scene order.
QList<QQuickItem*> tiles(const UiHarness& ui) {
    QList<QQuickItem*> out = all(ui, "tile") + all(ui, "tile-marked");
    std::sort(out.begin(), out.end(), [](QQuickItem* a, QQuickItem* b) {
        const QPointF pa = a->mapToScene({}), pb = b->mapToScene({});
        return pa.y() != pb.y() ? pa.y() < pb.y() : pa.x() < pb.x();
    });
    return out;
}

QQuickItem* tile(const UiHarness& ui, const std::string& id) {
    for (QQuickItem* t : tiles(ui))
        if (ItemIdText::fromText(t->property("itemId").toString()) == id)
            return t;
    return nullptr;
}

void click(const UiHarness& ui, QQuickItem* item, Qt::MouseButton button = Qt::LeftButton) {
    QVERIFY(item);
    const QPointF centre = item->mapToScene({item->width() / 2, item->width() / 2});
    QTest::mouseClick(ui.window(), button, {}, centre.toPoint());
}

bool openCategory(UiHarness& ui, const QString& raw) {
    if (!ui.model().hasResults()) {
        QSignalSpy finished(&ui.model(), &AppModel::scanFinished);
        ui.model().startScan();
        if (!finished.wait(kWait))
            return false;
    }
    return ui.click("sidebar-" + raw) && QTest::qWaitFor([&] { return ui.shows("review"); });
}

} // namespace

class ReviewViewTest : public QObject {
    Q_OBJECT

private slots:
    void groupedCategoryShowsGroupsMarksAndFigures() {
        UiHarness ui(library());
        QVERIFY(ui.start());
        QVERIFY(openCategory(ui, "duplicates"));
        QCOMPARE(ui.title(), "Exact duplicates \u2014 Quillaby");
        QTRY_COMPARE(texts(ui, "group-title"),
                     (QStringList{QString::fromUtf8("Group 1 \u00B7 2 copies"),
                                  QString::fromUtf8("Group 2 \u00B7 3 copies")}));
        // The suggestion marks all but the kept copy of each group.
        QCOMPARE(ui.text("review-count"), "3 of 5 selected");
        QCOMPARE(ui.text("review-free"), "5.0 MB");
        QCOMPARE(ui.text("delete-selected"), QString::fromUtf8("Delete 3 \u00B7 5.0 MB"));
        QCOMPARE(ui.text("select-all"), "Keep best");
        QCOMPARE(all(ui, "tile-marked").size(), 3);
        QCOMPARE(all(ui, "tile-best").size(), 2);
        QCOMPARE(ui.text("review-note"),
                 "Deleted items go to the Trash, where you can get them back.");
        QVERIFY(!ui.shows("review-hint"));
        QVERIFY(ui.item("delete-selected")->isEnabled());
        ui.screenshot("review-grouped");
    }

    // Copies of one photo in two folders: each tile names its file, its
    // tooltip the folder below the library's, and the kept copy why.
    void tilesTellWhichFileIsWhich() {
        // A folder library's identifiers are the files' paths below its folder.
        const std::string old = "2023/03/IMG_0001.jpg", copy = "Backup/IMG_0001 (copy).jpg",
                          top = "IMG_0001.jpg";
        UiHarness ui({photo(old, 1, 1'000'000, 100), photo(copy, 1, 1'000'000, 200),
                      photo(top, 1, 1'000'000, 300)});
        QVERIFY(ui.start());
        ui.model().setLibraryFolder(
            {.root = [] { return std::filesystem::path("/home/ann/Pictures"); },
             .answer = [] { return std::optional<bool>(true); },
             .stopUsing = {}});
        QVERIFY(openCategory(ui, "duplicates"));
        QTRY_COMPARE(tiles(ui).size(), 3);
        QCOMPARE(tile(ui, old)->property("fileName").toString(), "IMG_0001.jpg");
        QCOMPARE(tile(ui, old)->property("folder").toString(), "2023/03");
        QCOMPARE(tile(ui, copy)->property("folder").toString(), "Backup");
        QCOMPARE(tile(ui, top)->property("folder").toString(), "the library's folder");
        QStringList captions = texts(ui, "tile-caption");
        captions.sort();
        QCOMPARE(captions, (QStringList{"IMG_0001 (copy).jpg", "IMG_0001.jpg", "IMG_0001.jpg"}));
        const QString tip = tile(ui, old)->property("toolTip").toString();
        QVERIFY2(tip.contains("In 2023/03") && tip.contains("Best: the oldest copy"),
                 qPrintable(tip));
        QVERIFY(!tile(ui, copy)->property("toolTip").toString().contains("Best"));

        // The preview names the file and its folder and says why it is kept.
        QVERIFY(QMetaObject::invokeMethod(ui.find("review"), "previewRequested",
                                          Q_ARG(QString, ItemIdText::toText(old))));
        QTRY_VERIFY(ui.shows("preview-title"));
        QCOMPARE(ui.text("preview-title"), "IMG_0001.jpg");
        auto* session = ui.find("preview-sheet")->property("session").value<PreviewSession*>();
        QVERIFY(session);
        QStringList facts;
        for (const QVariant& row : session->facts())
            facts << row.toMap().value("label").toString() + ": " +
                         row.toMap().value("value").toString();
        QVERIFY2(facts.contains("Where: 2023/03") && facts.contains("Best: the oldest copy"),
                 qPrintable(facts.join(" | ")));
        QCOMPARE(ui.find("review")->property("review").value<ReviewModel*>()->fileLocation(
                     ItemIdText::toText(old)),
                 "/home/ann/Pictures/2023/03/IMG_0001.jpg");
        ui.screenshot("review-names");
    }

    void refusedMarkShowsTheHintUntilAMarkSucceeds() {
        UiHarness ui(library());
        QVERIFY(ui.start());
        QVERIFY(openCategory(ui, "duplicates"));
        QTRY_COMPARE(tiles(ui).size(), 5);
        // Group 2's kept copy is the last unmarked one.
        const auto groupB = ui.model().selection(Category::duplicates).marked;
        const std::string kept = groupB.contains("dup-b1") ? "dup-b2" : "dup-b1";
        const std::string marked = kept == "dup-b1" ? "dup-b2" : "dup-b1";
        click(ui, tile(ui, kept));
        QTRY_VERIFY(ui.shows("review-hint"));
        // Also over the tiles, where the click was, however far the list scrolled.
        QVERIFY(ui.shows("review-hint-toast"));
        QCOMPARE(ui.text("review-hint"),
                 QString::fromUtf8("Keep at least one item of each group. Use \u201CKeep only this "
                                   "one\u201D to keep a different one."));
        QCOMPARE(ui.model().selection(Category::duplicates).marked, groupB);
        QCOMPARE(tile(ui, kept)->objectName(), "tile");

        click(ui, tile(ui, marked));
        QTRY_VERIFY(!ui.shows("review-hint"));
        QVERIFY(!ui.shows("review-hint-toast"));
        QCOMPARE(tile(ui, marked)->objectName(), "tile");
        QCOMPARE(ui.text("review-count"), "2 of 5 selected");
    }

    void selectionButtons_data() {
        QTest::addColumn<QString>("category");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("allLabel");
        QTest::addColumn<QString>("count");
        QTest::newRow("grouped keep best") << "duplicates"
                                           << "select-all"
                                           << "Keep best"
                                           << "3 of 5 selected";
        QTest::newRow("flat select all") << "screenshots"
                                         << "select-all"
                                         << "Select all"
                                         << "2 of 2 selected";
        QTest::newRow("clear") << "duplicates"
                               << "select-none"
                               << "Keep best"
                               << "0 of 5 selected";
    }
    void selectionButtons() {
        QFETCH(QString, category);
        QFETCH(QString, button);
        QFETCH(QString, allLabel);
        QFETCH(QString, count);
        UiHarness ui(library());
        QVERIFY(ui.start());
        QVERIFY(openCategory(ui, category));
        // Marks of another result must not count and "Clear" drops them too.
        const Category c = *categoryFromRaw(category.toStdString());
        ui.model().setSelection(c, Selection{{"photo-0", "gone"}});
        QTRY_COMPARE(ui.text("review-count").left(2), "0 ");
        QCOMPARE(ui.text("select-all"), allLabel);
        QVERIFY(ui.click(button));
        QTRY_COMPARE(ui.text("review-count"), count);
        QVERIFY(!ui.model().selection(c).isMarked("gone"));
    }

    void oneMarkInAFlatCategoryDeletesAtOnceThroughTheLibrary() {
        UiHarness ui(library());
        QVERIFY(ui.start());
        QVERIFY(openCategory(ui, "screenshots"));
        QCOMPARE(ui.text("review-count"), "0 of 2 selected");
        QCOMPARE(ui.text("delete-selected"), "Select items to delete");
        QVERIFY(!ui.item("delete-selected")->isEnabled());
        QVERIFY(ui.shows("look-closer"));
        QCOMPARE(all(ui, "tile-best").size(), 0);

        click(ui, tile(ui, "shot-1"));
        QTRY_COMPARE(ui.text("review-count"), "1 of 2 selected");
        QCOMPARE(ui.text("review-free"), "2.5 MB");
        QCOMPARE(ui.text("delete-selected"), QString::fromUtf8("Delete 1 \u00B7 2.5 MB"));
        ui.screenshot("review-flat");

        QVERIFY(ui.click("delete-selected"));
        // No dialog of the screen's own: the deletion goes to the library at once.
        QVERIFY(!ui.shows("review-confirm"));
        QTRY_VERIFY(!ui.library().contains("shot-1"));
        QCOMPARE(ui.library().counters().deletionRequests,
                 (std::vector<std::vector<std::string>>{{"shot-1"}}));
        QTRY_COMPARE(ui.text("review-count"), "0 of 1 selected");
        QCOMPARE(tiles(ui).size(), 1);
    }

    void confirmFirstAsksWithTheVerbAndNote() {
        UiHarness ui(library());
        QVERIFY(ui.start());
        QVERIFY(openCategory(ui, "screenshots"));
        QQuickItem* review = ui.item("review");
        review->setProperty("confirmFirst", true);
        review->setProperty("deleteVerb", "Move to Trash");
        review->setProperty("trashes", true);
        review->setProperty("note", "Files go to the Trash.");
        QSignalSpy asked(review, SIGNAL(deleteRequested(QVariant)));
        QCOMPARE(ui.text("delete-selected"), "Select items to move to the Trash");
        click(ui, tile(ui, "shot-2"));
        QTRY_COMPARE(ui.text("delete-selected"),
                     QString::fromUtf8("Move to Trash 1 \u00B7 1.0 MB"));
        QVERIFY(ui.click("delete-selected"));
        QVERIFY(ui.waitForDialogButtons("review-confirm"));
        QCOMPARE(ui.find("review-confirm")->property("title").toString(), "Move to Trash 1 item?");
        QCOMPARE(ui.text("review-confirm-delete"), "Move to Trash 1");
        QCOMPARE(ui.text("review-confirm-note"), "Files go to the Trash.");
        QVERIFY(ui.click("review-confirm-cancel"));
        QTRY_VERIFY(!ui.find("review-confirm"));
        QCOMPARE(asked.count(), 0);

        QVERIFY(ui.click("delete-selected"));
        QVERIFY(ui.waitForDialogButtons("review-confirm"));
        QVERIFY(ui.click("review-confirm-delete"));
        QTRY_COMPARE(asked.count(), 1);
        QCOMPARE(asked[0][0].value<QVariant>().toStringList(), QStringList{"shot-2"});
    }

    void keyboardMovesMarksPreviewsAndDeletes() {
        UiHarness ui(library());
        QVERIFY(ui.start());
        QVERIFY(openCategory(ui, "screenshots"));
        QQuickItem* review = ui.item("review");
        QTRY_VERIFY(review->hasActiveFocus());
        QSignalSpy preview(review, SIGNAL(previewRequested(QString)));
        QSignalSpy asked(review, SIGNAL(deleteRequested(QVariant)));
        review->setProperty("confirmFirst", true); // Delete asks like the button

        QTest::keyClick(ui.window(), Qt::Key_Right); // the first key lands on the first tile
        QTRY_VERIFY(ui.shows("tile-focus"));
        QTest::keyClick(ui.window(), Qt::Key_Right);
        QTest::keyClick(ui.window(), Qt::Key_Space);
        QTRY_COMPARE(ui.text("review-count"), "1 of 2 selected");
        // The second tile in the grid's order.
        const QString second = tiles(ui)[1]->property("itemId").toString();
        QVERIFY(ui.model().selection(Category::screenshots).isMarked(second.toStdString()));
        QTest::keyClick(ui.window(), Qt::Key_Return);
        QCOMPARE(preview.count(), 1);
        QCOMPARE(preview[0][0].toString(), second);
        // The preview sheet opened on it; Escape closes it and the keys are the grid's again.
        QTRY_VERIFY(ui.shows("preview-done"));
        QTest::keyClick(ui.window(), Qt::Key_Escape);
        QTRY_VERIFY(!ui.shows("preview-done"));
        QTest::keyClick(ui.window(), Qt::Key_A, Qt::ControlModifier);
        QTRY_COMPARE(ui.text("review-count"), "2 of 2 selected");
        QTest::keyClick(ui.window(), Qt::Key_Delete);
        QVERIFY(ui.waitForDialogButtons("review-confirm"));
        QCOMPARE(ui.find("review-confirm")->property("title").toString(), "Delete 2 items?");
        QVERIFY(ui.click("review-confirm-cancel"));
        QTRY_VERIFY(!ui.find("review-confirm"));
        QCOMPARE(asked.count(), 0);
    }

    void escapeClearsTheHintAndTheMenuKeepsOnlyOne() {
        UiHarness ui(library());
        QVERIFY(ui.start());
        QVERIFY(openCategory(ui, "duplicates"));
        QTRY_COMPARE(tiles(ui).size(), 5);
        const auto before = ui.model().selection(Category::duplicates).marked;
        const std::string kept = before.contains("dup-a1")
                                     ? (before.contains("dup-a2") ? "dup-a3" : "dup-a2")
                                     : "dup-a1";
        click(ui, tile(ui, kept));
        QTRY_VERIFY(ui.shows("review-hint"));
        QTest::keyClick(ui.window(), Qt::Key_Escape);
        QTRY_VERIFY(!ui.shows("review-hint"));

        const std::string other = kept == "dup-a1" ? "dup-a2" : "dup-a1";
        click(ui, tile(ui, other), Qt::RightButton);
        QTRY_VERIFY(ui.shows("menu-keep-only"));
        QVERIFY(ui.shows("menu-look-closer"));
        QVERIFY(ui.click("menu-keep-only"));
        QTRY_VERIFY(!ui.model().selection(Category::duplicates).isMarked(other));
        QVERIFY(ui.model().selection(Category::duplicates).isMarked(kept));
    }

    void flatMenuOffersOnlyLookCloser() {
        UiHarness ui(library());
        QVERIFY(ui.start());
        QVERIFY(openCategory(ui, "screenshots"));
        QSignalSpy preview(ui.item("review"), SIGNAL(previewRequested(QString)));
        click(ui, tile(ui, "shot-1"), Qt::RightButton);
        QTRY_VERIFY(ui.shows("menu-look-closer"));
        QVERIFY(!ui.shows("menu-keep-only"));
        QVERIFY(ui.click("menu-look-closer"));
        QTRY_COMPARE(preview.count(), 1);
        QTRY_VERIFY(ui.shows("preview-done"));
        QVERIFY(ui.click("preview-done"));
        QTRY_VERIFY(!ui.shows("preview-done"));
        // The tile's round button previews and leaves the mark alone.
        QVERIFY(ui.click("look-closer"));
        QTRY_COMPARE(preview.count(), 2);
        QCOMPARE(ui.text("review-count"), "0 of 2 selected");
    }

    void emptyCategoryShowsTheSealAndNoBar() {
        UiHarness ui(library());
        QVERIFY(ui.start());
        QVERIFY(openCategory(ui, "bursts"));
        QTRY_VERIFY(ui.shows("review-empty"));
        QVERIFY(ui.screenText().contains("Nothing to clear here."));
        QCOMPARE(ui.text("review-count"), "0 of 0 selected");
        QVERIFY(!ui.shows("select-all"));
        QVERIFY(!ui.shows("delete-selected"));
    }

    void deletionsFollowWhatReallyWent_data() {
        QTest::addColumn<bool>("failPartWay");
        QTest::newRow("removed behind the app's back") << false;
        QTest::newRow("failing part-way") << true;
    }
    void deletionsFollowWhatReallyWent() {
        QFETCH(bool, failPartWay);
        UiHarness ui(library());
        QVERIFY(ui.start());
        QVERIFY(openCategory(ui, "screenshots"));
        if (failPartWay) {
            QVERIFY(ui.click("select-all"));
            InMemoryLibrary::DeletionBehaviour partial;
            partial.spared = {"shot-2"};
            partial.result = Status::ioError("The disk is read-only");
            ui.library().setDeletionBehaviour(partial);
        } else {
            click(ui, tile(ui, "shot-1"));
            QVERIFY(ui.library().remove("shot-1")); // gone before the deletion
        }
        QTRY_VERIFY(ui.item("delete-selected")->isEnabled());
        QVERIFY(ui.click("delete-selected"));
        QTRY_VERIFY_WITH_TIMEOUT(!ui.model().deleting() && tiles(ui).size() == 1, kWait);
        QCOMPARE(ItemIdText::fromText(tiles(ui)[0]->property("itemId").toString()), "shot-2");
        QCOMPARE(ui.text("review-count"), failPartWay ? "1 of 1 selected" : "0 of 1 selected");
        QCOMPARE(ui.text("review-message").contains("The disk is read-only"), failPartWay);
    }
};

QTEST_MAIN(ReviewViewTest)
#include "ReviewViewTest.moc"
