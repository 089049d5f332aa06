// The review screen's models: identifiers that keep every byte, marks that
// repaint rows in place, the edits of the selection with the refused-mark
// hint, the keyboard position and the adaptive grid.
#include "app/review/ReviewModel.hpp"
#include "app/Translations.hpp"

#include "app/AppModel.hpp"
#include "app/review/ItemIdText.hpp"
#include "app/review/ReviewGrid.hpp"
#include "app/review/ReviewGroupModel.hpp"
#include "app/review/ReviewItemModel.hpp"
#include "library/InMemoryLibrary.hpp"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace quillaby;

namespace {

MediaItem item(const std::string& id, std::int64_t bytes, MediaKind kind = MediaKind::photo) {
    MediaItem m;
    m.id = id;
    m.bytes = bytes;
    m.kind = kind;
    return m;
}

// Duplicates: [a, b, c] keeping a, and [d, e] keeping d.
CategoryResult twoGroups() {
    CategoryResult r = CategoryResult::empty(Category::duplicates);
    r.groups.push_back({"d-1", {item("a", 100), item("b", 200), item("c", 300)}, {"a"}});
    r.groups.push_back({"d-2", {item("d", 1000), item("e", 2'500'000)}, {"d"}});
    return r;
}

CategoryResult flat(int n) {
    CategoryResult r = CategoryResult::empty(Category::screenshots);
    for (int i = 0; i < n; ++i)
        r.items.push_back(item("s" + std::to_string(i), 10));
    return r;
}

QString t(const std::string& id) {
    return ItemIdText::toText(id);
}

QVariant role(const QAbstractItemModel& model, int row, int role) {
    return model.data(model.index(row, 0), role);
}

} // namespace

class ReviewModelTest : public QObject {
    Q_OBJECT

private slots:
    // Counted texts take their English plural forms from the catalogue.
    void initTestCase() {
        Translations::install(*QCoreApplication::instance(), QLocale(QLocale::English));
    }

    void identifierTextKeepsEveryByte_data() {
        QTest::addColumn<QByteArray>("id");
        QTest::newRow("ascii") << QByteArray("2024/IMG_0001.jpg");
        QTest::newRow("utf-8") << QByteArray("Vacances/\xC3\xA9t\xC3\xA9.jpg");
        QTest::newRow("latin-1 byte") << QByteArray("caf\xE9.jpg");
        QTest::newRow("lone continuation") << QByteArray("\x80\xBF.png");
        QTest::newRow("private-use code point") << QByteArray("\xF4\x8F\xBF\xA9.jpg");
        QTest::newRow("percent and escape marker") << QByteArray("100%25 \\u0000e9.jpg");
    }
    void identifierTextKeepsEveryByte() {
        QFETCH(QByteArray, id);
        const std::string raw = id.toStdString();
        const QString text = ItemIdText::toText(raw);
        QCOMPARE(ItemIdText::fromText(text), raw);
        // The text survives a trip through QML's strings (UTF-16).
        QCOMPARE(ItemIdText::fromText(QString(text.constData(), text.size())), raw);
    }

    // The review of a category of the app model names its items in their
    // text form, and only that form reaches the app model's selection.
    void appModelTakesIdentifiersInTheirTextForm() {
        QTemporaryDir dir;
        InMemoryLibrary library;
        auto store = newInMemorySettingsStore();
        AppModel model(std::make_unique<ScanCache>(dir.filePath("c.json").toStdString()), library,
                       *store);
        const std::string raw = "caf\xE9.jpg";
        MediaItem shot = item(raw, 10);
        shot.isScreenshot = true;
        model.finish(PhotoScanner::Output{{shot}, {}, {}, true});
        ReviewModel review;
        review.setAppModel(&model);
        review.setCategory("screenshots");
        model.setSelection(Category::screenshots, Selection{{raw}});
        QCOMPARE(review.idsToDelete(), QStringList{t(raw)});
        QCOMPARE(review.markedCount(), 1);
        review.toggle(QString::fromStdString(raw)); // not this item's name
        QVERIFY(model.selection(Category::screenshots).isMarked(raw));
        review.toggle(t(raw));
        QVERIFY(!model.selection(Category::screenshots).isMarked(raw));
    }

