#include "app/AppModel.hpp"

#include "../library/support/ScenePictures.hpp"
#include "library/FolderLibrary.hpp"
#include "library/InMemoryLibrary.hpp"
#include "library/prompts/InMemoryAccessPrompt.hpp"
#include "library/prompts/InMemoryConfirmPrompt.hpp"
#include "library/trash/InMemoryTrashCan.hpp"

#include <atomic>
#include <fcntl.h>
#include <fstream>
#include <QImage>
#include <QPainter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>
#include <time.h>

using namespace quillaby;
using quillaby::testing::pairedPhotos;
using quillaby::testing::videoAsset;

namespace {

constexpr int kWait = 30000;

struct Fixture {
    QTemporaryDir dir;
    InMemoryLibrary library;
    std::unique_ptr<SettingsStore> store = newInMemorySettingsStore();

    std::filesystem::path cacheFile() const {
        return std::filesystem::path(dir.path().toStdString()) / "scan-cache.json";
    }
    std::unique_ptr<AppModel> model() {
        return std::make_unique<AppModel>(std::make_unique<ScanCache>(cacheFile()), library,
                                          *store);
    }
};

bool scanToEnd(AppModel& model) {
    QSignalSpy finished(&model, &AppModel::scanFinished);
    model.startScan();
    return model.scanning() && finished.wait(kWait);
}

std::vector<std::string> ids(const std::vector<MediaItem>& items) {
    std::vector<std::string> out;
    for (const auto& item : items) {
        out.push_back(item.id);
    }
    return out;
}

// Adds `count` paired photos to the library; the picture of p0040 (in the
// second batch) is given only once `release` is set.
void addPhotosHeldAt40(InMemoryLibrary& library, int count, const std::atomic<bool>& release) {
    for (auto& a : pairedPhotos(count)) {
        if (a.properties.localIdentifier == "p0040.jpg") {
            auto picture = *a.picture;
            a.makePicture = [&release, picture](int, Delivery) {
                while (!release) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                }
                return std::optional<Picture>(picture);
            };
        }
        library.add(a);
    }
}

// A folder library on a temporary Pictures folder, as the window has it.
struct FolderFixture {
    QTemporaryDir dir;
    std::filesystem::path root = std::filesystem::path(dir.path().toStdString()) / "Pictures";
    std::unique_ptr<SettingsStore> store = newInMemorySettingsStore();
    InMemoryAccessPrompt access;
    InMemoryConfirmPrompt confirm;
    InMemoryTrashCan trash;

    FolderFixture() {
        std::filesystem::create_directories(root);
        trash.setRemovesFiles(true);
    }
    std::unique_ptr<FolderLibrary> library() {
        FolderLibrary::Options o;
        o.indexFile = std::filesystem::path(dir.path().toStdString()) / "library-index.sqlite";
        o.grantedRoot = root;
        return std::make_unique<FolderLibrary>(*store, access, confirm, trash, o);
    }
    std::filesystem::path cacheFile() const {
        return std::filesystem::path(dir.path().toStdString()) / "scan-cache.json";
    }
    std::unique_ptr<AppModel> model(FolderLibrary& library) {
        return std::make_unique<AppModel>(std::make_unique<ScanCache>(cacheFile()), library,
                                          *store);
    }
    // As the window makes it: the cache is read on the model's worker.
    std::unique_ptr<AppModel> windowModel(FolderLibrary& library) {
        return std::make_unique<AppModel>(
            [file = cacheFile()] { return std::make_unique<ScanCache>(file); }, library, *store);
    }
    // A picture of its own (shade picks it) at name, dated seconds after 2020.
    void write(const std::string& name, int shade, int seconds) {
        QImage image(160, 120, QImage::Format_RGB32);
        image.fill(QColor(shade, 255 - shade, (shade * 7) % 256));
        QPainter(&image).fillRect(20 + shade % 60, 30, 40, 50, Qt::black);
        const auto file = root / name;
        QVERIFY(image.save(QString::fromStdString(file.string()), "JPEG", 90));
        date(name, seconds);
    }
    void date(const std::string& name, int seconds) {
        const timespec t{1577836800 + seconds, 0};
        const timespec times[2] = {t, t};
        QCOMPARE(::utimensat(AT_FDCWD, (root / name).c_str(), times, 0), 0);
    }
};

