// The thumbnail loader: what it caches, what it never decodes, icons for
// other files, and addresses that survive any file name through the engine.
#include "app/thumbnails/ThumbLoader.hpp"

#include "app/thumbnails/ThumbProvider.hpp"
#include "app/thumbnails/ThumbUrl.hpp"
#include "library/InMemoryLibrary.hpp"

#include <fstream>
#include <future>
#include <memory>
#include <QBuffer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QTemporaryDir>
#include <QTest>
#include <unistd.h>

using namespace quillaby;
using Target = ThumbUrl::Target;

namespace {

Picture solid(int w, int h) {
    Picture p{w, h, Picture::Format::Rgba8, {}};
    p.pixels.assign(static_cast<std::size_t>(w) * h * 4, 200);
    return p;
}

ThumbLoader::Options over(PhotoLibrary* library, int threads = 0) {
    ThumbLoader::Options options;
    options.library = library;
    options.threads = threads;
    return options;
}

InMemoryLibrary::Asset asset(const std::string& id, InMemoryLibrary::PictureMaker make) {
    InMemoryLibrary::Asset a;
    a.properties.localIdentifier = id;
    a.properties.mediaType = AssetMediaType::image;
    a.makePicture = std::move(make);
    return a;
}

std::string pathIn(const QTemporaryDir& dir, const std::string& name) {
    return dir.path().toStdString() + "/" + name;
}

void writeBytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// Written by bytes: QFile would turn a name that is not UTF-8 into another name.
void writePng(const std::string& path, QColor colour) {
    QImage image(800, 600, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    QVERIFY(image.save(&buffer, "PNG"));
    writeBytes(path, png.toStdString());
}

} // namespace

class ThumbLoaderTest : public QObject {
    Q_OBJECT

private slots:
    void picturesAreCachedAndCoverTheSide() {
        InMemoryLibrary library(
            {asset("a.jpg", [](int side, Delivery) { return solid(side * 4 / 3, side); })});
        ThumbLoader loader(over(&library));
        const Target target{Target::Kind::asset, "a.jpg"};
        const QImage first = loader.make(target, 320);
        QCOMPARE(first.size(), QSize(426, 320));
        QVERIFY(loader.cache().contains("a.jpg#320"));
        QCOMPARE(loader.make(target, 320), first);
        QCOMPARE(library.counters().displayPictures, 1);
    }

    void aFailureCachesNothing_data() {
        QTest::addColumn<bool>("isAsset");
        QTest::addColumn<QByteArray>("name");
        QTest::newRow("asset without a picture") << true << QByteArray("broken.jpg");
        QTest::newRow("asset no longer there") << true << QByteArray("gone.jpg");
        QTest::newRow("truncated image file") << false << QByteArray("cut.jpg");
        QTest::newRow("missing image file") << false << QByteArray("missing.png");
    }
    void aFailureCachesNothing() {
        QFETCH(bool, isAsset);
        QFETCH(QByteArray, name);
        QTemporaryDir dir;
        writeBytes(pathIn(dir, "cut.jpg"), std::string("\xFF\xD8\xFF\xE0\x00\x10JFIF", 10));
        InMemoryLibrary library({asset("broken.jpg", [](int, Delivery) { return std::nullopt; })});
        ThumbLoader loader(over(&library));
        const Target target = isAsset ? Target{Target::Kind::asset, name.toStdString()}
                                      : Target{Target::Kind::file, pathIn(dir, name.toStdString())};
        QVERIFY(loader.make(target, 320).isNull());
        QVERIFY(loader.make(target, 320).isNull()); // asked again, tried again
        QCOMPARE(loader.cache().count(), 0u);
        QCOMPARE(loader.counts().decoded, 2);
    }

