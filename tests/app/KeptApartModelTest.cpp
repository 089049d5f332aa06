#include "app/keptapart/KeptApartModel.hpp"

#include "app/AppModel.hpp"
#include "app/Translations.hpp"
#include "library/InMemoryLibrary.hpp"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace quillaby;

namespace {

MediaItem photo(std::string id) {
    MediaItem m;
    m.id = std::move(id);
    m.kind = MediaKind::photo;
    m.bytes = 1000;
    m.pixelWidth = 400;
    m.pixelHeight = 300;
    return m;
}

// Three look-alike photos, each with its own picture signature; `b` may go
// by another name.
PhotoScanner::Output lookAlikes(const std::string& b = "b.jpg", bool withA = true) {
    PhotoScanner::Output out;
    out.complete = true;
    if (withA) {
        out.items.push_back(photo("a.jpg"));
        out.sigs["a.jpg"] = Signature(256, 10);
        out.near["a.jpg"] = {{b, 0.1f}, {"c.jpg", 0.3f}};
    }
    out.items.push_back(photo(b));
    out.items.push_back(photo("c.jpg"));
    out.sigs[b] = Signature(256, 60);
    out.sigs["c.jpg"] = Signature(256, 110);
    out.near[b] = {{"c.jpg", 0.2f}};
    return out;
}

std::vector<std::vector<std::string>> similarGroups(const AppModel& model) {
    std::vector<std::vector<std::string>> out;
    for (const auto& g : model.result(Category::similar).groups) {
        out.emplace_back();
        for (const auto& item : g.items)
            out.back().push_back(item.id);
    }
    return out;
}

} // namespace

class KeptApartModelTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        Translations::install(*QCoreApplication::instance(), QLocale(QLocale::English));
    }

    void notTheSameSplitsTheGroupAndSurvivesARename() {
        QTemporaryDir dir;
        InMemoryLibrary library;
        const auto settings = newInMemorySettingsStore();
        AppModel app(std::make_unique<ScanCache>(dir.filePath("cache.json").toStdString()), library,
                     *settings);
        const auto file = std::filesystem::path(dir.filePath("kept-apart.json").toStdString());
        auto model = std::make_unique<KeptApartModel>(newKeptApartFile(file), app);
        QAbstractItemModelTester tester(model.get());
        app.finish(lookAlikes());
        QCOMPARE(similarGroups(app),
                 (std::vector<std::vector<std::string>>{{"a.jpg", "b.jpg", "c.jpg"}}));

        QSignalSpy counted(model.get(), &KeptApartModel::countChanged);
        QVERIFY(model->notSame(QStringLiteral("similar"), 0));
        QCOMPARE(counted.count(), 1);
        QCOMPARE(model->countText(), QStringLiteral("Kept apart: 1 group"));
        QCOMPARE(model->rowCount(), 1);
        QCOMPARE(model->data(model->index(0), KeptApartModel::NamesRole).toString(),
                 QStringLiteral("a.jpg · b.jpg · c.jpg"));
        // No two of the three share a group any more.
        QVERIFY(similarGroups(app).empty());
        QVERIFY(!model->notSame(QStringLiteral("similar"), 0)); // no such group now

        // Restarted, with b renamed: the memory holds by content.
        model.reset();
        model = std::make_unique<KeptApartModel>(newKeptApartFile(file), app);
        app.finish(lookAlikes("renamed/b.jpg"));
        QCOMPARE(model->count(), 1);
        QVERIFY(similarGroups(app).empty());
        QCOMPARE(model->data(model->index(0), KeptApartModel::ThumbsRole).toStringList().size(), 3);

        // A complete scan without a still has b and c: the group stays. Forget
        // lets them be grouped again.
        app.finish(lookAlikes("b.jpg", false));
        QCOMPARE(model->count(), 1);
        model->forget(0);
        QCOMPARE(model->count(), 0);
        QCOMPARE(similarGroups(app), (std::vector<std::vector<std::string>>{{"b.jpg", "c.jpg"}}));
    }

    void aCompleteScanForgetsGroupsWhoseItemsAreAllGone() {
        QTemporaryDir dir;
        InMemoryLibrary library;
        const auto settings = newInMemorySettingsStore();
        AppModel app(std::make_unique<ScanCache>(dir.filePath("cache.json").toStdString()), library,
                     *settings);
        KeptApartModel model(newInMemoryKeptApartStore(), app);
        app.finish(lookAlikes());
        QVERIFY(model.notSame(QStringLiteral("similar"), 0));

        PhotoScanner::Output others;
        others.items.push_back(photo("z.jpg"));
        others.sigs["z.jpg"] = Signature(256, 200);
        others.complete = false; // a stopped scan proves nothing
        app.finish(others);
        QCOMPARE(model.count(), 1);
        others.complete = true;
        app.finish(others);
        QCOMPARE(model.count(), 0);
        QCOMPARE(model.countText(), QStringLiteral("Kept apart: 0 groups"));
    }
};

QTEST_GUILESS_MAIN(KeptApartModelTest)
#include "KeptApartModelTest.moc"