bool resultsShown(AppModel& model) {
    if (model.hasResults()) {
        return true;
    }
    QSignalSpy results(&model, &AppModel::resultsChanged);
    return results.wait(kWait) && model.hasResults();
}

} // namespace

class AppModelTest : public QObject {
    Q_OBJECT

private slots:
    void startStateFollowsTheCacheFile_data();
    void startStateFollowsTheCacheFile();
    void accessIsReadWithoutPrompting_data();
    void accessIsReadWithoutPrompting();
    void bindingReadsEmptyAndWritesThrough();
    void openPhotoSettingsAsksAgain();
    void pressingScanTwiceStartsOneScan();
    void emptyLibraryEndsWithEmptyResults();
    void stoppedAndResumedScanEqualsOneScan();
    void settingsRegroupAndPersistOnlyOnChange();
    void forgetResultsIsRefusedWhileScanningAndEmptiesAfter();
    void startScanWithoutAccess_data();
    void startScanWithoutAccess();
    void deletionFollowsWhatTheLibraryDid_data();
    void deletionFollowsWhatTheLibraryDid();
    void deletionIsRefusedWhileBusy();
    void destroyingDuringAScanStopsIt();
    void countsFollowEveryEdit();
    void lastResultsShowAtStartAndDeletionChecksTheFiles();
    void scanAtStartFollowsTheLastResults();
};

void AppModelTest::startStateFollowsTheCacheFile_data() {
    QTest::addColumn<QString>("content");
    QTest::addColumn<bool>("hasPartial");
    QTest::addColumn<bool>("hasDate");
    QTest::addColumn<bool>("damaged"); // the window says that part could not be read
    QTest::addColumn<double>("modified"); // the file's time, seconds since 2001; 0: now
    const QString rec = R"("a":{"mod":1,"bytes":2,"sharp":3,"contrast":4})";
    // The writer dates the file with the date it holds.
    QTest::newRow("interrupted")
        << R"({"version":3,"complete":false,"date":700000000.5,"records":{)" + rec + "}}" << true
        << true << false << 700000000.5;
    QTest::newRow("complete") << R"({"version":3,"complete":true,"date":700000000.5,"records":{)" +
                                     rec + "}}"
                              << false << true << false << 700000000.5;
    // An unchanged rescan moves only the file's time on: that is the date.
    QTest::newRow("complete and redated")
        << R"({"version":4,"complete":true,"date":600000000,"records":{)" + rec + "}}" << false
        << true << false << 700000000.5;
    QTest::newRow("interrupted but empty")
        << R"({"version":3,"complete":false,"date":700000000.5,"records":{}})" << false << true
        << false << 700000000.5;
    // A bad record is left out; the file still tells when it was written.
    QTest::newRow("only a bad record")
        << R"({"version":3,"complete":true,"date":700000000.5,"records":{"a":{}}})" << false
        << true << true << 700000000.5;
    QTest::newRow("unreadable") << R"({"version":3,"complete":false,"date":7,"records")" << false
                                << false << false << 0.0;
    QTest::newRow("missing") << QString() << false << false << false << 0.0;
}

void AppModelTest::startStateFollowsTheCacheFile() {
    QFETCH(QString, content);
    QFETCH(bool, hasPartial);
    QFETCH(bool, hasDate);
    QFETCH(bool, damaged);
    QFETCH(double, modified);
    Fixture f;
    if (!content.isNull()) {
        std::ofstream(f.cacheFile()) << content.toStdString();
    }
    if (modified > 0) {
        const double since1970 = modified + 978307200.0;
        timespec t{};
        t.tv_sec = time_t(since1970);
        t.tv_nsec = long((since1970 - double(t.tv_sec)) * 1e9);
        const timespec times[2] = {t, t};
        QCOMPARE(::utimensat(AT_FDCWD, f.cacheFile().c_str(), times, 0), 0);
    }
    auto model = f.model();
    QCOMPARE(model->hasPartial(), hasPartial);
    QCOMPARE(model->lastScanDate().isValid(), hasDate);
    if (hasDate) {
        QCOMPARE(model->lastScanDate().toMSecsSinceEpoch(), qint64(978307200500 + 700000000000));
    }
    QVERIFY(!model->hasResults());
    QVERIFY(model->selections().empty());
    QVERIFY(!model->scanning());
    QVERIFY(model->canScan());
    QCOMPARE(!model->message().isEmpty(), damaged);
    if (damaged) {
        QVERIFY2(model->message().contains(QStringLiteral("could not be read: 1.")),
                 qPrintable(model->message()));
    }
    QCOMPARE(f.library.counters().fetchAllCalls, 0);
}