    void modelsPassTheTesterAndMarksRepaintRowsInPlace() {
        ReviewModel review;
        ReviewGroupModel& groups = *review.groups();
        ReviewItemModel first(&review, 0);
        QAbstractItemModelTester groupTester(
            &groups, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QAbstractItemModelTester itemTester(&first,
                                            QAbstractItemModelTester::FailureReportingMode::QtTest);
        review.setContent(twoGroups(), Selection::suggested(twoGroups(), false));
        QCOMPARE(groups.rowCount(), 2);
        QCOMPARE(first.rowCount(), 3);

        QSignalSpy reset(&first, &QAbstractItemModel::modelReset);
        QSignalSpy changed(&first, &QAbstractItemModel::dataChanged);
        QVERIFY(review.toggle(t("b"))); // unmarks b
        QCOMPARE(reset.count(), 0);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed[0][0].toModelIndex().row(), 1);
        QCOMPARE(changed[0][1].toModelIndex().row(), 1);
        QCOMPARE(role(first, 1, ReviewItemModel::MarkedRole).toBool(), false);
        QCOMPARE(role(first, 2, ReviewItemModel::MarkedRole).toBool(), true);
        QCOMPARE(role(first, 0, ReviewItemModel::BestRole).toBool(), true);
        QCOMPARE(role(first, 0, ReviewItemModel::ShowKeepRole).toBool(), true);

        // A new result starts the models over; a group that went has no rows.
        CategoryResult smaller = twoGroups();
        smaller.groups.erase(smaller.groups.begin());
        review.setContent(smaller, Selection{});
        QCOMPARE(groups.rowCount(), 1);
        ReviewItemModel second(&review, 1);
        QCOMPARE(second.rowCount(), 0);
        QVERIFY(!role(first, 5, ReviewItemModel::ItemIdRole).isValid());
    }

    void groupTitlesSayCopiesOnlyForDuplicates() {
        QCOMPARE(ReviewGroupModel::title(1, 3, true), QString::fromUtf8("Group 1 \u00B7 3 copies"));
        ReviewModel review;
        CategoryResult similar = twoGroups();
        similar.category = Category::similar;
        review.setContent(similar, {});
        QCOMPARE(role(*review.groups(), 1, ReviewGroupModel::TitleRole).toString(),
                 QString::fromUtf8("Group 2 \u00B7 2 items"));
        review.setContent(twoGroups(), {});
        QCOMPARE(role(*review.groups(), 0, ReviewGroupModel::TitleRole).toString(),
                 QString::fromUtf8("Group 1 \u00B7 3 copies"));
    }

    void refusedMarkSetsTheHintUntilTheNextSuccess() {
        ReviewModel review;
        QSignalSpy edited(&review, &ReviewModel::selectionEdited);
        review.setContent(twoGroups(), Selection::suggested(twoGroups(), false)); // b, c, e
        QVERIFY(!review.toggle(t("a"))); // the last one left
        QCOMPARE(review.hint(), ReviewModel::refusedHint());
        QCOMPARE(review.selection().marked, (std::set<std::string>{"b", "c", "e"}));
        QCOMPARE(edited.count(), 0);
        QVERIFY(review.toggle(t("c"))); // unmarking always works
        QCOMPARE(review.hint(), QString());
        QVERIFY(review.toggle(t("a")));
        QCOMPARE(review.selection().marked, (std::set<std::string>{"a", "b", "e"}));
        QCOMPARE(edited.count(), 2);
    }

