// The preview sheet: the facts table of photos, videos and folder files, the
// player on a real video file (offscreen the video output draws nothing
// checkable, so the player's state and position are what is asserted), the
// Live Photo's motion, closing, the videos that cannot be played, and the
// review screen's tiles opening it.
#include "app/DisplayFormat.hpp"
#include "app/preview/PreviewSession.hpp"
#include "app/review/ItemIdText.hpp"
#include "app/review/ReviewModel.hpp"
#include "support/TestAssets.hpp"
#include "support/UiHarness.hpp"

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QQmlComponent>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace quillaby;
using namespace quillaby::test;

Q_DECLARE_METATYPE(quillaby::MediaItem)

namespace {

// QMediaPlayer's states, read through the QML player's properties (the
// tests do not link the multimedia library).
enum State { Stopped = 0, Playing = 1, Paused = 2 };
enum Status { Loaded = 2, Buffered = 5, EndOfMedia = 6 };

int state(const QObject* player) {
    return player->property("playbackState").toInt();
}
int status(const QObject* player) {
    return player->property("mediaStatus").toInt();
}
qint64 position(const QObject* player) {
    return player->property("position").toLongLong();
}

// A Live Photo's motion: an H.264/AAC QuickTime clip of about a second.
const QString kClip = QStringLiteral(QUILLABY_TEST_DATA "/library/IMG_0001.MOV");

MediaItem libraryItem(const std::string& id, MediaKind kind) {
    MediaItem item;
    item.id = id;
    item.kind = kind;
    item.bytes = 2'500'000;
    return item;
}

InMemoryLibrary::Asset withVideo(InMemoryLibrary::Asset asset, const QString& location) {
    asset.videoLocation = QFile::encodeName(location).toStdString();
    return asset;
}

struct Preview {
    UiHarness ui;
    ReviewModel review;
    std::unique_ptr<QObject> sheet;

    explicit Preview(std::vector<InMemoryLibrary::Asset> assets = {}) : ui(std::move(assets)) {}

    bool open(std::vector<MediaItem> items) {
        if (!ui.start())
            return false;
        CategoryResult result;
        result.category = Category::largeVideos;
        result.grouped = false;
        result.items = std::move(items);
        review.setContent(result, Selection{});
        QQmlComponent component(&ui.app().engine(),
                                QUrl(QStringLiteral("qrc:/Quillaby/Ui/preview/PreviewView.qml")));
        sheet.reset(component.createWithInitialProperties(
            {{QStringLiteral("review"), QVariant::fromValue(&review)},
             {QStringLiteral("appModel"), QVariant::fromValue(&ui.model())},
             {QStringLiteral("parent"), QVariant::fromValue(ui.window()->contentItem())}}));
        if (!sheet)
            qWarning("%s", qPrintable(component.errorString()));
        return sheet != nullptr;
    }

    bool show(const QString& id) {
        bool shown = false;
        QMetaObject::invokeMethod(sheet.get(), "show", Q_RETURN_ARG(bool, shown),
                                  Q_ARG(QString, id));
        return shown && QTest::qWaitFor([&] { return sheet->property("opened").toBool(); }, 5000);
    }

    // The facts table as "Label: value" lines, top to bottom.
    QStringList facts() const {
        auto* table = ui.item(QStringLiteral("preview-facts"));
        if (!table)
            return {};
        std::vector<QQuickItem*> rows;
        for (QQuickItem* row : table->childItems())
            if (row->isVisible() && !row->childItems().isEmpty())
                rows.push_back(row);
        std::stable_sort(rows.begin(), rows.end(),
                         [](QQuickItem* a, QQuickItem* b) { return a->y() < b->y(); });
        QStringList lines;
        for (QQuickItem* row : rows) {
            QString label;
            QString value;
            for (QQuickItem* cell : row->childItems()) {
                if (cell->objectName() == QLatin1String("preview-fact-label"))
                    label = cell->property("text").toString();
                else if (cell->objectName() == QLatin1String("preview-fact-value"))
                    value = cell->property("text").toString();
            }
            lines << label + ": " + value;
        }
        return lines;
    }