void AppModelTest::accessIsReadWithoutPrompting_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("access");
    QTest::newRow("not determined")
        << int(LibraryAuthorization::notDetermined) << int(AppModel::NotDetermined);
    QTest::newRow("denied") << int(LibraryAuthorization::denied) << int(AppModel::Denied);
    QTest::newRow("authorized") << int(LibraryAuthorization::authorized) << int(AppModel::Full);
    QTest::newRow("limited") << int(LibraryAuthorization::limited) << int(AppModel::Limited);
    QTest::newRow("unknown value") << 77 << int(AppModel::Denied);
}

void AppModelTest::accessIsReadWithoutPrompting() {
    QFETCH(int, status);
    QFETCH(int, access);
    Fixture f;
    f.library.setAuthorizationStatus(LibraryAuthorization::denied);
    auto model = f.model();
    QSignalSpy changed(model.get(), &AppModel::accessChanged);
    f.library.setAuthorizationStatus(static_cast<LibraryAuthorization>(status));
    model->refreshAccess();
    QCOMPARE(int(model->access()), access);
    QCOMPARE(changed.count(), access == AppModel::Denied ? 0 : 1);
    QCOMPARE(f.library.counters().authorizationRequests, 0);
}

void AppModelTest::bindingReadsEmptyAndWritesThrough() {
    Fixture f;
    auto model = f.model();
    QVERIFY(model->selection(Category::blurry).marked.empty());
    QSignalSpy changed(model.get(), &AppModel::selectionsChanged);
    model->setSelection(Category::blurry, Selection{{"x"}});
    QCOMPARE(changed.count(), 1);
    QCOMPARE(model->selection(Category::blurry), Selection{{"x"}});
    QVERIFY(model->selection(Category::blurry).isMarked("x"));
    model->setSelection(Category::blurry, Selection{{"y"}});
    QCOMPARE(model->selection(Category::blurry), Selection{{"y"}});
}

void AppModelTest::openPhotoSettingsAsksAgain() {
    Fixture f;
    f.library.setAuthorizationStatus(LibraryAuthorization::denied);
    auto model = f.model();
    QSignalSpy changed(model.get(), &AppModel::accessChanged);
    // Without a hook the library's own request is used (it no longer prompts).
    model->openPhotoSettings();
    QVERIFY(
        QTest::qWaitFor([&] { return f.library.counters().authorizationRequests == 1; }, kWait));
    int asked = 0;
    model->setReconsiderAccess([&asked] {
        ++asked;
        return LibraryAuthorization::limited;
    });
    QTest::qWait(20);
    model->openPhotoSettings();
    QVERIFY(changed.wait(kWait));
    QCOMPARE(model->access(), AppModel::Limited);
    QCOMPARE(asked, 1);
    QCOMPARE(f.library.counters().authorizationRequests, 1);
}

void AppModelTest::pressingScanTwiceStartsOneScan() {
    Fixture f;
    for (auto& a : pairedPhotos(40)) {
        f.library.add(a);
    }
    auto model = f.model();
    QSignalSpy scanning(model.get(), &AppModel::scanningChanged);
    QSignalSpy finished(model.get(), &AppModel::scanFinished);
    model->startScan();
    model->startScan();
    QVERIFY(finished.wait(kWait));
    QTest::qWait(50);
    QCOMPARE(finished.count(), 1);
    QCOMPARE(scanning.count(), 2);
    QCOMPARE(f.library.counters().fetchAllCalls, 1);
    QCOMPARE(model->done(), 40);
    QCOMPARE(model->total(), 40);
    QCOMPARE(model->checked(), 40);
    QVERIFY(model->lastScanComplete());
    QVERIFY(!model->hasPartial());
    QVERIFY(model->lastScanDate().isValid());
    // Retakes are grouped as similar photos, one of each pair suggested for deletion.
    const CategoryResult similar = model->result(Category::similar);
    QVERIFY(!similar.groups.empty());
    QCOMPARE(model->selection(Category::similar).count(similar),
             int(similar.allItems().size() - similar.groups.size()));
    QCOMPARE(model->selection(Category::screenshots).count(model->result(Category::screenshots)),
             0);
}

