// FolderModel: the folder list, the search on its worker thread (phases,
// progress, stop), the results and selections it publishes, and the Trash.
#include "app/folders/FolderModel.hpp"

#include "app/prompts/InMemoryFolderChooser.hpp"
#include "app/Translations.hpp"
#include "library/trash/InMemoryTrashCan.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <QLocale>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <semaphore>

using namespace quillaby;
namespace fs = std::filesystem;

namespace {

fs::path write(const fs::path& p, const std::string& contents) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << contents;
    return p;
}

std::string pattern(std::size_t n, int seed) {
    std::string s(n, '\0');
    for (std::size_t i = 0; i < n; ++i) {
        s[i] = static_cast<char>((i * 131 + static_cast<std::size_t>(seed) * 7919) >> 3);
    }
    return s;
}

struct Fixture {
    std::shared_ptr<InMemoryTrashCan> trash = std::make_shared<InMemoryTrashCan>();
    std::shared_ptr<InMemoryFolderChooser> chooser = std::make_shared<InMemoryFolderChooser>();
    FolderModel model{trash, chooser};

    bool searchFinished() {
        return QTest::qWaitFor([&] { return !model.running(); }, 60000);
    }
};

} // namespace

class FolderModelTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    fs::path root() const { return fs::path(dir_.path().toStdString()); }