    void cancelledRequestsNeverDecode() {
        std::promise<void> gate;
        std::shared_future<void> open = gate.get_future().share();
        InMemoryLibrary library(
            {asset("busy.jpg",
                   [open](int side, Delivery) {
                       open.wait(); // holds the only worker
                       return solid(side, side);
                   }),
             asset("away.jpg", [](int side, Delivery) { return solid(side, side); })});
        ThumbLoader loader(over(&library, 1));
        std::promise<QImage> busyDone;
        std::promise<QImage> awayDone;
        loader.load({Target::Kind::asset, "busy.jpg"}, 320,
                    [&](const QImage& image) { busyDone.set_value(image); });
        auto away = loader.load({Target::Kind::asset, "away.jpg"}, 320,
                                [&](const QImage& image) { awayDone.set_value(image); });
        away->cancel(); // its delegate scrolled away while it waited
        gate.set_value();
        loader.waitForIdle();
        QVERIFY(!busyDone.get_future().get().isNull());
        QVERIFY(awayDone.get_future().get().isNull()); // answered, with nothing
        QCOMPARE(library.pictureRequests("away.jpg"), 0);
        QCOMPARE(loader.counts().cancelled, 1);
        QVERIFY(!loader.cache().contains("away.jpg#320"));
    }

    void otherFilesShowTheirIcon_data() {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("text") << QByteArray("notes.txt") << QByteArray("shopping list\n");
        // A drawing is not a photo: its icon, not its red square.
        QTest::newRow("svg") << QByteArray("drawing.svg")
                             << QByteArray("<svg xmlns='http://www.w3.org/2000/svg' width='64' "
                                           "height='64'><rect width='64' height='64' "
                                           "fill='#ff0000'/></svg>");
    }
    void otherFilesShowTheirIcon() {
        QFETCH(QByteArray, name);
        QFETCH(QByteArray, bytes);
        QTemporaryDir dir;
        const std::string path = pathIn(dir, name.toStdString());
        writeBytes(path, bytes.toStdString());
        ThumbLoader loader(over(nullptr));
        const QImage icon = loader.make({Target::Kind::file, path}, 128);
        QVERIFY(!icon.isNull());
        QVERIFY(icon.width() <= 128 && icon.height() <= 128);
        QVERIFY(icon.pixelColor(icon.width() / 2, icon.height() / 2) != QColor(Qt::red));
    }

    void anyFileNameRoundTripsThroughTheEngine_data() {
        QTest::addColumn<QByteArray>("name");
        QTest::newRow("plain") << QByteArray("IMG_0001.png");
        QTest::newRow("utf-8") << QByteArray("caf\xC3\xA9 \xE2\x9C\x93.png");
        QTest::newRow("latin-1 byte, not utf-8") << QByteArray("caf\xE9.png");
        QTest::newRow("url syntax") << QByteArray("100% #1?a=b&c.png");
    }
    void anyFileNameRoundTripsThroughTheEngine() {
        QFETCH(QByteArray, name);
        QTemporaryDir dir;
        const std::string path = pathIn(dir, name.toStdString());
        // QTemporaryDir cannot remove a name that is not UTF-8; this goes first.
        const std::unique_ptr<const std::string, void (*)(const std::string*)> removeFile(
            &path, [](const std::string* p) { ::unlink(p->c_str()); });
        writePng(path, Qt::blue);
        const QString url = ThumbUrl::forFile(path);
        QCOMPARE(ThumbUrl::parse(url.mid(QStringLiteral("image://thumb/").size())),
                 std::optional<Target>(Target{Target::Kind::file, path}));
        QCOMPARE(ThumbUrl::parse(ThumbUrl::forAsset(name.toStdString()).mid(14)),
                 std::optional<Target>(Target{Target::Kind::asset, name.toStdString()}));

        ThumbLoader loader(over(nullptr));
        QQmlEngine engine;
        engine.addImageProvider(QStringLiteral("thumb"), new ThumbProvider(loader));
        QQmlComponent component(&engine);
        component.setData("import QtQuick\nImage { asynchronous: true; cache: false; "
                          "sourceSize.width: 64; sourceSize.height: 64 }",
                          QUrl());
        std::unique_ptr<QObject> image(
            component.createWithInitialProperties({{QStringLiteral("source"), QUrl(url)}}));
        QVERIFY2(image, qPrintable(component.errorString()));
        QTRY_COMPARE(image->property("status").toInt(), 1 /* Image.Ready */);
        QCOMPARE(image->property("sourceSize").toSize(), QSize(64, 64));
        QVERIFY(loader.cache().contains(path + "#64"));
    }
};

QTEST_MAIN(ThumbLoaderTest)
#include "ThumbLoaderTest.moc"