void AppModelTest::emptyLibraryEndsWithEmptyResults() {
    Fixture f;
    auto model = f.model();
    QVERIFY(scanToEnd(*model));
    QVERIFY(model->hasResults());
    QCOMPARE(model->results()->categories.size(), std::size_t(8));
    QCOMPARE(model->checked(), 0);
    QVERIFY(!model->hasPartial());
    QVERIFY(model->lastScanComplete());
    QCOMPARE(model->selections().size(), std::size_t(8));
}

void AppModelTest::stoppedAndResumedScanEqualsOneScan() {
    Fixture reference;
    for (auto& a : pairedPhotos(120)) {
        reference.library.add(a);
    }
    auto oneScan = reference.model();
    QVERIFY(scanToEnd(*oneScan));

    // The second batch waits at asset 40 until the test has pressed stop.
    Fixture f;
    std::atomic<bool> release{false};
    addPhotosHeldAt40(f.library, 120, release);
    auto model = f.model();
    QSignalSpy finished(model.get(), &AppModel::scanFinished);
    model->startScan();
    QVERIFY(QTest::qWaitFor([&] { return model->done() == 32; }, kWait));
    model->stopScan();
    release = true;
    QVERIFY(finished.wait(kWait));
    QCOMPARE(model->items().size(), std::size_t(64));
    QVERIFY(!model->lastScanComplete());
    QVERIFY(model->hasPartial());
    QCOMPARE(model->message(), AppModel::pausedMessage());
    QVERIFY(model->hasResults());

    QVERIFY(scanToEnd(*model));
    QCOMPARE(model->message(), QString());
    QVERIFY(!model->hasPartial());
    QVERIFY(model->items() == oneScan->items());
    QVERIFY(model->sigs() == oneScan->sigs());
    QVERIFY(model->near() == oneScan->near());
    QVERIFY(model->results()->categories == oneScan->results()->categories);
}

void AppModelTest::settingsRegroupAndPersistOnlyOnChange() {
    Fixture f;
    for (auto& a : pairedPhotos(20)) {
        f.library.add(a);
    }
    auto model = f.model();
    QCOMPARE(model->similarity(), 1);

    // Before any scan: written, nothing to regroup.
    model->setBlur(2);
    QCOMPARE(f.store->integer("blur"), std::optional<std::int64_t>(2));
    QVERIFY(!model->hasResults());

    QVERIFY(scanToEnd(*model));
    model->setSelection(Category::similar, Selection{});
    QSignalSpy results(model.get(), &AppModel::resultsChanged);
    QSignalSpy settings(model.get(), &AppModel::settingsChanged);
    f.store->setInteger("similarity", 42); // shows whether the same value is written again
    model->setSettings(ScanSettings{1, 2, 50});
    QCOMPARE(settings.count(), 0);
    QCOMPARE(results.count(), 0);
    QCOMPARE(f.store->integer("similarity"), std::optional<std::int64_t>(42));
    QVERIFY(model->selection(Category::similar).marked.empty());

    model->setSimilarity(2);
    QCOMPARE(settings.count(), 1);
    QCOMPARE(results.count(), 1);
    QCOMPARE(f.store->integer("similarity"), std::optional<std::int64_t>(2));
    QCOMPARE(f.store->integer("largeVideoMB"), std::optional<std::int64_t>(50));
    // The marks are back to the suggestions.
    QCOMPARE(model->selection(Category::similar),
             Selection::suggested(model->result(Category::similar), false));
    QVERIFY(!model->selection(Category::similar).marked.empty());
    QCOMPARE(f.library.counters().fetchAllCalls, 1); // no new scan
}

