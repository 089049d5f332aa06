// The folders screen on a real folder: what it shows with no folder, during a
// search (held at known points), with the similar search switched off, after
// a move to the Trash that fails for a read-only folder, and folders dropped
// from a file manager.
#include "support/FolderTree.hpp"
#include "support/UiHarness.hpp"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <QLocale>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>
#include <semaphore>
#include <unistd.h>

using namespace quillaby;
using namespace quillaby::test;
namespace fs = std::filesystem;

namespace {

QString text(const fs::path& p) {
    return QString::fromStdString(p.string());
}

// Lets the search run one stop check at a time: every check waits until
// the test lets it pass, so the test reads the screen while the search
// stands still. Gives up after 30 s so that a failing test ends.
class Stepper {
public:
    std::function<void()> hook() {
        return [this] {
            const int n = ++calls_;
            if (!stepping_)
                return;
            held_ = n;
            (void)go_.try_acquire_for(std::chrono::seconds(30));
            held_ = 0;
        };
    }
    // Waits until the search stands at its next check (or has ended).
    bool waitForHold(const FolderModel& model, int after) const {
        return QTest::qWaitFor(
            [&] { return (calls_ > after && held_ == calls_) || !model.running(); }, 10000);
    }
    // Lets the held check pass and waits for the next one.
    bool step(const FolderModel& model) {
        const int before = calls_;
        go_.release();
        return waitForHold(model, before);
    }
    // Lets the search run to its end.
    void finish() {
        stepping_ = false;
        go_.release(64);
    }

private:
    std::atomic<int> calls_{0};
    std::atomic<int> held_{0};
    std::atomic<bool> stepping_{true};
    std::counting_semaphore<1024> go_{0};
};

bool openFolders(UiHarness& ui) {
    return ui.click("sidebar-folders") && QTest::qWaitFor([&] { return ui.shows("folders"); });
}

// Shows the window over the tree and starts a search from the screen, held
// at its first check.
bool startHeldSearch(UiHarness& ui, Stepper& stepper, const FolderTree& tree) {
    if (!ui.start())
        return false;
    ui.folders().setStopCheckHook(stepper.hook());
    ui.folders().add(tree.pick());
    return openFolders(ui) && ui.click("find-duplicates") && stepper.waitForHold(ui.folders(), 0) &&
           ui.folders().running();
}

bool searchEnded(UiHarness& ui) {
    return QTest::qWaitFor([&] { return !ui.folders().running(); }, 30000) &&
           QTest::qWaitFor([&] { return ui.shows("folders-results-row"); });
}

bool enabled(UiHarness& ui, const QString& name) {
    QQuickItem* item = ui.item(name);
    return item && item->isEnabled();
}

// A drag from a file manager carrying these addresses, dropped at the centre.
void dropUrls(QQuickWindow* window, const QList<QUrl>& urls) {
    QMimeData data;
    data.setUrls(urls);
    const QPoint at(window->width() / 2, window->height() / 2);
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &enter);
    QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &move);
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &drop);
}

} // namespace

class FoldersScreenTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    void withoutFoldersNothingCanBeSearched() {
        UiHarness ui;
        QVERIFY(ui.start());
        QVERIFY(openFolders(ui));
        QCOMPARE(ui.title(), "Duplicates in folders \u2014 Quillaby");
        QCOMPARE(ui.text("screen-title"), "Find duplicates in folders");
        QCOMPARE(ui.text("folders-empty"), "No folders chosen yet.");
        QVERIFY(!enabled(ui, "find-duplicates"));
        QVERIFY(enabled(ui, "choose-folders"));
        QVERIFY(!ui.shows("folders-results-row"));
        QVERIFY(!ui.shows("review"));
        QVERIFY(!ui.shows("stop-folders"));
    }

    // Indefinite while listing, filled once the images are counted; the
    // controls that would change the search are off meanwhile.
    void duringASearch() {
        FolderTree tree;
        QVERIFY(tree.isValid());
        Stepper stepper;
        UiHarness ui;
        QVERIFY(startHeldSearch(ui, stepper, tree));

        const auto checkRunning = [&] {
            QVERIFY(ui.shows("stop-folders"));
            QVERIFY(!ui.shows("find-duplicates"));
            QVERIFY(!enabled(ui, "choose-folders"));
            QVERIFY(!enabled(ui, "include-similar"));
            QVERIFY(!enabled(ui, "remove-folder-0"));
            QVERIFY(!enabled(ui, "reference-folder-0"));
            QVERIFY(!ui.shows("folders-results-row"));
            QVERIFY(!ui.shows("review"));
        };
        QObject* bar = ui.find("folders-progress");
        QVERIFY(bar);
        QTRY_COMPARE(ui.text("folders-phase"), QString::fromUtf8("Listing files…"));
        QVERIFY(bar->property("indeterminate").toBool());
        checkRunning();
        ui.screenshot("folders-running");

        // On, check by check, until the images are counted.
        const QString looking = QString::fromUtf8("Looking at 2 images…");
        for (int i = 0; i < 500 && ui.folders().running() && ui.folders().phase() != looking; ++i) {
            QVERIFY(stepper.step(ui.folders()));
            QCoreApplication::processEvents();
        }
        QVERIFY(ui.folders().running());
        QTRY_COMPARE(ui.text("folders-phase"), looking);
        QVERIFY(!bar->property("indeterminate").toBool());
        QCOMPARE(bar->property("to").toDouble(), 2.0);
        QCOMPARE(bar->property("value").toDouble(), double(ui.folders().done()));
        checkRunning();

        stepper.finish();
        QVERIFY(searchEnded(ui));
        QVERIFY(enabled(ui, "remove-folder-0"));
        QCOMPARE(ui.text("show-exact"), "Exact duplicates (1)");
        QCOMPARE(ui.text("show-similar"), "Similar images (1)");
        QCOMPARE(ui.text("files-checked"), "6 files checked.");
        QVERIFY(ui.shows("review"));
    }

    void stopEndsWithTheResultsSoFar() {
        FolderTree tree;
        QVERIFY(tree.isValid());
        Stepper stepper;
        UiHarness ui;
        QVERIFY(startHeldSearch(ui, stepper, tree));
        QVERIFY(ui.click("stop-folders"));
        stepper.finish();
        QVERIFY(searchEnded(ui));
        QCOMPARE(ui.text("folders-message"), "Stopped. These are the results so far.");
        QCOMPARE(ui.text("show-exact"), "Exact duplicates (0)");
        QVERIFY(ui.shows("review-empty"));
    }

    // Switched off, the similar images are still offered, empty.
    void similarSwitchedOff() {
        FolderTree tree;
        QVERIFY(tree.isValid());
        UiHarness ui;
        QVERIFY(ui.start());
        ui.folders().add(tree.pick());
        QVERIFY(openFolders(ui));
        QVERIFY(ui.folders().includeSimilar());
        QVERIFY(ui.click("include-similar"));
        QTRY_VERIFY(!ui.folders().includeSimilar());
        QVERIFY(ui.click("find-duplicates"));
        QVERIFY(searchEnded(ui));
        QCOMPARE(ui.text("show-similar"), "Similar images (0)");
        QCOMPARE(ui.text("show-exact"), "Exact duplicates (1)");
        QCOMPARE(ui.text("group-title"), QString::fromUtf8("Group 1 \u00B7 3 copies"));
        QVERIFY(ui.click("show-similar"));
        QTRY_VERIFY(ui.shows("review-empty"));
        QVERIFY(ui.screenText().contains("Nothing to clear here."));
        QVERIFY(ui.screenText().contains(
            "Images that look alike. The sharpest, largest one of each group is kept."));
        QVERIFY(!ui.shows("delete-selected"));
    }

    // A file that looks like a picture but is not one is named, with why,
    // when the user asks to see the files that could not be read.
    void theFilesThatCouldNotBeReadAreListedOnDemand() {
        FolderTree tree;
        QVERIFY(tree.isValid());
        {
            std::ofstream out(tree.path("broken.jpg"), std::ios::binary);
            out << "not a picture";
        }
        UiHarness ui;
        QVERIFY(ui.start());
        ui.folders().add(tree.pick());
        QVERIFY(openFolders(ui));
        QVERIFY(ui.click("find-duplicates"));
        QVERIFY(searchEnded(ui));
        QCOMPARE(ui.text("skipped-line"), "1 file could not be read.");
        QVERIFY(!ui.shows("skipped-list"));
        QVERIFY(ui.click("show-skipped"));
        QTRY_COMPARE(ui.text("show-skipped"), "Hide");
        QTRY_VERIFY(ui.shows("skipped-list"));
        QTRY_VERIFY(ui.item("skipped-list")->height() >= 30);
        QTRY_VERIFY(ui.screenText().contains(text(tree.path("broken.jpg"))));
        QVERIFY(ui.click("show-skipped"));
        QTRY_VERIFY(!ui.shows("skipped-list"));
    }

    // A long path stays on one line, shortened in the middle; a folder
    // already in the list is not added twice.
    void longPathsAreShortenedInTheMiddle() {
        FolderTree tree;
        QVERIFY(tree.isValid());
        fs::path deep = tree.root();
        for (int i = 0; i < 8; ++i)
            deep /= "a-rather-long-folder-name-" + std::to_string(i);
        fs::create_directories(deep);
        UiHarness ui;
        QVERIFY(ui.start());
        ui.folders().add(deep);
        ui.folders().add(deep / "");
        QVERIFY(openFolders(ui));
        QCOMPARE(ui.folders().folders(), QStringList{text(deep)});
        QQuickItem* path = ui.item("folder-path-0");
        QVERIFY(path);
        QCOMPARE(path->property("text").toString(), text(deep));
        QCOMPARE(path->property("elide").toInt(), int(Qt::ElideMiddle));
        QVERIFY(path->property("truncated").toBool());
        QCOMPARE(path->property("lineCount").toInt(), 1);
        QVERIFY(ui.click("remove-folder-0"));
        QTRY_VERIFY(ui.shows("folders-empty"));
        QVERIFY(ui.folders().folders().isEmpty());
    }

    // "Keep everything here" on a folder's row makes it a reference folder:
    // the next search keeps its copy and marks only the other one; the
    // group cards offer "Not the same".
    void keepEverythingHereKeepsTheFolder() {
        FolderTree tree;
        QVERIFY(tree.isValid());
        const fs::path inbox = tree.root() / "ref-inbox";
        const fs::path archive = tree.root() / "ref-archive";
        fs::create_directories(inbox);
        fs::create_directories(archive);
        std::ofstream(inbox / "same.bin", std::ios::binary) << std::string(5000, 'q');
        std::ofstream(archive / "same.bin", std::ios::binary) << std::string(5000, 'q');
        // The inbox copy is older: without the decision it would be kept.
        fs::last_write_time(inbox / "same.bin",
                            fs::file_time_type::clock::now() - std::chrono::hours(100));
        UiHarness ui;
        QVERIFY(ui.start());
        ui.folders().setIncludeSimilar(false);
        ui.folders().add(inbox);
        ui.folders().add(archive);
        QVERIFY(openFolders(ui));
        QVERIFY(ui.item("reference-folder-1"));
        QVERIFY(!ui.item("reference-folder-1")->property("checked").toBool());
        QVERIFY(ui.click("reference-folder-1"));
        QTRY_VERIFY(ui.folders().isReference(archive));
        QVERIFY(!ui.folders().isReference(inbox));
        QVERIFY(ui.item("reference-folder-1")->property("checked").toBool());
        QVERIFY(ui.click("find-duplicates"));
        QVERIFY(searchEnded(ui));
        QCOMPARE(ui.folders().dupSelection().marked,
                 std::set<std::string>{(inbox / "same.bin").native()});
        QVERIFY(ui.shows("not-same"));
        ui.screenshot("folders-reference");
    }

    // Folders dropped from a file manager join the list; files and other
    // addresses do not.
    void droppedFoldersAreAdded() {
        FolderTree tree;
        QVERIFY(tree.isValid());
        UiHarness ui;
        QVERIFY(ui.start());
        QVERIFY(openFolders(ui));
        dropUrls(ui.window(), {QUrl::fromLocalFile(text(tree.path("a.txt"))),
                               QUrl(QStringLiteral("https://example.org/photos/"))});
        QVERIFY(ui.folders().folders().isEmpty());
        dropUrls(ui.window(), {QUrl::fromLocalFile(text(tree.pick())),
                               QUrl::fromLocalFile(text(tree.path("a.txt"))),
                               QUrl::fromLocalFile(text(tree.pick() / "sub"))});
        QTRY_COMPARE(ui.folders().folders(),
                     (QStringList{text(tree.pick()), text(tree.pick() / "sub")}));
        QTRY_COMPARE(ui.text("folder-path-1"), text(tree.pick() / "sub"));
        QVERIFY(enabled(ui, "find-duplicates"));
    }

    // A file that cannot be moved stays in the result, and the message says
    // how many could not be moved.
    void aFileInAReadOnlyFolderStays() {
        if (geteuid() == 0)
            QSKIP("root may write into a read-only folder");
        FolderTree tree;
        QVERIFY(tree.isValid());
        QTemporaryDir data;
        qputenv("XDG_DATA_HOME", data.path().toUtf8());
        UiHarness ui;
        ui.useFolderTrash(newDesktopTrashCan());
        QVERIFY(ui.start());
        ui.folders().add(tree.pick());
        QVERIFY(openFolders(ui));
        QVERIFY(ui.click("find-duplicates"));
        QVERIFY(searchEnded(ui));
        // b.txt and sub/c.txt are marked; sub/ becomes read-only.
        QCOMPARE(ui.text("review-count"), "2 of 3 selected");
        fs::permissions(tree.pick() / "sub", fs::perms::owner_write, fs::perm_options::remove);

        ui.item("review")->forceActiveFocus();
        QTest::keyClick(ui.window(), Qt::Key_Delete);
        QTRY_VERIFY(ui.find("review-confirm"));
        QVERIFY(ui.waitForDialogButtons("review-confirm"));
        QVERIFY(ui.click("review-confirm-delete"));
        QTRY_COMPARE(ui.text("folders-message"),
                     "1 file could not be moved to the Trash (they may be locked or read-only).");
        QVERIFY(!fs::exists(tree.path("b.txt")));
        QVERIFY(fs::exists(tree.path("sub/c.txt")));
        QCOMPARE(ui.text("group-title"), QString::fromUtf8("Group 1 \u00B7 2 copies"));
        QCOMPARE(ui.text("review-count"), "1 of 2 selected");
        QVERIFY(ui.folders().dupSelection().isMarked(tree.path("sub/c.txt").native()));
        QCOMPARE(ui.text("show-exact"), "Exact duplicates (1)");
    }
};

QTEST_MAIN(FoldersScreenTest)
#include "FoldersScreenTest.moc"