    QObject* child(const char* name) const {
        return sheet->findChild<QObject*>(QLatin1String(name));
    }
    QObject* player(const char* name = "preview-player") const { return child(name); }
    QString problem() const {
        auto* line = qobject_cast<QQuickItem*>(child("preview-problem"));
        return line && line->isVisible() ? line->property("text").toString() : QString();
    }
    bool showsPicture() const {
        auto* picture = qobject_cast<QQuickItem*>(child("preview-picture"));
        return picture && picture->isVisible() && picture->width() > 100;
    }
    // Whether a video output covers the picture.
    bool showsVideo(const char* name = "preview-video") const {
        auto* video = qobject_cast<QQuickItem*>(child(name));
        return video && video->isVisible();
    }
};

} // namespace

class PreviewTest : public QObject {
    Q_OBJECT

private slots:
    void factsFollowTheItem_data() {
        QTest::addColumn<MediaItem>("item");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QStringList>("facts");

        const QDateTime when = QDateTime::fromString("2026-03-14T15:09:26Z", Qt::ISODate);
        const QString date = DisplayFormat::dateTime(when);

        MediaItem photo = libraryItem("photo", MediaKind::photo);
        photo.pixelWidth = 4032;
        photo.pixelHeight = 3024;
        photo.date = dateFromSecondsSince1970(double(when.toSecsSinceEpoch()));
        photo.sharpness = 12.5;
        photo.favorite = true;
        QTest::newRow("photo: every fact, 12.5 sharpness shows 13")
            << photo << "Photo"
            << QStringList{"Size: 2.5 MB", "Pixels: 4032 \u00D7 3024", "Date: " + date,
                           "Sharpness: 13", "Favourite: Yes"};

        MediaItem bare = libraryItem("bare", MediaKind::photo);
        bare.sharpness = 12.4;
        QTest::newRow("0 x 0, no date: no Pixels, no Date; 12.4 shows 12")
            << bare << "Photo" << QStringList{"Size: 2.5 MB", "Sharpness: 12"};

        MediaItem unmeasured = libraryItem("unmeasured", MediaKind::photo);
        unmeasured.bytes = -5;
        unmeasured.pixelWidth = -20;
        unmeasured.pixelHeight = 30;
        unmeasured.sharpness = -1;
        QTest::newRow("negative size, width and sharpness")
            << unmeasured << "Photo" << QStringList{"Size: " + DisplayFormat::bytes(0)};

        MediaItem video = libraryItem("cloud-video", MediaKind::video);
        video.duration = 75;
        QTest::newRow("library video without a file: Length, no player")
            << video << "Video" << QStringList{"Size: 2.5 MB", "Length: 1:15"};

        MediaItem file = libraryItem("/home/ann/Documents/notes.txt", MediaKind::file);
        file.fileURL = "/home/ann/Documents/notes.txt";
        QTest::newRow("folder file: its name and Where")
            << file << "notes.txt" << QStringList{"Size: 2.5 MB", "Where: /home/ann/Documents"};

        MediaItem folderPhoto = libraryItem("/home/ann/Pictures/", MediaKind::photo);
        folderPhoto.fileURL = "/home/ann/Pictures/";
        folderPhoto.sharpness = 0;
        QTest::newRow("address ending in an empty name: Photo")
            << folderPhoto << "Photo"
            << QStringList{"Size: 2.5 MB", "Sharpness: 0", "Where: /home/ann/Pictures"};
    }
    void factsFollowTheItem() {
        QFETCH(MediaItem, item);
        QFETCH(QString, title);
        QFETCH(QStringList, facts);
        Preview preview;
        QVERIFY(preview.open({item}));
        QVERIFY(preview.show(ItemIdText::toText(item.id)));
        QCOMPARE(preview.ui.text("preview-title"), title);
        QCOMPARE(preview.facts(), facts);
        QVERIFY(preview.showsPicture());
        // Only a library video with a file gets a player; none of these has one.
        QVERIFY(!preview.player() || preview.player()->property("source").toUrl().isEmpty());
        QVERIFY(!preview.ui.shows("preview-controls"));
        QCOMPARE(preview.problem(),
                 item.kind == MediaKind::video ? PreviewSession::videoUnavailable() : QString());
    }

