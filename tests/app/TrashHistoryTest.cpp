#include "app/trash/TrashHistory.hpp"

#include "app/AppModel.hpp"
#include "app/Translations.hpp"
#include "library/FolderLibrary.hpp"
#include "library/IdentifierText.hpp"
#include "library/prompts/InMemoryAccessPrompt.hpp"
#include "library/prompts/InMemoryConfirmPrompt.hpp"

#include <fstream>
#include <QAbstractItemModelTester>
#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace quillaby;
namespace fs = std::filesystem;

namespace {

constexpr int kWait = 30000;

std::string bytesOf(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// A photo library folder with three different pictures, a real desktop
// Trash under a private XDG_DATA_HOME, and the window's models over them.
struct Fixture {
    QTemporaryDir dir;
    fs::path root = fs::path(dir.path().toStdString()) / "Pictures";
    std::unique_ptr<SettingsStore> settings = newInMemorySettingsStore();
    InMemoryAccessPrompt access;
    InMemoryConfirmPrompt confirm;
    RecordingTrashCan trash{newDesktopTrashCan()};
    std::unique_ptr<FolderLibrary> library;
    std::unique_ptr<AppModel> app;
    std::unique_ptr<TrashHistory> history;
    std::map<std::string, std::string> original; // name → bytes

    Fixture() {
        const fs::path data = fs::path(dir.path().toStdString()) / "data";
        fs::create_directories(data);
        qputenv("XDG_DATA_HOME", QByteArray(data.c_str()));
        fs::create_directories(root);
        for (int i = 0; i < 3; ++i) {
            QImage picture(64, 48, QImage::Format_RGB32);
            picture.fill(QColor::fromHsv(i * 100, 200, 50 + i * 60));
            const std::string name = "IMG_000" + std::to_string(i) + ".jpg";
            picture.save(QString::fromStdString((root / name).string()), "JPEG");
            original[name] = bytesOf(root / name);
        }
        settings->setText(FolderLibrary::kRootKey, IdentifierText::escape(root.string()));
        settings->setText(FolderLibrary::kAnswerKey, "allowed");
        confirm.setAnswer(true);
        library = std::make_unique<FolderLibrary>(*settings, access, confirm, trash);
        app = std::make_unique<AppModel>(
            std::make_unique<ScanCache>(fs::path(dir.path().toStdString()) / "cache.json"),
            *library, *settings);
        history = std::make_unique<TrashHistory>(trash, app.get(), nullptr);
    }
    ~Fixture() { qunsetenv("XDG_DATA_HOME"); }

    bool scan() {
        QSignalSpy finished(app.get(), &AppModel::scanFinished);
        app->startScan();
        return finished.wait(kWait);
    }
    bool remove(const QStringList& ids) {
        QSignalSpy finished(app.get(), &AppModel::deletionFinished);
        return app->deleteItems(ids) && finished.wait(kWait) && finished.at(0).at(0).toBool();
    }
    fs::path trashInfo() const { return fs::path(dir.path().toStdString()) / "data/Trash/info"; }
};

} // namespace

class TrashHistoryTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        Translations::install(*QCoreApplication::instance(), QLocale(QLocale::English));
    }

    void undoPutsThreePhotosBackByteForByte() {
        Fixture f;
        QAbstractItemModelTester tester(f.history.get());
        QVERIFY(f.scan());
        QCOMPARE(f.app->items().size(), std::size_t(3));
        QSignalSpy recorded(f.history.get(), &TrashHistory::recorded);
        QVERIFY(f.remove({"IMG_0000.jpg", "IMG_0001.jpg", "IMG_0002.jpg"}));
        QCOMPARE(recorded.count(), 1);
        QCOMPARE(f.history->lastText(), QStringLiteral("3 items moved to the Trash"));
        QVERIFY(f.history->lastUndoable());
        QVERIFY(f.app->items().empty());
        QCOMPARE(std::distance(fs::directory_iterator(f.trashInfo()), fs::directory_iterator()), 3);

        f.history->undoLast();
        for (const auto& [name, bytes] : f.original)
            QCOMPARE(bytesOf(f.root / name), bytes);
        QVERIFY(fs::is_empty(f.trashInfo()));
        QCOMPARE(f.history->message(), QStringLiteral("3 items put back."));
        QVERIFY(!f.history->lastUndoable());
        // Back in the results without a new scan.
        QCOMPARE(f.app->items().size(), std::size_t(3));
        QCOMPARE(f.history->data(f.history->index(0), TrashHistory::StateRole).toString(),
                 QStringLiteral("Put back"));
    }

    void undoRefusesWhereTheNameIsTakenAndLosesNothing() {
        Fixture f;
        QVERIFY(f.scan());
        QVERIFY(f.remove({"IMG_0001.jpg"}));
        const fs::path taken = f.root / "IMG_0001.jpg";
        {
            std::ofstream out(taken, std::ios::binary);
            out << "a new file under the old name";
        }
        f.history->undoLast();
        QVERIFY(f.history->message().contains(QStringLiteral("another file is there now")));
        QCOMPARE(bytesOf(taken), std::string("a new file under the old name"));
        QVERIFY(f.trash.holds(taken));
        QVERIFY(f.history->lastUndoable()); // still in the Trash: it may be tried again
        QCOMPARE(f.app->items().size(), std::size_t(2));

        // Once the name is free again, the same Undo brings it back.
        fs::remove(taken);
        f.history->undoLast();
        QCOMPARE(bytesOf(taken), f.original["IMG_0001.jpg"]);
        QCOMPARE(f.app->items().size(), std::size_t(3));
    }
};

QTEST_MAIN(TrashHistoryTest)
#include "TrashHistoryTest.moc"
