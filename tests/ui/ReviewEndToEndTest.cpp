// End to end on real files: a folder library holding two exact copies, one
// of them named with a byte that is not UTF-8, and the desktop Trash under a
// temporary XDG_DATA_HOME. Scan, open the category, mark the odd-named copy,
// press Delete, confirm in the window's dialog: the file is in the Trash with
// its .trashinfo, and the screen shrank.
#include "app/review/ItemIdText.hpp"
#include "library/FolderLibrary.hpp"
#include "library/trash/TrashCan.hpp"
#include "support/UiHarness.hpp"

#include <filesystem>
#include <fstream>
#include <QImage>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>

using namespace quillaby;
using namespace quillaby::test;
namespace fs = std::filesystem;

namespace {

void writeJpeg(const fs::path& path, int seed) {
    QImage image(320, 240, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.fillRect(image.rect(), QColor::fromHsv(seed * 47 % 360, 160, 220));
    for (int i = 0; i < 12; ++i)
        painter.fillRect(QRect(i * 27, (i * seed * 13) % 200, 20, 40),
                         QColor::fromHsv((seed * 91 + i * 30) % 360, 200, 90));
    painter.end();
    QVERIFY(image.save(QString::fromStdString(path.string()), "JPEG", 90));
}

// QDir cannot remove a name that is not UTF-8; the file system can.
struct RemoveTree {
    fs::path root;
    ~RemoveTree() {
        std::error_code ec;
        fs::remove_all(root, ec);
    }
};

std::string contents(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

} // namespace

class ReviewEndToEndTest : public QObject {
    Q_OBJECT

private slots:
    void markDeleteConfirmMovesTheFileToTheTrash() {
        QTemporaryDir home;
        const fs::path root = home.path().toStdString();
        const RemoveTree cleanup{root};
        const fs::path pictures = root / "Pictures";
        const fs::path dataHome = root / "data";
        fs::create_directories(pictures);
        qputenv("XDG_DATA_HOME", QByteArray::fromStdString(dataHome.string()));

        const std::string odd = "caf\xE9.jpg"; // Latin-1, not UTF-8
        writeJpeg(pictures / "a.jpg", 1);
        fs::copy_file(pictures / "a.jpg", pictures / odd);
        writeJpeg(pictures / "other.jpg", 2);

        const std::unique_ptr<TrashCan> trash = newDesktopTrashCan();
        std::unique_ptr<FolderLibrary> library;
        UiHarness ui;
        FolderLibrary::Options options;
        options.persistentIndex = false;
        options.grantedRoot = pictures;
        library = std::make_unique<FolderLibrary>(ui.settings(), ui.accessPrompt(),
                                                  ui.confirmPrompt(), *trash, options);
        ui.useLibrary(*library);
        QVERIFY(ui.start());

        QSignalSpy finished(&ui.model(), &AppModel::scanFinished);
        ui.model().startScan();
        QVERIFY(finished.wait(30000));
        QVERIFY(ui.click("sidebar-duplicates"));
        QTRY_VERIFY(ui.shows("review"));
        QCOMPARE(ui.text("group-title"), QString::fromUtf8("Group 1 \u00B7 2 copies"));

        // Keep a.jpg, so that the odd-named copy is the one marked.
        if (!ui.model().selection(Category::duplicates).isMarked(odd)) {
            QQuickItem* keep = nullptr;
            for (const QString name : {"tile", "tile-marked"})
                if (QQuickItem* t = ui.item(name);
                    t && ItemIdText::fromText(t->property("itemId").toString()) == "a.jpg")
                    keep = t;
            QVERIFY(keep);
            QTest::mouseClick(ui.window(), Qt::RightButton, {},
                              keep->mapToScene({keep->width() / 2, keep->width() / 2}).toPoint());
            QTRY_VERIFY(ui.shows("menu-keep-only"));
            QVERIFY(ui.click("menu-keep-only"));
        }
        QTRY_VERIFY(ui.model().selection(Category::duplicates).isMarked(odd));
        QCOMPARE(ui.text("review-count"), "1 of 2 selected");

        ui.item("review")->forceActiveFocus();
        QTest::keyClick(ui.window(), Qt::Key_Delete);
        QTRY_VERIFY(ui.find("trash-confirm")); // asked from the deletion's worker
        QVERIFY(ui.waitForDialogButtons("trash-confirm"));
        QCOMPARE(ui.find("trash-confirm")->property("title").toString(),
                 "Move 1 item to the Trash?");
        QVERIFY(ui.click("trash-confirm-move"));
        QTRY_VERIFY_WITH_TIMEOUT(!ui.model().deleting() && ui.shows("review-empty"), 20000);

        QVERIFY(!fs::exists(pictures / odd));
        QVERIFY(fs::exists(pictures / "a.jpg"));
        QCOMPARE(contents(dataHome / "Trash" / "files" / odd), contents(pictures / "a.jpg"));
        const std::string info = contents(dataHome / "Trash" / "info" / (odd + ".trashinfo"));
        QVERIFY2(info.find("Path=") != std::string::npos &&
                     info.find("caf%E9.jpg") != std::string::npos,
                 info.c_str());
        // The screen shrank: the group fell below two copies.
        QVERIFY(ui.screenText().contains("Nothing to clear here."));
        QCOMPARE(ui.text("review-count"), "0 of 0 selected");
        QVERIFY(!ui.shows("delete-selected"));
        QCOMPARE(ui.model().message(), QString());
    }
};

QTEST_MAIN(ReviewEndToEndTest)
#include "ReviewEndToEndTest.moc"