    void editsOfTheSelection_data() {
        QTest::addColumn<QString>("edit");
        QTest::addColumn<std::set<std::string>>("marked");
        // Start: b and d marked and a stale mark z of another result.
        QTest::newRow("keep only c") << "keepOnly c" << std::set<std::string>{"a", "b", "d", "z"};
        QTest::newRow("keep best of group 2")
            << "keepBest 1" << std::set<std::string>{"b", "e", "z"};
        QTest::newRow("keep best everywhere")
            << "selectAll" << std::set<std::string>{"b", "c", "e"};
        QTest::newRow("clear drops other results' marks") << "clear" << std::set<std::string>{};
    }
    void editsOfTheSelection() {
        QFETCH(QString, edit);
        QFETCH(std::set<std::string>, marked);
        ReviewModel review;
        review.setContent(twoGroups(), Selection{{"b", "d", "z"}});
        QVERIFY(!review.toggle(t("e"))); // the hint is up
        QVERIFY(!review.hint().isEmpty());
        const QStringList words = edit.split(' ');
        if (words[0] == "keepOnly")
            review.keepOnly(words[1]);
        else if (words[0] == "keepBest")
            review.keepBest(words[1].toInt());
        else if (words[0] == "selectAll")
            review.selectAll();
        else
            review.clear();
        QCOMPARE(review.selection().marked, marked);
        QCOMPARE(review.hint(), QString());
    }

    void countsIgnoreMarksOutsideTheResult() {
        ReviewModel review;
        review.setContent(twoGroups(), Selection{{"e", "gone", "other"}});
        QCOMPARE(review.markedCount(), 1);
        QCOMPARE(review.markedBytes(), 2'500'000.0);
        QCOMPARE(review.itemCount(), 5);
        QCOMPARE(review.idsToDelete(), QStringList{t("e")});
    }