void AppModelTest::forgetResultsIsRefusedWhileScanningAndEmptiesAfter() {
    Fixture f;
    for (auto& a : pairedPhotos(64)) {
        f.library.add(a);
    }
    auto model = f.model();
    QSignalSpy finished(model.get(), &AppModel::scanFinished);
    model->startScan();
    model->forgetResults();
    QVERIFY(finished.wait(kWait));
    QCOMPARE(model->items().size(), std::size_t(64));
    ScanCache::flush();
    QVERIFY(std::filesystem::exists(f.cacheFile()));

    model->forgetResults();
    QVERIFY(!model->hasResults());
    QVERIFY(model->items().empty() && model->sigs().empty() && model->near().empty());
    QVERIFY(model->selections().empty());
    QVERIFY(!model->hasPartial());
    QVERIFY(!model->lastScanDate().isValid());
    QVERIFY(!model->lastScanComplete());
    ScanCache::flush();
    QVERIFY(!std::filesystem::exists(f.cacheFile()));
    QVERIFY(model->cache().records().empty());
}

void AppModelTest::startScanWithoutAccess_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("answer");
    QTest::addColumn<int>("prompts");
    QTest::addColumn<bool>("scans");
    QTest::newRow("denied: no prompt")
        << int(LibraryAuthorization::denied) << int(LibraryAuthorization::authorized) << 0 << false;
    QTest::newRow("asked, allowed") << int(LibraryAuthorization::notDetermined)
                                    << int(LibraryAuthorization::authorized) << 1 << true;
    QTest::newRow("asked, some photos") << int(LibraryAuthorization::notDetermined)
                                        << int(LibraryAuthorization::limited) << 1 << true;
    QTest::newRow("asked, refused") << int(LibraryAuthorization::notDetermined)
                                    << int(LibraryAuthorization::denied) << 1 << false;
}

void AppModelTest::startScanWithoutAccess() {
    QFETCH(int, status);
    QFETCH(int, answer);
    QFETCH(int, prompts);
    QFETCH(bool, scans);
    Fixture f;
    f.library.add(videoAsset("clip.mp4", 0, 3, 1000));
    f.library.setAuthorizationStatus(static_cast<LibraryAuthorization>(status));
    f.library.setAuthorizationAnswer(static_cast<LibraryAuthorization>(answer));
    auto model = f.model();
    QSignalSpy finished(model.get(), &AppModel::scanFinished);
    model->startScan();
    model->startScan(); // a second press while the question is open asks nothing more
    if (scans) {
        QVERIFY(finished.wait(kWait));
        QCOMPARE(model->checked(), 1);
        QCOMPARE(model->message(), QString());
    } else {
        QVERIFY(
            QTest::qWaitFor([&] { return model->message() == AppModel::noAccessMessage(); }, kWait));
        QVERIFY(!model->scanning());
        QCOMPARE(f.library.counters().fetchAllCalls, 0);
    }
    QCOMPARE(f.library.counters().authorizationRequests, prompts);
}

void AppModelTest::deletionFollowsWhatTheLibraryDid_data() {
    QTest::addColumn<int>("outcome");
    QTest::addColumn<QStringList>("spared");
    QTest::addColumn<QString>("error");
    QTest::addColumn<bool>("result");
    QTest::addColumn<QStringList>("gone");
    QTest::addColumn<QString>("message");
    using O = InMemoryLibrary::DeletionOutcome;
    const QStringList both{"p0000.jpg", "p0001.jpg"};
    QTest::newRow("both deleted") << int(O::applied) << QStringList{} << QString() << true << both
                                  << QString();
    QTest::newRow("one spared") << int(O::applied) << QStringList{"p0000.jpg"} << QString() << true
                                << QStringList{"p0001.jpg"} << QString();
    QTest::newRow("declined") << int(O::declined) << QStringList{} << QString() << false
                              << QStringList{} << QString();
    QTest::newRow("failed") << int(O::failed) << QStringList{} << "disk full" << false
                            << QStringList{} << "Nothing was deleted: disk full";
    QTest::newRow("failed halfway")
        << int(O::applied) << QStringList{"p0000.jpg"} << "disk full" << true
        << QStringList{"p0001.jpg"} << "Some items could not be deleted: disk full";
}

