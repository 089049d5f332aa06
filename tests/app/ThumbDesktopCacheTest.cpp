// The desktop's shared thumbnail cache: URIs spelled as GLib spells them,
// entries trusted only while they match the file, written privately and
// atomically.
#include "app/thumbnails/DesktopThumbnails.hpp"
#include "app/thumbnails/ThumbLoader.hpp"

#include <filesystem>
#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>
#include <utime.h>

using namespace quillaby;
namespace fs = std::filesystem;

namespace {

constexpr long long kPhotoMTime = 1'700'000'000;

int modeOf(const fs::path& p) {
    struct stat st {};
    return ::stat(p.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 0777) : -1;
}

ThumbLoader::Options sharing(const fs::path& root) {
    ThumbLoader::Options options;
    options.desktopCache = root;
    return options;
}

void savePng(const fs::path& path, QImage image) {
    QVERIFY(image.save(QString::fromStdString(path.string()), "PNG"));
}

} // namespace

class ThumbDesktopCacheTest : public QObject {
    Q_OBJECT

private slots:
    void fileUriIsSpelledAsGLibSpellsIt() {
        // What `gio info` prints for this name.
        const fs::path path("/tmp/urit/a b#?;[]!$&()*+,=:@~%^{}|`\"<>\\ \xC3\xA9 \xE9'");
        QCOMPARE(DesktopThumbnails::fileUri(path),
                 QByteArray("file:///tmp/urit/"
                            "a%20b%23%3F%3B%5B%5D!$&()*+,=:@~%25%5E%7B%7D%7C%60%22%3C%3E%5C%20%C3%"
                            "A9%20%E9'"));
        // The entry's name is the MD5 of that URI.
        DesktopThumbnails cache("/c/thumbnails");
        QCOMPARE(cache.entryPath("/home/u/a.png", 256).string(),
                 "/c/thumbnails/large/" +
                     QCryptographicHash::hash("file:///home/u/a.png", QCryptographicHash::Md5)
                         .toHex()
                         .toStdString() +
                     ".png");
    }

    void entriesAreUsedOnlyWhileTheyMatch_data() {
        QTest::addColumn<int>("bucket");         // where the test puts an entry; 0: none
        QTest::addColumn<QString>("uri");        // "" for the photo's own
        QTest::addColumn<long long>("mtimeOff"); // entry's Thumb::MTime minus the file's
        QTest::addColumn<bool>("corrupt");
        QTest::addColumn<bool>("used");
        QTest::newRow("large, matching") << 256 << "" << 0LL << false << true;
        QTest::newRow("x-large, matching") << 512 << "" << 0LL << false << true;
        QTest::newRow("x-large, file changed since") << 512 << "" << 1LL << false << false;
        QTest::newRow("x-large, older than the file") << 512 << "" << -3600LL << false << false;
        QTest::newRow("x-large, another file's")
            << 512 << "file:///elsewhere.png" << 0LL << false << false;
        QTest::newRow("x-large, corrupt") << 512 << "" << 0LL << true << false;
        QTest::newRow("normal: too small for 320") << 128 << "" << 0LL << false << false;
        QTest::newRow("none") << 0 << "" << 0LL << false << false;
    }
    void entriesAreUsedOnlyWhileTheyMatch() {
        QFETCH(int, bucket);
        QFETCH(QString, uri);
        QFETCH(long long, mtimeOff);
        QFETCH(bool, corrupt);
        QFETCH(bool, used);
        QTemporaryDir dir;
        const fs::path root = fs::path(dir.path().toStdString()) / "thumbnails";
        const fs::path photo = fs::path(dir.path().toStdString()) / "photo.png";
        QImage blue(800, 600, QImage::Format_RGB32);
        blue.fill(Qt::blue);
        savePng(photo, blue);
        const utimbuf times{kPhotoMTime, kPhotoMTime};
        QCOMPARE(::utime(photo.c_str(), &times), 0);

        DesktopThumbnails desktop(root);
        const fs::path entry = desktop.entryPath(photo, bucket > 0 ? bucket : 512);
        if (bucket > 0) {
            fs::create_directories(entry.parent_path());
            if (corrupt) {
                QFile f(QString::fromStdString(entry.string()));
                QVERIFY(f.open(QIODevice::WriteOnly));
                f.write("\x89PNG\r\n\x1a\n not really");
            } else {
                QImage red(bucket, bucket * 3 / 4, QImage::Format_RGB32);
                red.fill(Qt::red);
                red.setText("Thumb::URI",
                            uri.isEmpty() ? QString::fromLatin1(DesktopThumbnails::fileUri(photo))
                                          : uri);
                red.setText("Thumb::MTime", QString::number(kPhotoMTime + mtimeOff));
                savePng(entry, red);
            }
        }

        ThumbLoader loader(sharing(root));
        const QImage shown = loader.make({ThumbUrl::Target::Kind::file, photo.string()}, 320);
        QVERIFY(!shown.isNull());
        QCOMPARE(shown.pixelColor(0, 0), used ? QColor(Qt::red) : QColor(Qt::blue));
        QCOMPARE(loader.counts().fromDesktopCache, used ? 1 : 0);
        QCOMPARE(loader.counts().decoded, used ? 0 : 1);
        if (used)
            return;
        // A decoded picture is stored for the file manager, at the largest size written.
        const fs::path written = desktop.entryPath(photo, 256);
        QCOMPARE(loader.counts().desktopWrites, 1);
        QImage stored;
        QVERIFY(stored.load(QString::fromStdString(written.string()), "PNG"));
        QCOMPARE(stored.text("Thumb::URI").toLatin1(), DesktopThumbnails::fileUri(photo));
        QCOMPARE(stored.text("Thumb::MTime"), QString::number(kPhotoMTime));
        // Made at the size asked, then fitted: the long side exact, the short one rounded.
        QCOMPARE(stored.width(), 256);
        QVERIFY(qAbs(stored.height() - 192) <= 1);
        QCOMPARE(stored.pixelColor(0, 0), QColor(Qt::blue));
        QCOMPARE(modeOf(written), 0600);
        if (bucket == 0)
            QCOMPARE(modeOf(written.parent_path()), 0700);
        // No temporary file is left beside it.
        int files = 0;
        for ([[maybe_unused]] const auto& e : fs::directory_iterator(written.parent_path()))
            ++files;
        QCOMPARE(files, 1);
        // The next loader takes it from there.
        ThumbLoader next(sharing(root));
        QVERIFY(!next.make({ThumbUrl::Target::Kind::file, photo.string()}, 320).isNull());
        QCOMPARE(next.counts().decoded, 0);
    }
};

QTEST_GUILESS_MAIN(ThumbDesktopCacheTest)
#include "ThumbDesktopCacheTest.moc"
