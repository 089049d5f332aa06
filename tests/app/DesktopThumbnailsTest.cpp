// The desktop's shared thumbnails as the desktop itself reads and writes
// them: entries Quillaby writes are valid for GLib (what GNOME's file
// manager asks), and entries GNOME's thumbnail factory writes (gdk-pixbuf
// with tEXt keys) are used by Quillaby.
//
// GLib reads the cache folder from XDG_CACHE_HOME once per process, so the
// whole test shares one cache and each case its own photo.

// GLib's headers name struct members "signals", so this test is built
// without Qt's keywords (QT_NO_KEYWORDS).
#include "app/thumbnails/DesktopThumbnails.hpp"

#include <cstdlib>
#include <filesystem>
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gio/gio.h>
#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <utime.h>

using namespace quillaby;
namespace fs = std::filesystem;

namespace {

constexpr long long kPhotoMTime = 1'700'000'000;

enum class Writer { quillaby, gdkPixbuf, compressedKeys };

struct GlibView {
    bool valid = false;
    QString path;
};

GlibView askGlib(const fs::path& photo) {
    GlibView view;
    GFile* file = g_file_new_for_path(photo.c_str());
    GFileInfo* info =
        g_file_query_info(file, "thumbnail::*", G_FILE_QUERY_INFO_NONE, nullptr, nullptr);
    if (info) {
        view.valid = g_file_info_get_attribute_boolean(info, G_FILE_ATTRIBUTE_THUMBNAIL_IS_VALID);
        if (const char* path =
                g_file_info_get_attribute_byte_string(info, G_FILE_ATTRIBUTE_THUMBNAIL_PATH))
            view.path = QString::fromLocal8Bit(path);
        g_object_unref(info);
    }
    g_object_unref(file);
    return view;
}

// What GNOME's thumbnail factory does: gdk-pixbuf's PNG writer with the keys
// as tEXt options.
bool writeWithGdkPixbuf(const fs::path& entry, const QByteArray& uri, int side) {
    GdkPixbuf* picture = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, side, side * 3 / 4);
    gdk_pixbuf_fill(picture, 0xff0000ffu);
    const QByteArray mtime = QByteArray::number(kPhotoMTime);
    GError* error = nullptr;
    const gboolean saved =
        gdk_pixbuf_save(picture, entry.c_str(), "png", &error, "tEXt::Thumb::URI", uri.constData(),
                        "tEXt::Thumb::MTime", mtime.constData(), nullptr);
    if (error)
        g_error_free(error);
    g_object_unref(picture);
    return saved;
}

} // namespace

Q_DECLARE_METATYPE(Writer)

class DesktopThumbnailsTest : public QObject {
    Q_OBJECT

public:
    explicit DesktopThumbnailsTest(fs::path root) : root_(std::move(root)) {}

private Q_SLOTS:
    void entriesAreSharedWithGlib_data() {
        QTest::addColumn<Writer>("writer");
        QTest::addColumn<int>("bucket");
        QTest::addColumn<bool>("changedSince"); // the photo was touched after the entry
        QTest::addColumn<bool>("usedByUs");
        QTest::addColumn<bool>("validForGlib");
        QTest::newRow("ours, normal") << Writer::quillaby << 128 << false << true << true;
        QTest::newRow("ours, large") << Writer::quillaby << 256 << false << true << true;
        QTest::newRow("ours, photo changed since")
            << Writer::quillaby << 256 << true << false << false;
        QTest::newRow("GNOME's, normal") << Writer::gdkPixbuf << 128 << false << true << true;
        QTest::newRow("GNOME's, large") << Writer::gdkPixbuf << 256 << false << true << true;
        QTest::newRow("GNOME's, photo changed since")
            << Writer::gdkPixbuf << 256 << true << false << false;
        // The form Qt's writer gives: still read here, rejected by GLib.
        QTest::newRow("compressed keys") << Writer::compressedKeys << 256 << false << true << false;
    }
    void entriesAreSharedWithGlib() {
        QFETCH(Writer, writer);
        QFETCH(int, bucket);
        QFETCH(bool, changedSince);
        QFETCH(bool, usedByUs);
        QFETCH(bool, validForGlib);

        // A long folder name, so that the URI is long enough for Qt to compress it.
        const fs::path folder = photos_ / "a folder with a name long enough to compress";
        fs::create_directories(folder);
        const fs::path photo = folder / (std::to_string(++cases_) + " photo.png");
        QImage blue(400, 300, QImage::Format_RGB32);
        blue.fill(Qt::blue);
        QVERIFY(blue.save(QString::fromStdString(photo.string()), "PNG"));
        setMTime(photo, kPhotoMTime);

        DesktopThumbnails desktop(root_);
        const fs::path entry = desktop.entryPath(photo, bucket);
        const QByteArray uri = DesktopThumbnails::fileUri(photo);
        QImage red(bucket, bucket * 3 / 4, QImage::Format_RGB32);
        red.fill(Qt::red);
        switch (writer) {
        case Writer::quillaby:
            QVERIFY(desktop.write(photo, bucket, red));
            break;
        case Writer::gdkPixbuf:
            fs::create_directories(entry.parent_path());
            QVERIFY(writeWithGdkPixbuf(entry, uri, bucket));
            break;
        case Writer::compressedKeys: {
            fs::create_directories(entry.parent_path());
            red.setText("Thumb::URI", QString::fromLatin1(uri));
            red.setText("Thumb::MTime", QString::number(kPhotoMTime));
            QVERIFY(red.save(QString::fromStdString(entry.string()), "PNG"));
            QFile saved(QString::fromStdString(entry.string()));
            QVERIFY(saved.open(QIODevice::ReadOnly));
            QVERIFY(saved.readAll().contains("zTXtThumb::URI"));
            break;
        }
        }
        if (changedSince)
            setMTime(photo, kPhotoMTime + 60);

        const QImage ours = desktop.read(photo, bucket);
        QCOMPARE(!ours.isNull(), usedByUs);
        if (usedByUs)
            QCOMPARE(ours.pixelColor(0, 0), QColor(Qt::red));

        const GlibView glib = askGlib(photo);
        QCOMPARE(glib.path, QString::fromStdString(entry.string()));
        QCOMPARE(glib.valid, validForGlib);
    }