void AppModelTest::deletionFollowsWhatTheLibraryDid() {
    QFETCH(int, outcome);
    QFETCH(QStringList, spared);
    QFETCH(QString, error);
    QFETCH(bool, result);
    QFETCH(QStringList, gone);
    QFETCH(QString, message);
    Fixture f;
    for (auto& a : pairedPhotos(8)) {
        f.library.add(a);
    }
    auto model = f.model();
    QVERIFY(scanToEnd(*model));
    const auto before = model->items();
    const auto beforeSelections = model->selections();
    QVERIFY(model->near().contains("p0001.jpg"));
    const Selection similar = model->selection(Category::similar);
    QVERIFY(similar.isMarked("p0000.jpg") || similar.isMarked("p0001.jpg"));

    InMemoryLibrary::DeletionBehaviour behaviour;
    behaviour.outcome = static_cast<InMemoryLibrary::DeletionOutcome>(outcome);
    for (const auto& s : spared) {
        behaviour.spared.insert(s.toStdString());
    }
    if (!error.isEmpty()) {
        behaviour.result = Status::failed(error.toStdString());
    }
    f.library.setDeletionBehaviour(behaviour);
    QSignalSpy finished(model.get(), &AppModel::deletionFinished);
    QVERIFY(model->deleteItems(QStringList{"p0000.jpg", "p0001.jpg"}));
    QVERIFY(model->deleting());
    QVERIFY(!model->canScan());
    QVERIFY(finished.wait(kWait));
    QCOMPARE(finished.at(0).at(0).toBool(), result);
    QVERIFY(!model->deleting());
    QCOMPARE(model->message(), message);

    std::set<std::string> goneIDs;
    for (const auto& g : gone) {
        goneIDs.insert(g.toStdString());
    }
    std::vector<std::string> expected;
    for (const auto& item : before) {
        if (!goneIDs.contains(item.id)) {
            expected.push_back(item.id);
        }
    }
    QVERIFY(ids(model->items()) == expected);
    ScanCache::flush();
    ScanCache onDisk(f.cacheFile());
    QCOMPARE(onDisk.records().size(), expected.size());
    for (const auto& id : goneIDs) {
        QVERIFY(!model->sigs().contains(id));
        QVERIFY(!model->near().contains(id));
        QVERIFY(!onDisk.records().contains(id));
        for (Category c : kAllCategories) {
            QVERIFY(!model->selection(c).isMarked(id));
            for (const auto& item : model->result(c).allItems()) {
                QVERIFY(item.id != id);
            }
        }
    }
    if (goneIDs.empty()) {
        QVERIFY(model->selections() == beforeSelections);
    }
    // Everything left is still there.
    for (const auto& id : expected) {
        QVERIFY(onDisk.records().contains(id));
        QVERIFY(model->sigs().contains(id));
    }
    // A later change of setting regroups what is left, as a fresh grouping would.
    const ScanSettings looser{2, 1, 50};
    QVERIFY(model->settings() != looser);
    model->setSettings(looser);
    QVERIFY(model->results().has_value());
    QVERIFY(model->results()->categories ==
            GroupBuilder::build(model->items(), model->sigs(), model->near(), looser).categories);
}

void AppModelTest::deletionIsRefusedWhileBusy() {
    Fixture f;
    for (auto& a : pairedPhotos(64)) {
        f.library.add(a);
    }
    auto model = f.model();
    QVERIFY(!model->deleteItems(QStringList{}));
    QSignalSpy finished(model.get(), &AppModel::scanFinished);
    model->startScan();
    QVERIFY(!model->deleteItems(QStringList{"p0001.jpg"}));
    QVERIFY(!model->deleting());
    QVERIFY(finished.wait(kWait));
    QVERIFY(f.library.counters().deletionRequests.empty());
    QCOMPARE(model->items().size(), std::size_t(64));
}