    // Left and Right step through the result; Escape closes.
    void arrowsStepThroughTheResult() {
        Preview preview;
        std::vector<MediaItem> items;
        for (const char* id : {"a", "b", "c"})
            items.push_back(libraryItem(id, MediaKind::photo));
        QVERIFY(preview.open(items));
        QVERIFY(preview.show("b"));
        QCOMPARE(preview.ui.text("preview-position"), "2 of 3");
        QTest::keyClick(preview.ui.window(), Qt::Key_Right);
        QCOMPARE(preview.sheet->property("session").value<QObject*>()->property("itemId"), "c");
        QTest::keyClick(preview.ui.window(), Qt::Key_Right); // the last stays
        QCOMPARE(preview.ui.text("preview-position"), "3 of 3");
        QVERIFY(!preview.ui.item("preview-next")->isEnabled());
        QTest::keyClick(preview.ui.window(), Qt::Key_Left);
        QTest::keyClick(preview.ui.window(), Qt::Key_Left);
        QCOMPARE(preview.ui.text("preview-position"), "1 of 3");
        QVERIFY(!preview.ui.item("preview-previous")->isEnabled());
        QTest::keyClick(preview.ui.window(), Qt::Key_Escape);
        QTRY_VERIFY(!preview.sheet->property("visible").toBool());
        QVERIFY(!preview.show("gone")); // not an item of the result
    }