    void writtenTextsAreUncompressedChunksAfterTheHeader() {
        QImage one(1, 1, QImage::Format_RGB32);
        one.fill(Qt::green);
        QByteArray png;
        {
            QBuffer buffer(&png);
            buffer.open(QIODevice::WriteOnly);
            QVERIFY(one.save(&buffer, "PNG"));
        }
        const QByteArray uri = "file:///" + QByteArray(200, 'x') + ".png";
        const QByteArray with = DesktopThumbnails::withTextChunks(png, {{"Thumb::URI", uri}});
        QVERIFY(with.indexOf("tEXtThumb::URI") == 8 + 25 + 4);
        QVERIFY(!with.contains("zTXt"));
        // Qt reads it back (its reader checks every chunk's CRC).
        QImage back;
        QVERIFY(back.loadFromData(with, "PNG"));
        QCOMPARE(back.text("Thumb::URI").toLatin1(), uri);
        QCOMPARE(back.pixelColor(0, 0), QColor(Qt::green));
        // What tEXt cannot hold is refused rather than written wrong.
        QVERIFY(DesktopThumbnails::withTextChunks(png, {{"Thumb::URI", QByteArray("a\0b", 3)}})
                    .isEmpty());
        QVERIFY(DesktopThumbnails::withTextChunks(png, {{QByteArray(80, 'k'), "v"}}).isEmpty());
        QVERIFY(DesktopThumbnails::withTextChunks("not a png", {}).isEmpty());
    }

    void onlyTheTilesSizesAreWritten_data() {
        QTest::addColumn<int>("side");
        QTest::addColumn<int>("bucket"); // 0: none
        QTest::newRow("small tile") << 100 << 128;
        QTest::newRow("tile") << 200 << 256;
        // A 160-point tile at double resolution: large, which read() takes for it.
        QTest::newRow("tile at 2x") << 320 << 256;
        QTest::newRow("preview") << 1800 << 0;
    }
    void onlyTheTilesSizesAreWritten() {
        QFETCH(int, side);
        QFETCH(int, bucket);
        QCOMPARE(DesktopThumbnails::bucketFor(side).value_or(0), bucket);
    }

    void xLargeIsNotWritten() {
        QTemporaryDir dir;
        const fs::path photo = fs::path(dir.path().toStdString()) / "p.png";
        QVERIFY(QImage(8, 8, QImage::Format_RGB32).save(QString::fromStdString(photo.string())));
        DesktopThumbnails desktop(fs::path(dir.path().toStdString()) / "thumbnails");
        QImage picture(512, 384, QImage::Format_RGB32);
        picture.fill(Qt::gray);
        QVERIFY(!desktop.write(photo, 512, picture));
        QVERIFY(!fs::exists(desktop.entryPath(photo, 512)));
    }

private:
    static void setMTime(const fs::path& file, long long mtime) {
        const utimbuf times{static_cast<time_t>(mtime), static_cast<time_t>(mtime)};
        QCOMPARE(::utime(file.c_str(), &times), 0);
    }

    fs::path root_;
    fs::path photos_ = root_.parent_path().parent_path() / "photos";
    int cases_ = 0;
};

int main(int argc, char* argv[]) {
    QTemporaryDir home;
    const fs::path cache = fs::path(home.path().toStdString()) / "cache";
    // Before GLib first asks for it.
    ::setenv("XDG_CACHE_HOME", cache.c_str(), 1);
    QCoreApplication application(argc, argv);
    DesktopThumbnailsTest test(cache / "thumbnails");
    return QTest::qExec(&test, argc, argv);
}

#include "DesktopThumbnailsTest.moc"