void AppModelTest::destroyingDuringAScanStopsIt() {
    // The second batch waits at asset 40 until the model is being destroyed.
    Fixture f;
    std::atomic<bool> release{false};
    addPhotosHeldAt40(f.library, 300, release);
    auto model = f.model();
    model->startScan();
    QVERIFY(QTest::qWaitFor([&] { return model->done() == 32; }, kWait));
    std::thread releaser([&release] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        release = true;
    });
    model.reset(); // stops after the running batch, waits, and drops the result
    releaser.join();
    ScanCache reloaded(f.cacheFile());
    QVERIFY(!reloaded.complete());
    QCOMPARE(reloaded.records().size(), std::size_t(64));
}

// At start the last scan's results are shown from the cache and the library's
// index, without listing the folder; a file changed since is not trashed, a
// file gone since leaves the results, and a scan makes the results current.
void AppModelTest::lastResultsShowAtStartAndDeletionChecksTheFiles() {
    FolderFixture f;
    f.write("a.jpg", 10, 10);
    std::filesystem::copy_file(f.root / "a.jpg", f.root / "b.jpg");
    f.date("b.jpg", 20);
    f.write("c.jpg", 200, 30);
    {
        auto library = f.library();
        auto first = f.model(*library);
        QVERIFY(!first->loading()); // nothing saved yet
        QVERIFY(scanToEnd(*first));
        QCOMPARE(first->result(Category::duplicates).groups.size(), std::size_t(1));
    }
    f.write("d.jpg", 120, 40); // added since: only a scan finds it

    auto library = f.library();
    auto model = f.windowModel(*library);
    QVERIFY(model->loading());
    QVERIFY(!model->hasResults());
    QVERIFY(!model->lastScanDate().isValid()); // the cache is still being read
    QVERIFY(resultsShown(*model));
    QVERIFY(!model->loading());
    QVERIFY(model->earlierResults());
    QVERIFY(model->lastScanDate().isValid());
    QVERIFY(!model->hasPartial());
    QCOMPARE(ids(model->items()), (std::vector<std::string>{"a.jpg", "b.jpg", "c.jpg"}));
    const auto& duplicates = model->result(Category::duplicates);
    QCOMPARE(duplicates.groups.size(), std::size_t(1));
    QCOMPARE(model->markedCount(Category::duplicates), 1);
    const std::string marked = *model->selection(Category::duplicates).marked.begin();
    QCOMPARE(marked, std::string("b.jpg")); // the older copy is kept

    // Another picture under the marked copy's name: asked, it stays where it is.
    f.write(marked, 90, 50);
    QSignalSpy deleted(model.get(), &AppModel::deletionFinished);
    QVERIFY(model->deleteItems(std::set<std::string>{marked}));
    QVERIFY(deleted.wait(kWait));
    QCOMPARE(deleted.takeFirst().at(0).toBool(), false);
    QVERIFY(f.trash.trashed().empty());
    QVERIFY(std::filesystem::exists(f.root / marked));
    QVERIFY2(model->message().contains(QStringLiteral("changed since")),
             qPrintable(model->message()));
    QCOMPARE(model->items().size(), std::size_t(3));

    // A file gone since is not looked for in the Trash: it leaves the results.
    std::filesystem::remove(f.root / "c.jpg");
    QVERIFY(model->deleteItems(std::set<std::string>{"c.jpg"}));
    QVERIFY(deleted.wait(kWait));
    QVERIFY(f.trash.trashed().empty());
    QCOMPARE(ids(model->items()), (std::vector<std::string>{"a.jpg", "b.jpg"}));

    QVERIFY(scanToEnd(*model));
    QVERIFY(!model->earlierResults());
    QCOMPARE(ids(model->items()), (std::vector<std::string>{"a.jpg", "d.jpg", "b.jpg"}));
    QCOMPARE(model->result(Category::duplicates).groups.size(), std::size_t(0));
}