private slots:
    void initTestCase() {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        Translations::install(*QCoreApplication::instance(), QLocale(QLocale::English));
        QVERIFY(dir_.isValid());
    }

    void texts_data() {
        QTest::addColumn<QString>("actual");
        QTest::addColumn<QString>("expected");
        QTest::newRow("comparing")
            << FolderModel::comparingPhase(1234) << QStringLiteral("Comparing 1,234 files…");
        QTest::newRow("looking") << FolderModel::lookingAtPhase(20000)
                                 << QStringLiteral("Looking at 20,000 images…");
        QTest::newRow("too many")
            << FolderModel::tooManyImagesMessage()
            << QStringLiteral("More than 20,000 images: similar images were not checked. Choose "
                              "fewer folders to include them.");
        QTest::newRow("trashed 1")
            << FolderModel::filesTrashedMessage(1, 30000)
            << QStringLiteral("1 file was moved to the Trash. Emptying the Trash frees 30.0 kB; "
                              "until then you can put it back.");
        QTest::newRow("trashed 1234")
            << FolderModel::filesTrashedMessage(1234, 2500000)
            << QStringLiteral("1234 files were moved to the Trash. Emptying the Trash frees "
                              "2.5 MB; until then you can put them back.");
        QTest::newRow("trashed, other names stay")
            << FolderModel::filesTrashedMessage(2, 0)
            << QStringLiteral("2 files were moved to the Trash. This frees no space: the same "
                              "files have other names that stay.");
        QTest::newRow("failed 1") << FolderModel::trashFailuresMessage(1)
                                  << QStringLiteral("1 file could not be moved to the Trash (they "
                                                    "may be locked or read-only).");
        QTest::newRow("failed 3") << FolderModel::trashFailuresMessage(3)
                                  << QStringLiteral("3 files could not be moved to the Trash (they "
                                                    "may be locked or read-only).");
    }
    void texts() {
        QFETCH(QString, actual);
        QFETCH(QString, expected);
        QCOMPARE(actual, expected);
    }

    void groupingFollowsTheLocale() {
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        QCOMPARE(FolderModel::comparingPhase(1234567),
                 QStringLiteral("Comparing 1.234.567 files…"));
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }

    void setterEmitsOnlyOnChange() {
        Fixture f;
        QSignalSpy spy(&f.model, &FolderModel::includeSimilarChanged);
        QVERIFY(f.model.includeSimilar());
        f.model.setIncludeSimilar(true);
        QCOMPARE(spy.count(), 0);
        f.model.setIncludeSimilar(false);
        f.model.setIncludeSimilar(false);
        QCOMPARE(spy.count(), 1);
        QVERIFY(!f.model.includeSimilar());
    }

    void chooseAddsNewFoldersInOrderAndRemoveKeepsResults() {
        Fixture f;
        QSignalSpy spy(&f.model, &FolderModel::foldersChanged);
        f.chooser->queue(std::vector<fs::path>{"/data/a", "/data/b", "/data/a/"});
        f.chooser->queue(std::nullopt); // cancelled
        f.chooser->queue(std::vector<fs::path>{"/data/b", "/data/c"});
        f.model.choose();
        QCOMPARE(f.model.folders(), (QStringList{"/data/a", "/data/b"}));
        f.model.choose();
        QCOMPARE(f.model.folders(), (QStringList{"/data/a", "/data/b"}));
        f.model.choose();
        QCOMPARE(f.model.folders(), (QStringList{"/data/a", "/data/b", "/data/c"}));
        QCOMPARE(spy.count(), 3); // a, b; nothing; c

        const FolderChooser::Request asked{FolderModel::choosePrompt(),
                                           FolderModel::chooseMessage(), true, true};
        QCOMPARE(f.chooser->requests().size(), std::size_t(3));
        QVERIFY(f.chooser->requests()[0] == asked);
        QCOMPARE(asked.message, QStringLiteral("Choose the folders to look through. Files are only "
                                               "read; nothing changes until you move files to the "
                                               "Trash."));

        f.model.remove(QStringLiteral("/data/b"));
        QCOMPARE(f.model.folders(), (QStringList{"/data/a", "/data/c"}));
        f.model.remove(QStringLiteral("/data/missing"));
        QCOMPARE(spy.count(), 4);
    }

    // The list survives a restart: a second model over the same store reads
    // it, names with a newline or bytes that are not UTF-8 included.
    // "Keep everything here": remembered with the list, applied by the next
    // search (only the other folder's copy is marked), gone with its folder.
    void referenceFoldersAreRememberedAndKeepTheirFiles() {
        const fs::path archive = root() / "reference/archive";
        const fs::path inbox = root() / "reference/inbox";
        write(archive / "a.bin", pattern(6000, 11));
        write(inbox / "a.bin", pattern(6000, 11));
        write(archive / "b.bin", pattern(6100, 12));
        write(archive / "sub/b.bin", pattern(6100, 12));
        const auto store = newInMemorySettingsStore();
        {
            Fixture f;
            f.model.rememberIn(*store);
            f.model.add(inbox);
            f.model.add(archive);
            QSignalSpy spy(&f.model, &FolderModel::foldersChanged);
            f.model.setReference(QString::fromStdString(archive.native()), true);
            f.model.setReference(QStringLiteral("/not/in/the/list"), true);
            QCOMPARE(spy.count(), 1);
            QCOMPARE(f.model.referenceFolders(),
                     QStringList{QString::fromStdString(archive.native())});
        }
        Fixture f;
        f.model.rememberIn(*store);
        QVERIFY(f.model.isReference(archive));
        QVERIFY(!f.model.isReference(inbox));
        f.model.setIncludeSimilar(false);
        f.model.scan(0.5f);
        QVERIFY(f.searchFinished());
        // The group only in the archive is not shown; the other marks the inbox copy.
        QCOMPARE(f.model.duplicateGroupCount(), 1);
        QCOMPARE(f.model.dupSelection().marked, std::set<std::string>{(inbox / "a.bin").native()});
        QCOMPARE(*f.model.duplicates()->groups[0].keep.begin(), (archive / "a.bin").native());

        // Changed while results are shown: marks made without it could send
        // a kept folder's file to the Trash, so the results go until a search.
        f.model.setReference(QString::fromStdString(inbox.native()), true);
        QVERIFY(!f.model.hasDuplicates());
        QVERIFY(f.model.dupSelection().marked.empty());
        QCOMPARE(f.model.message(), FolderModel::referenceChangedMessage());
        f.model.setReference(QString::fromStdString(inbox.native()), false);

        f.model.remove(QString::fromStdString(archive.native()));
        QVERIFY(f.model.referenceFolders().isEmpty());
        Fixture again;
        again.model.rememberIn(*store);
        QCOMPARE(again.model.folders(), QStringList{QString::fromStdString(inbox.native())});
        QVERIFY(again.model.referenceFolders().isEmpty());
    }

    // "Not the same" on a group: remembered by content, the group leaves the
    // results at once and stays apart in the next search.
    void notSameKeepsTheGroupApart() {
        const fs::path tree = root() / "notsame";
        write(tree / "x1.bin", pattern(4000, 21));
        write(tree / "x2.bin", pattern(4000, 21));
        write(tree / "y1.bin", pattern(4500, 22));
        write(tree / "y2.bin", pattern(4500, 22));
        std::vector<std::vector<std::string>> memory;
        Fixture f;
        f.model.setKeptApart({.groups = [&] { return memory; },
                              .remember =
                                  [&](std::vector<std::string> keys, std::vector<std::string>) {
                                      memory.push_back(std::move(keys));
                                      return Status::okStatus();
                                  }});
        f.model.setIncludeSimilar(false);
        f.model.add(tree);
        f.model.scan(0.5f);
        QVERIFY(f.searchFinished());
        QCOMPARE(f.model.duplicateGroupCount(), 2);
        const auto gone = f.model.duplicates()->groups[0];
        QVERIFY(!f.model.notSame(false, 5));
        QVERIFY(f.model.notSame(false, 0));
        QCOMPARE(memory.size(), std::size_t(1));
        QCOMPARE(memory[0].size(), std::size_t(2));
        QCOMPARE(f.model.duplicateGroupCount(), 1);
        for (const auto& item : gone.items) {
            QVERIFY(!f.model.dupSelection().marked.contains(item.id));
        }
        f.model.scan(0.5f);
        QVERIFY(f.searchFinished());
        QCOMPARE(f.model.duplicateGroupCount(), 1);
        QVERIFY(f.model.duplicates()->groups[0].id != gone.id);
    }

    void chosenFoldersAreRemembered() {
        const auto store = newInMemorySettingsStore();
        const std::vector<fs::path> chosen{"/data/a", "/data/new\nline", "/data/caf\xE9",
                                           "/data/100% sure"};
        {
            Fixture f;
            f.model.add("/data/before");
            f.model.rememberIn(*store); // nothing stored yet: the list is written
            for (const auto& p : chosen)
                f.model.add(p);
            f.model.remove(fs::path("/data/before"));
        }
        Fixture again;
        again.model.add("/data/a"); // already in the list: not twice
        again.model.rememberIn(*store);
        QCOMPARE(again.model.folderPaths(), chosen);

        store->setText(FolderModel::kFoldersKey, "relative\n\n%2Fok");
        Fixture odd;
        odd.model.rememberIn(*store);
        QCOMPARE(odd.model.folderPaths(), std::vector<fs::path>{"/ok"});
    }

    void onlyDroppedLocalFoldersAreAdded() {
        const fs::path tree = root() / "drops";
        write(tree / "file.txt", "x");
        fs::create_directories(tree / "sub");
        const auto url = [](const fs::path& p) {
            return QUrl::fromLocalFile(QString::fromStdString(p.string()));
        };
        Fixture f;
        const QList<QUrl> notFolders{url(tree / "file.txt"), url(tree / "missing"),
                                     QUrl("https://example.org/folder/"), QUrl()};
        QVERIFY(!f.model.acceptsDrop(notFolders));
        QCOMPARE(f.model.addDropped(notFolders), 0);
        const QList<QUrl> mixed{url(tree / "file.txt"), url(tree), url(tree / "sub"), url(tree)};
        QVERIFY(f.model.acceptsDrop(mixed));
        QCOMPARE(f.model.addDropped(mixed), 2);
        QCOMPARE(f.model.folderPaths(), (std::vector<fs::path>{tree, tree / "sub"}));
        QCOMPARE(f.model.addDropped({url(tree)}), 0);
    }

    void scanWithoutFoldersDoesNothing() {
        Fixture f;
        QSignalSpy spy(&f.model, &FolderModel::runningChanged);
        f.model.scan(0.5f);
        QCOMPARE(spy.count(), 0);
        QVERIFY(!f.model.running());
        QVERIFY(!f.model.hasDuplicates());
    }

    void searchShowsPhasesAndPublishesResults() {
        const fs::path tree = root() / "search";
        const auto data = pattern(100'000, 1);
        const auto a = write(tree / "a.bin", data);
        const auto b = write(tree / "sub/b.bin", data);
        for (int i = 0; i < 1001 - 2; ++i) {
            write(tree / "many" / ("f" + std::to_string(i)), "x" + std::to_string(i));
        }

        Fixture f;
        f.model.setIncludeSimilar(false);
        f.model.add(tree);
        QStringList phases;
        connect(&f.model, &FolderModel::phaseChanged, [&] { phases << f.model.phase(); });
        QSignalSpy running(&f.model, &FolderModel::runningChanged);
        QSignalSpy done(&f.model, &FolderModel::doneChanged);

        f.model.scan(0.5f);
        QVERIFY(f.model.running());
        QCOMPARE(f.model.phase(), FolderModel::listingPhase());
        f.model.scan(0.5f); // refused while running
        QCOMPARE(running.count(), 1);

        QVERIFY(f.searchFinished());
        QCOMPARE(running.count(), 2);
        QCOMPARE(phases, (QStringList{"Listing files…", "Comparing 1,001 files…", ""}));
        QCOMPARE(f.model.filesChecked(), qint64(1001));
        QVERIFY(!f.model.hasMessage());
        QVERIFY(done.count() > 0);
        QCOMPARE(f.model.done(), f.model.total()); // progress ended at (total, total)

        QVERIFY(f.model.hasDuplicates());
        QCOMPARE(f.model.duplicateGroupCount(), 1);
        const auto& group = f.model.duplicates()->groups[0];
        QCOMPARE(group.items.size(), std::size_t(2));
        QCOMPARE(group.id, "f-" + *group.keep.begin());
        QVERIFY(group.keep.size() == 1);
        QVERIFY(f.model.dupSelection().marked.size() == 1);
        QVERIFY(!f.model.dupSelection().marked.contains(*group.keep.begin()));
        // Without the similar search the similar result is empty, not absent.
        QVERIFY(f.model.hasSimilar());
        QCOMPARE(f.model.similarGroupCount(), 0);
        (void)a, (void)b;
    }

    // The search is held at its tenth stop check (the tenth listed item),
    // stopped there, then let go: the listing ends at once with what it had.
    void stopEndsWithResultsSoFar() {
        const fs::path tree = root() / "stop";
        for (int i = 0; i < 300; ++i) {
            write(tree / ("f" + std::to_string(i)), pattern(2000, i % 3));
        }
        Fixture f;
        std::atomic<int> checks{0};
        std::atomic<bool> held{false};
        std::binary_semaphore release{0};
        f.model.setStopCheckHook([&] {
            if (++checks == 10) {
                held = true;
                release.acquire();
            }
        });
        f.model.add(tree);
        f.model.scan(0.5f);
        QVERIFY(QTest::qWaitFor([&] { return held.load(); }, 60000));
        f.model.stop();
        release.release();
        QVERIFY(f.searchFinished());
        QCOMPARE(f.model.message(), FolderModel::stoppedMessage());
        QVERIFY(f.model.hasDuplicates());
        QVERIFY(f.model.hasSimilar());
        QVERIFY(f.model.phase().isEmpty());
        QCOMPARE(f.model.filesChecked(), 9); // the items listed before the stop
    }

    void skippedFilesAreCountedAndNamed() {
        const fs::path tree = root() / "skipped";
        const auto empty = write(tree / "empty.jpg", "");
        const auto text = write(tree / "notes.png", "not a picture");
        write(tree / "fine.txt", "a file, not an image");
        Fixture f;
        QSignalSpy changed(&f.model, &FolderModel::skippedChanged);
        f.model.add(tree);
        f.model.scan(0.5f);
        QVERIFY(f.searchFinished());
        QCOMPARE(changed.count(), 1);
        QCOMPARE(f.model.filesChecked(), 3);
        QCOMPARE(f.model.skippedCount(), 2);
        QCOMPARE(f.model.skippedLine(), QStringLiteral("2 files could not be read"));
        const QVariantList files = f.model.skippedFiles();
        QCOMPARE(files.size(), 2);
        QCOMPARE(files[0].toMap()["path"].toString(), QString::fromStdString(empty.string()));
        QCOMPARE(files[1].toMap()["path"].toString(), QString::fromStdString(text.string()));
        QCOMPARE(files[1].toMap()["reason"].toString(),
                 QStringLiteral("The picture is damaged or incomplete"));
    }

    void tooManyImagesKeepsExactResultsAndSaysWhy() {
        const fs::path tree = root() / "images";
        fs::create_directories(tree);
        // Empty image files: counted as images, never decoded.
        for (int i = 0; i < 20001; ++i) {
            std::ofstream(tree / ("i" + std::to_string(i) + ".png"));
        }
        write(tree / "c1.bin", "same");
        write(tree / "c2.bin", "same");
        Fixture f;
        f.model.add(tree);
        f.model.scan(0.5f);
        QVERIFY(f.searchFinished());
        QCOMPARE(f.model.message(), FolderModel::tooManyImagesMessage());
        QCOMPARE(f.model.duplicateGroupCount(), 1);
        QCOMPARE(f.model.similarGroupCount(), 0);
    }

    // A file with several names (hard links) is one row; its names are
    // marked and moved together, and its space counts only when no name of
    // it stays outside the searched folders.
    void hardLinksAreOneFile_data() {
        QTest::addColumn<int>("namesInside");    // further names in the searched folder
        QTest::addColumn<int>("namesOutside");   // further names elsewhere (or hidden)
        QTest::addColumn<bool>("linkedIsOlder"); // the linked file is the kept copy
        QTest::addColumn<qint64>("freeable");    // bytes the suggested marks free
        QTest::addColumn<int>("namesMoved");     // names asked to go to the Trash
        QTest::newRow("two names, the copy kept") << 1 << 0 << false << qint64(30000) << 2;
        QTest::newRow("three names, the copy kept") << 2 << 0 << false << qint64(30000) << 3;
        QTest::newRow("two names, the linked file kept") << 1 << 0 << true << qint64(30000) << 1;
        QTest::newRow("a name outside the folders") << 1 << 1 << false << qint64(0) << 2;
        QTest::newRow("only the name outside") << 0 << 1 << false << qint64(0) << 1;
        QTest::newRow("a hidden name") << 0 << -1 << false << qint64(0) << 1;
    }
    void hardLinksAreOneFile() {
        QFETCH(int, namesInside);
        QFETCH(int, namesOutside);
        QFETCH(bool, linkedIsOlder);
        QFETCH(qint64, freeable);
        QFETCH(int, namesMoved);
        QTemporaryDir temp;
        const fs::path tree = fs::path(temp.path().toStdString()) / "searched";
        const fs::path outside = fs::path(temp.path().toStdString()) / "elsewhere";
        fs::create_directories(outside);
        const auto linked = write(tree / "h2.dat", pattern(30000, 5));
        const auto copy = write(tree / "h2-copy.dat", pattern(30000, 5));
        std::set<std::string> names{linked.native()};
        for (int i = 0; i < namesInside; ++i) {
            const auto name = tree / ("h2-hardlink" + std::to_string(i) + ".dat");
            fs::create_hard_link(linked, name);
            names.insert(name.native());
        }
        for (int i = 0; i < std::abs(namesOutside); ++i) {
            fs::create_hard_link(linked, namesOutside < 0 ? tree / ".h2-hidden.dat"
                                                          : outside / "h2-elsewhere.dat");
        }
        const auto now = fs::file_time_type::clock::now();
        fs::last_write_time(linkedIsOlder ? linked : copy, now - std::chrono::hours(48));
        fs::last_write_time(linkedIsOlder ? copy : linked, now - std::chrono::hours(24));

        Fixture f;
        f.trash->setRemovesFiles(true);
        f.model.setIncludeSimilar(false);
        f.model.add(tree);
        f.model.scan(0.5f);
        QVERIFY(f.searchFinished());
        QCOMPARE(f.model.duplicateGroupCount(), 1);
        const ItemGroup& group = f.model.duplicates()->groups[0];
        QCOMPARE(group.items.size(), std::size_t(2)); // one row per file, not per name
        const auto row = std::find_if(group.items.begin(), group.items.end(),
                                      [&](const auto& i) { return names.contains(i.id); });
        QVERIFY(row != group.items.end());
        std::set<std::string> rowNames{row->id};
        rowNames.insert(row->otherNames.begin(), row->otherNames.end());
        QCOMPARE(rowNames, names);
        QCOMPARE(f.model.dupSelection().marked.size(), std::size_t(1));
        QCOMPARE(f.model.dupSelection().bytes(*f.model.duplicates()), freeable);

        QSignalSpy moved(&f.model, &FolderModel::filesTrashed);
        f.model.trash(f.model.dupSelection().marked);
        QCOMPARE(int(f.trash->trashed().size()), namesMoved);
        QCOMPARE(moved.count(), 1);
        QCOMPARE(moved.at(0).at(0).toStringList().size(), namesMoved);
        QCOMPARE(f.model.message(), FolderModel::filesTrashedMessage(1, freeable));
        // Every name of the moved file left the searched folder.
        if (!linkedIsOlder) {
            for (const auto& name : names) {
                QVERIFY(!fs::exists(name));
            }
        }
        QCOMPARE(f.model.duplicateGroupCount(), 0);
    }

    void trashCountsMovedGoneAndFailedFiles() {
        const fs::path tree = root() / "trash";
        std::vector<fs::path> copies;
        for (int i = 0; i < 4; ++i) {
            copies.push_back(write(tree / ("copy" + std::to_string(i)), pattern(5000, 9)));
        }
        const auto single1 = write(tree / "pair1", pattern(7000, 3));
        const auto single2 = write(tree / "pair2", pattern(7000, 3));
        Fixture f;
        f.model.setIncludeSimilar(false);
        f.model.add(tree);
        f.model.scan(0.5f);
        QVERIFY(f.searchFinished());
        QCOMPARE(f.model.duplicateGroupCount(), 2);
        const std::string kept = *f.model.duplicates()->groups[0].keep.begin();
        std::vector<std::string> others;
        for (const auto& c : copies) {
            if (c.native() != kept) {
                others.push_back(c.native());
            }
        }
        QCOMPARE(others.size(), std::size_t(3));

        // Two succeed: the plural text; both leave results and selections.
        auto removed = f.model.trash({others[0], others[1]});
        QCOMPARE(removed, (std::set<std::string>{others[0], others[1]}));
        QCOMPARE(f.model.message(), FolderModel::filesTrashedMessage(2, 10000));
        QVERIFY(f.model.messageIsDone()); // shown as done, not as a problem
        QVERIFY(!f.model.dupSelection().marked.contains(others[0]));
        QCOMPARE(f.model.duplicates()->group(others[0]), nullptr);
        QCOMPARE(f.model.duplicates()->groups[0].items.size(), std::size_t(2));

        // One locked file fails; one that is gone from disk counts as moved.
        f.trash->failOn(single1, Status::denied("locked"));
        f.trash->failOn(others[2], Status::ioError("gone"));
        fs::remove(others[2]);
        removed = f.model.trash({single1.native(), others[2], kept});
        QCOMPARE(removed, (std::set<std::string>{others[2], kept}));
        QCOMPARE(f.model.message(), FolderModel::trashFailuresMessage(1));
        QVERIFY(!f.model.messageIsDone());
        // The copies' group fell below two members and went.
        QCOMPARE(f.model.duplicateGroupCount(), 1);
        QCOMPARE(f.model.duplicates()->groups[0].items.size(), std::size_t(2));

        removed = f.model.trash({single2.native()});
        QCOMPARE(f.model.message(), FolderModel::filesTrashedMessage(1, 7000));
        QCOMPARE(f.model.duplicateGroupCount(), 0);

        // Refused during a search: nothing changes.
        f.model.scan(0.5f);
        const auto before = f.model.message();
        QVERIFY(f.model.trash({single1.native()}).empty());
        QCOMPARE(f.model.message(), before);
        QVERIFY(f.searchFinished());
    }

    void destroyingTheModelStopsTheSearch() {
        const fs::path tree = root() / "destroy";
        for (int i = 0; i < 200; ++i) {
            write(tree / ("f" + std::to_string(i)), pattern(50'000, i % 2));
        }
        auto f = std::make_unique<Fixture>();
        f->model.add(tree);
        f->model.scan(0.5f);
        QVERIFY(f->model.running());
        f.reset(); // joins the worker; queued calls to the dead model are dropped
        QCoreApplication::processEvents();
    }
};

QTEST_GUILESS_MAIN(FolderModelTest)
#include "FolderModelTest.moc"