    // A real clip: Space plays it, its position advances, Space pauses, and
    // closing the sheet pauses and releases the player.
    void videoPlaysPausesAndStopsOnClose() {
        QVERIFY(QFile::exists(kClip));
        Preview preview{{withVideo(video("clip", 300'000, 1), kClip)}};
        MediaItem item = libraryItem("clip", MediaKind::video);
        item.duration = 1;
        QVERIFY(preview.open({item}));
        QVERIFY(preview.show("clip"));
        QPointer<QObject> player = preview.player();
        QVERIFY(player);
        QTRY_VERIFY(status(player) == Loaded || status(player) == Buffered);
        // It does not start by itself; the still shows, not the video output.
        QCOMPARE(state(player), Stopped);
        QVERIFY(preview.showsPicture());
        QVERIFY(!preview.showsVideo());
        QVERIFY(preview.ui.shows("preview-controls"));
        QCOMPARE(preview.problem(), QString());

        QTest::keyClick(preview.ui.window(), Qt::Key_Space);
        QTRY_COMPARE(state(player), Playing);
        QTRY_VERIFY(position(player) > 0);
        QVERIFY(preview.showsVideo());
        QCOMPARE(preview.ui.text("preview-play"), "Pause");
        QTest::keyClick(preview.ui.window(), Qt::Key_Space);
        QTRY_COMPARE(state(player), Paused);

        QTest::keyClick(preview.ui.window(), Qt::Key_Space);
        QTRY_COMPARE(state(player), Playing);
        QSignalSpy changes(player.data(),
                           SIGNAL(playbackStateChanged(QMediaPlayer::PlaybackState)));
        QVERIFY(changes.isValid());
        QVERIFY(preview.ui.click("preview-done"));
        QTRY_VERIFY(player.isNull()); // released with the sheet
        // Paused first: nothing plays on while the player goes.
        QVERIFY(!changes.isEmpty());
        QCOMPARE(changes.first().first().toInt(), int(Paused));
    }

    // The Live control plays the motion once, without sound, then the still
    // is back.
    void liveControlPlaysTheMotionOnce() {
        QVERIFY(QFile::exists(kClip));
        Preview preview{{withVideo(photo("live", 3, 2'000'000, 1, kSubtypeLivePhoto), kClip)}};
        MediaItem item = libraryItem("live", MediaKind::photo);
        item.isLive = true;
        QVERIFY(preview.open({item}));
        QVERIFY(preview.show("live"));
        QVERIFY(!preview.ui.shows("preview-controls")); // a photo, not a video
        QPointer<QObject> motion = preview.player("preview-motion");
        QVERIFY(motion);
        // Muted: the motion has no sound output at all.
        QCOMPARE(motion->property("audioOutput").value<QObject*>(), nullptr);
        QVERIFY(!preview.showsVideo("preview-motion-video"));
        QVERIFY(preview.ui.click("preview-live"));
        QTRY_COMPARE(state(motion), Playing);
        QVERIFY(preview.showsVideo("preview-motion-video"));
        QTRY_COMPARE_WITH_TIMEOUT(state(motion), Stopped, 15000);
        QCOMPARE(status(motion), EndOfMedia);
        QVERIFY(!preview.showsVideo("preview-motion-video"));
        QVERIFY(preview.showsPicture());
        QCOMPARE(preview.problem(), QString());
    }

    // Videos that cannot be played keep their picture and say why in one line.
    void unplayableVideoShowsPictureAndWhy_data() {
        QTest::addColumn<QString>("location");    // "" for none
        QTest::addColumn<QByteArray>("contents"); // written there when not empty
        QTest::addColumn<QString>("line");
        QTest::newRow("file gone") << "gone.mp4" << QByteArray() << PreviewSession::videoGone();
        QTest::newRow("not a video") << "broken.mp4" << QByteArray("this is no video\n", 17)
                                     << PreviewSession::videoUnsupported();
        QTest::newRow("a folder") << "folder.mp4" << QByteArray()
                                  << PreviewSession::videoUnreadable();
    }
    void unplayableVideoShowsPictureAndWhy() {
        QFETCH(QString, location);
        QFETCH(QByteArray, contents);
        QFETCH(QString, line);
        QTemporaryDir dir;
        const QString path = dir.filePath(location);
        if (!contents.isEmpty()) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(contents);
        }
        if (location.startsWith("folder"))
            QVERIFY(QDir(dir.path()).mkdir(location));
        Preview preview{{withVideo(video("v", 300'000, 1), path)}};
        QVERIFY(preview.open({libraryItem("v", MediaKind::video)}));
        QVERIFY(preview.show("v"));
        QTRY_COMPARE(preview.problem(), line);
        QVERIFY(preview.showsPicture());
        QVERIFY(!preview.showsVideo());
        QVERIFY(!preview.ui.shows("preview-controls"));
        // Space does nothing harmful on a video that cannot play.
        QTest::keyClick(preview.ui.window(), Qt::Key_Space);
        QCOMPARE(preview.problem(), line);
        QVERIFY(!preview.showsVideo());
    }

    // A tile's preview button and Return on the review screen open the
    // sheet; closing it leaves the selection as it was.
    void reviewScreenOpensThePreview() {
        UiHarness ui{clutteredLibrary(2)};
        QVERIFY(ui.start());
        ui.model().startScan();
        QVERIFY(QTest::qWaitFor([&] { return !ui.model().scanning() && ui.model().hasResults(); },
                                30000));
        QVERIFY(ui.click("sidebar-duplicates"));
        QTRY_VERIFY(ui.shows("review"));
        const auto marked = ui.model().selection(Category::duplicates).marked;
        QVERIFY(ui.click("look-closer"));
        QTRY_VERIFY(ui.shows("preview-done"));
        QCOMPARE(ui.text("preview-position"), "1 of 4");
        QTest::keyClick(ui.window(), Qt::Key_Right);
        QCOMPARE(ui.text("preview-position"), "2 of 4");
        ui.screenshot("preview-photo");
        QTest::keyClick(ui.window(), Qt::Key_Escape);
        QTRY_VERIFY(!ui.shows("preview-done"));
        QCOMPARE(ui.model().selection(Category::duplicates).marked, marked);
    }
};

QTEST_MAIN(PreviewTest)
#include "PreviewTest.moc"