// With the setting on, a scan follows the last results by itself; a scan
// asked for while they are read starts once they are shown.
void AppModelTest::scanAtStartFollowsTheLastResults() {
    Fixture f;
    for (auto& a : pairedPhotos(4)) {
        f.library.add(a);
    }
    {
        auto first = f.model();
        QVERIFY(scanToEnd(*first));
        QVERIFY(!first->scanAtStart());
        first->setScanAtStart(true);
    }
    QCOMPARE(f.store->integer(AppModel::kScanAtStartKey), std::optional<std::int64_t>(1));
    {
        auto model = f.model();
        QVERIFY(model->scanAtStart());
        QSignalSpy finished(model.get(), &AppModel::scanFinished);
        QVERIFY(finished.wait(kWait));
        QCOMPARE(f.library.counters().fetchAllCalls, 2);
        QVERIFY(!model->earlierResults());
        model->setScanAtStart(false);
    }
    auto model = f.model();
    QVERIFY(model->loading());
    model->startScan();
    QVERIFY(!model->scanning());
    QVERIFY(resultsShown(*model));
    QVERIFY(model->scanning());
    QSignalSpy finished(model.get(), &AppModel::scanFinished);
    QVERIFY(finished.wait(kWait));
    QCOMPARE(f.library.counters().fetchAllCalls, 3);
}

QTEST_GUILESS_MAIN(AppModelTest)
// The counts the model keeps between edits equal the selection's own count
// of the result, after every kind of edit.
void AppModelTest::countsFollowEveryEdit() {
    Fixture f;
    auto model = f.model();
    PhotoScanner::Output out;
    out.complete = true;
    for (int i = 0; i < 8; ++i) {
        MediaItem m;
        m.id = "d" + std::to_string(i) + ".jpg";
        m.bytes = 1000 + 10 * (i / 2); // copies: one size, one picture
        m.date = dateFromSecondsSince1970(1.6e9 + i * 600.0);
        m.pixelWidth = 100 + i / 2;
        m.pixelHeight = 100;
        m.sharpness = 500;
        m.contrast = 50;
        Signature sig(256);
        for (std::size_t b = 0; b < sig.size(); ++b)
            sig[b] = std::uint8_t((i / 2) * 131 + int(b) * (7 + i / 2));
        out.sigs[m.id] = std::move(sig);
        out.items.push_back(std::move(m));
    }
    for (int i = 0; i < 3; ++i) {
        MediaItem m;
        m.id = "s" + std::to_string(i) + ".png";
        m.bytes = 10 + i;
        m.isScreenshot = true;
        out.items.push_back(std::move(m));
    }
    model->finish(std::move(out));
    QCOMPARE(model->result(Category::duplicates).groups.size(), 4u);
    QCOMPARE(model->result(Category::screenshots).allItems().size(), 3u);
    const auto check = [&](const char* step) {
        for (const Category c : {Category::duplicates, Category::screenshots}) {
            const CategoryResult& r = model->result(c);
            const Selection& s = model->selection(c);
            QVERIFY2(model->markedCount(c) == s.count(r), step);
            QVERIFY2(model->markedBytes(c) == s.bytes(r), step);
        }
    };
    check("suggested");
    QVERIFY(model->markedCount(Category::duplicates) == 4);
    const std::string marked = *model->selection(Category::duplicates).marked.begin();
    model->setMarked(Category::duplicates, marked, false);
    check("unmarked");
    QVERIFY(model->mark(Category::duplicates, marked));
    check("marked again");
    model->mark(Category::duplicates, marked);
    check("marked twice");
    model->setMarked(Category::duplicates, "d0.jpg", true);
    model->setMarked(Category::duplicates, "not-an-item", true);
    check("set marked");
    {
        Selection s = model->selection(Category::duplicates);
        s.keepOnly("d3.jpg", model->result(Category::duplicates));
        model->setSelection(Category::duplicates, std::move(s));
    }
    check("keep only");
    {
        Selection s = model->selection(Category::screenshots);
        s.selectAll(model->result(Category::screenshots));
        model->setSelection(Category::screenshots, std::move(s));
    }
    check("select all");
    model->mark(Category::screenshots, "s1.png");
    model->setMarked(Category::screenshots, "s2.png", false);
    check("flat edits");
    model->setSelection(Category::duplicates, Selection{});
    check("replaced");
    model->setSelection(Category::duplicates,
                        Selection::suggested(model->result(Category::duplicates), false));
    check("suggested again");
    model->removeDeleted({"d0.jpg", "s0.png"});
    check("after a deletion");
}

#include "AppModelTest.moc"