    void flatResultSelectAllRepaintsInOneRun() {
        ReviewModel review;
        QAbstractItemModelTester tester(review.items(),
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        review.setContent(flat(50), {});
        QCOMPARE(review.items()->rowCount(), 50);
        QCOMPARE(review.groups()->rowCount(), 0);
        QSignalSpy changed(review.items(), &QAbstractItemModel::dataChanged);
        review.selectAll();
        QCOMPARE(changed.count(), 1);
        QCOMPARE(review.markedCount(), 50);
        QCOMPARE(role(*review.items(), 0, ReviewItemModel::ShowKeepRole).toBool(), false);
        QCOMPARE(role(*review.items(), 0, ReviewItemModel::BestRole).toBool(), false);
    }

    void itemRolesDescribeTheTile() {
        ReviewModel review;
        CategoryResult r = CategoryResult::empty(Category::largeVideos);
        MediaItem v = item("clip.mp4", 2'500'000, MediaKind::video);
        v.duration = 75;
        v.favorite = true;
        MediaItem f = item("/home/me/dir/caf\xE9.png", 1000, MediaKind::file);
        f.fileURL = f.id;
        MediaItem slash = item("/home/me/dir/", 5, MediaKind::file);
        slash.fileURL = slash.id;
        r.items = {v, f, slash};
        review.setContent(r, {});
        const ReviewItemModel& m = *review.items();
        QCOMPARE(role(m, 0, ReviewItemModel::KindRole).toString(), "video");
        QCOMPARE(role(m, 0, ReviewItemModel::DurationTextRole).toString(), "1:15");
        QCOMPARE(role(m, 0, ReviewItemModel::SizeTextRole).toString(), "2.5 MB");
        QCOMPARE(role(m, 0, ReviewItemModel::FavoriteRole).toBool(), true);
        QCOMPARE(role(m, 0, ReviewItemModel::FileNameRole).toString(), QString());
        QVERIFY(role(m, 0, ReviewItemModel::ThumbSourceRole)
                    .toString()
                    .startsWith("image://thumb/asset/"));
        QVERIFY(!role(m, 1, ReviewItemModel::FileNameRole).toString().isEmpty());
        QVERIFY(role(m, 1, ReviewItemModel::ThumbSourceRole)
                    .toString()
                    .startsWith("image://thumb/file/"));
        QCOMPARE(ItemIdText::fromText(role(m, 1, ReviewItemModel::ItemIdRole).toString()), f.id);
        QCOMPARE(role(m, 2, ReviewItemModel::FileNameRole).toString(), QString());
        QVERIFY(review.hasFiles());
    }

    void arrowKeysMoveThroughGroupsAndRows_data() {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("dx");
        QTest::addColumn<int>("dy");
        QTest::addColumn<int>("to");
        // Groups of 5 and 2 items in a grid of 2 columns: positions 0-4, 5-6.
        QTest::newRow("right") << 0 << 1 << 0 << 1;
        QTest::newRow("right into the next group") << 4 << 1 << 0 << 5;
        QTest::newRow("left at the start stays") << 0 << -1 << 0 << 0;
        QTest::newRow("down a row") << 1 << 0 << 1 << 3;
        QTest::newRow("down to the short last row") << 3 << 0 << 1 << 4;
        QTest::newRow("down into the next group's column") << 4 << 0 << 1 << 5;
        QTest::newRow("up into the previous group's last row") << 6 << 0 << -1 << 4;
        QTest::newRow("up at the top stays") << 1 << 0 << -1 << 1;
        QTest::newRow("down at the bottom stays") << 6 << 0 << 1 << 6;
    }
    void arrowKeysMoveThroughGroupsAndRows() {
        QFETCH(int, from);
        QFETCH(int, dx);
        QFETCH(int, dy);
        QFETCH(int, to);
        CategoryResult r = CategoryResult::empty(Category::similar);
        r.groups.push_back(
            {"s-1", {item("a", 1), item("b", 1), item("c", 1), item("d", 1), item("e", 1)}, {"a"}});
        r.groups.push_back({"s-2", {item("f", 1), item("g", 1)}, {"f"}});
        ReviewModel review;
        review.setContent(r, {});
        ReviewItemModel second(&review, 1);
        review.setCurrent(from);
        QSignalSpy changed(&second, &QAbstractItemModel::dataChanged);
        review.moveCurrent(dx, dy, 2);
        QCOMPARE(review.current(), to);
        if (to >= 5)
            QVERIFY(second.data(second.index(to - 5), ReviewItemModel::CurrentRole).toBool());
        // Only the rows that gained or lost the position repaint.
        QCOMPARE(changed.count(), int(from >= 5 && from != to) + int(to >= 5 && from != to));
    }

    void firstKeyLandsOnTheFirstItemAndSpaceToggles() {
        ReviewModel review;
        review.setContent(flat(3), {});
        QCOMPARE(review.current(), -1);
        QVERIFY(!review.toggleCurrent());
        review.moveCurrent(0, 1, 4);
        QCOMPARE(review.current(), 0);
        QVERIFY(review.toggleCurrent());
        QCOMPARE(review.selection().marked, std::set<std::string>{"s0"});
    }

    void gridColumnsAdapt_data() {
        QTest::addColumn<double>("width");
        QTest::addColumn<int>("columns");
        QTest::addColumn<double>("tile");
        QTest::newRow("narrower than a tile") << 80.0 << 1 << 80.0;
        QTest::newRow("one tile, capped") << 210.0 << 1 << 180.0;
        QTest::newRow("exactly two") << 216.0 << 2 << 104.0;
        QTest::newRow("wide") << 800.0 << 7 << 107.0;
    }
    void gridColumnsAdapt() {
        QFETCH(double, width);
        QFETCH(int, columns);
        QFETCH(double, tile);
        QCOMPARE(ReviewGrid::columns(width), columns);
        QCOMPARE(ReviewGrid::tileWidth(width), tile);
    }
};

QTEST_GUILESS_MAIN(ReviewModelTest)
#include "ReviewModelTest.moc"
