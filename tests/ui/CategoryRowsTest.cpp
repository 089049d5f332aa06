// What the sidebar and the overview show per category: summaries, amounts,
// badges and the display formats behind them.
#include "app/CategoryListModel.hpp"
#include "app/DisplayFormat.hpp"
#include "app/Translations.hpp"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

using namespace quillaby;

Q_DECLARE_METATYPE(quillaby::CategoryResult)

namespace {

MediaItem item(const std::string& id, std::int64_t bytes, MediaKind kind = MediaKind::photo) {
    MediaItem m;
    m.id = id;
    m.bytes = bytes;
    m.kind = kind;
    return m;
}

ItemGroup group(const std::string& id, std::vector<MediaItem> items, std::set<std::string> keep) {
    return ItemGroup{id, std::move(items), std::move(keep)};
}

CategoryResult grouped(Category c, std::vector<ItemGroup> groups) {
    CategoryResult r = CategoryResult::empty(c);
    r.groups = std::move(groups);
    return r;
}

CategoryResult flat(Category c, std::vector<MediaItem> items) {
    CategoryResult r = CategoryResult::empty(c);
    r.items = std::move(items);
    return r;
}

} // namespace

class CategoryRowsTest : public QObject {
    Q_OBJECT

private slots:
    // Counted texts take their English plural forms from the catalogue.
    void initTestCase() {
        Translations::install(*QCoreApplication::instance(), QLocale(QLocale::English));
    }

    void summaryAndReclaimableBytes_data() {
        QTest::addColumn<CategoryResult>("result");
        QTest::addColumn<QString>("summary");
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<int>("size");
        QTest::newRow("empty grouped")
            << CategoryResult::empty(Category::similar) << "Nothing found" << qint64(0) << 0;
        QTest::newRow("empty flat")
            << CategoryResult::empty(Category::blurry) << "Nothing found" << qint64(0) << 0;
        QTest::newRow("two groups of three, one kept each")
            << grouped(Category::duplicates,
                       {group("d-1", {item("a", 10), item("b", 20), item("c", 30)}, {"a"}),
                        group("d-2", {item("d", 1), item("e", 2), item("f", 4)}, {"f"})})
            << "2 groups, 4 to clear" << qint64(20 + 30 + 1 + 2) << 2;
        QTest::newRow("one group, two kept")
            << grouped(Category::bursts,
                       {group("b-1", {item("a", 5), item("b", 6), item("c", 7), item("d", 8)},
                              {"a", "b"})})
            << "1 group, 2 to clear" << qint64(15) << 1;
        QTest::newRow("one photo")
            << flat(Category::screenshots, {item("s", 900)}) << "1 photo" << qint64(900) << 1;
        QTest::newRow("twelve photos")
            << flat(Category::livePhotos, std::vector<MediaItem>(12, item("l", 3))) << "12 photos"
            << qint64(36) << 12;
        QTest::newRow("one video")
            << flat(Category::largeVideos, {item("v", 80'000'000, MediaKind::video)}) << "1 video"
            << qint64(80'000'000) << 1;
        QTest::newRow("recordings")
            << flat(Category::screenRecordings,
                    {item("r1", 1, MediaKind::video), item("r2", 2, MediaKind::video)})
            << "2 videos" << qint64(3) << 2;
    }
    void summaryAndReclaimableBytes() {
        QFETCH(CategoryResult, result);
        QFETCH(QString, summary);
        QFETCH(qint64, bytes);
        QFETCH(int, size);
        QCOMPARE(CategoryListModel::summary(result), summary);
        QCOMPARE(CategoryListModel::reclaimableBytes(result), bytes);
        QCOMPARE(CategoryListModel::size(result), size);
    }

    void rowsFollowTheResults() {
        CategoryListModel model;
        QAbstractItemModelTester tester(&model,
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy changed(&model, &CategoryListModel::resultsChanged);
        QCOMPARE(model.rowCount(), 8);
        const auto at = [&](int row, CategoryListModel::Role role) {
            return model.index(row).data(role);
        };
        QCOMPARE(at(0, CategoryListModel::RawRole).toString(), "duplicates");
        QCOMPARE(at(7, CategoryListModel::TitleRole).toString(), "Live Photos");
        QCOMPARE(at(3, CategoryListModel::ColorNameRole).toString(), "orange");
        QCOMPARE(at(0, CategoryListModel::CountRole).toInt(), 0);
        QVERIFY(!model.resultsPresent());

        ScanResults results;
        results.checked = 9;
        results.categories[Category::duplicates] =
            grouped(Category::duplicates, {group("d-1", {item("a", 10), item("b", 10)}, {"a"}),
                                           group("d-2", {item("c", 7), item("d", 7)}, {"d"})});
        results.categories[Category::largeVideos] =
            flat(Category::largeVideos, {item("v", 2'000'000'000, MediaKind::video)});
        model.setResults(results);
        QCOMPARE(changed.size(), 1);
        QVERIFY(model.resultsPresent());
        QCOMPARE(model.checked(), 9);
        QCOMPARE(model.suggestedBytes(), 17.0);                   // large videos never count
        QCOMPARE(at(0, CategoryListModel::CountRole).toInt(), 2); // groups, not items
        QCOMPARE(at(0, CategoryListModel::AmountRole).toString(), DisplayFormat::bytes(17));
        QCOMPARE(at(4, CategoryListModel::CountRole).toInt(), 1);
        QCOMPARE(at(4, CategoryListModel::AmountRole).toString(),
                 DisplayFormat::bytes(2'000'000'000));
        // A category the results lack is an empty result.
        QCOMPARE(at(1, CategoryListModel::CountRole).toInt(), 0);
        QCOMPARE(at(1, CategoryListModel::SummaryRole).toString(), "Nothing found");
        QCOMPARE(at(1, CategoryListModel::AmountRole).toString(), "None");
        QCOMPARE(model.indexOf("largeVideos"), 4);
        QCOMPARE(model.indexOf("nothing"), -1);

        model.setResults(std::nullopt);
        QVERIFY(!model.resultsPresent());
        QCOMPARE(at(0, CategoryListModel::CountRole).toInt(), 0);
        QCOMPARE(model.suggestedBytes(), 0.0);
    }

    void displayFormats_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("zero");
        QTest::addColumn<QString>("megabytes");
        QTest::addColumn<QString>("gigabytes");
        QTest::addColumn<QString>("count");
        QTest::addColumn<QString>("joiner"); // between the date and the time
        QTest::newRow("en_US") << "en_US"
                               << "0 bytes"
                               << "2.5 MB"
                               << "1.2 GB"
                               << "12,408"
                               << " at ";
        QTest::newRow("en_GB") << "en_GB"
                               << "0 bytes"
                               << "2.5 MB"
                               << "1.2 GB"
                               << "12,408"
                               << " at ";
        QTest::newRow("de_DE") << "de_DE"
                               << "0 Bytes"
                               << "2,5 MB"
                               << "1,2 GB"
                               << "12.408"
                               << ", ";
    }
    void displayFormats() {
        QFETCH(QString, locale);
        QFETCH(QString, zero);
        QFETCH(QString, megabytes);
        QFETCH(QString, gigabytes);
        QFETCH(QString, count);
        QFETCH(QString, joiner);
        const QLocale l(locale);
        QCOMPARE(DisplayFormat::bytes(0, l), zero);
        QCOMPARE(DisplayFormat::bytes(-40, l), zero); // never negative
        QCOMPARE(DisplayFormat::bytes(2'500'000, l), megabytes);
        QCOMPARE(DisplayFormat::bytes(1'234'000'000, l), gigabytes);
        QCOMPARE(DisplayFormat::count(12408, l), count);

        const QDateTime when(QDate(2026, 12, 14), QTime(18, 5, 42));
        const QString text = DisplayFormat::dateTime(when, l);
        QVERIFY2(text.contains("2026" + joiner), qPrintable(text));
        QVERIFY2(joiner == " at " || !text.contains(" at "), qPrintable(text));
        QVERIFY2(text.contains(l.monthName(12, QLocale::ShortFormat)), qPrintable(text));
        QVERIFY2(!text.contains(l.monthName(12, QLocale::LongFormat)) ||
                     l.monthName(12, QLocale::LongFormat) == l.monthName(12, QLocale::ShortFormat),
                 qPrintable(text));
        QVERIFY2(!text.contains(l.dayName(1, QLocale::LongFormat)), qPrintable(text)); // no weekday
        QVERIFY2(!text.contains(":42"), qPrintable(text));                             // no seconds
    }
};

QTEST_GUILESS_MAIN(CategoryRowsTest)
#include "CategoryRowsTest.moc"
