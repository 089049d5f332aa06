#include "media/ImageDecoder.hpp"

#include "Fixtures.hpp"
#include "media/Decoders.hpp"
#include "support/PhotoEdits.hpp"

#include <array>
#include <cmath>
#include <csetjmp>
#include <future>
#include <gtest/gtest.h>
#include <png.h>
#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageWriter>
#include <string>
#include <vector>

namespace quillaby {
namespace {

using test::Bytes;
using test::quadrants;
using testing::TempDir;

enum Colour { R, G, B, W };

// The colours at the top-left, top-right, bottom-left and bottom-right of
// the red/green/blue/white quadrant picture once orientation o is applied.
const std::array<std::array<Colour, 4>, 9> kCorners{{
    {},
    {R, G, B, W}, // 1 as stored
    {G, R, W, B}, // 2 mirrored
    {W, B, G, R}, // 3 turned 180 degrees
    {B, W, R, G}, // 4 flipped
    {R, B, G, W}, // 5 transposed
    {B, R, W, G}, // 6 turned 90 degrees clockwise
    {W, G, B, R}, // 7 transversed
    {G, W, R, B}, // 8 turned 90 degrees anticlockwise
}};

bool near(test::Rgb c, Colour want) {
    static const test::Rgb ref[] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};
    const test::Rgb r = ref[want];
    return std::abs(c.r - r.r) < 60 && std::abs(c.g - r.g) < 60 && std::abs(c.b - r.b) < 60;
}

// Checks size and the four quadrant colours of a decoded quadrant picture.
void expectQuadrants(const std::optional<Picture>& p, int width, int height, int orientation,
                     const std::string& what) {
    ASSERT_TRUE(p.has_value()) << what;
    ASSERT_TRUE(p->isValid()) << what;
    EXPECT_EQ(p->width, width) << what;
    EXPECT_EQ(p->height, height) << what;
    const auto& want = kCorners[static_cast<std::size_t>(orientation)];
    const int x0 = p->width / 4, x1 = p->width * 3 / 4, y0 = p->height / 4, y1 = p->height * 3 / 4;
    EXPECT_TRUE(near(test::colourAt(*p, x0, y0), want[0])) << what << " top left";
    EXPECT_TRUE(near(test::colourAt(*p, x1, y0), want[1])) << what << " top right";
    EXPECT_TRUE(near(test::colourAt(*p, x0, y1), want[2])) << what << " bottom left";
    EXPECT_TRUE(near(test::colourAt(*p, x1, y1), want[3])) << what << " bottom right";
}

TEST(ImageDecoder, DecodesEachFormatFittedInsideTheAskedSquare) {
    const TempDir dir;
    const Picture source = quadrants(240, 120);
    struct Case {
        std::string name;
        Bytes bytes;
    };
    const std::vector<Case> cases{
        {"a.jpg", test::encodeQt(source, "jpg")},   {"a.png", test::encodeQt(source, "png")},
        {"a.webp", test::encodeQt(source, "webp")}, {"a.gif", test::encodeQt(source, "gif")},
        {"a.tiff", test::encodeQt(source, "tiff")}, {"a.bmp", test::encodeQt(source, "bmp")},
        {"a.heic", test::encodeHeic(source)},
    };
    for (const Case& c : cases) {
        const auto file = dir.write(c.name, c.bytes);
        expectQuadrants(decodeImage(file, 60), 60, 30, 1, c.name + " shrunk");
        // Asked for more than there is: the picture keeps its size.
        expectQuadrants(decodeImage(file, 1000), 240, 120, 1, c.name + " not enlarged");
    }
}

// Encodes an image with Qt's writer as it stands (its format decides the
// file's layout: grey, palette, 16 bits, alpha).
Bytes written(const QImage& image, const char* format, int quality = 90) {
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setQuality(quality);
    if (!writer.write(image)) {
        throw std::runtime_error("could not encode the fixture");
    }
    return Bytes(data.begin(), data.end());
}

// An interlaced (Adam7) RGBA PNG, which Qt cannot write.
Bytes interlacedPng(const QImage& image) {
    const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888);
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    std::vector<png_bytep> rows;
    for (int y = 0; y < rgba.height(); ++y) {
        rows.push_back(const_cast<png_bytep>(rgba.constScanLine(y)));
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        throw std::runtime_error("could not encode the interlaced fixture");
    }
    png_set_write_fn(
        png, &out,
        [](png_structp p, png_bytep data, png_size_t n) {
            auto* bytes = static_cast<Bytes*>(png_get_io_ptr(p));
            bytes->insert(bytes->end(), data, data + n);
        },
        nullptr);
    png_set_IHDR(png, info, static_cast<png_uint_32>(rgba.width()),
                 static_cast<png_uint_32>(rgba.height()), 8, PNG_COLOR_TYPE_RGBA,
                 PNG_INTERLACE_ADAM7, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_rows(png, info, rows.data());
    png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

// A pixel's colour composited over white, as the measurements see it.
test::Rgb overWhite(const std::uint8_t* rgba) {
    const auto mix = [&](int c) { return (rgba[c] * rgba[3] + 255 * (255 - rgba[3]) + 127) / 255; };
    return {mix(0), mix(1), mix(2)};
}

// PNG and WebP are read by their own libraries, row by row and scaled while
// decoding, with Qt's plugins only for what those leave. Whatever the layout
// of the file, the picture must be the one Qt reads: same size, same colours
// over white (straight, not premultiplied; palettes, grey, 16 bits and
// transparency expanded), and shrunk to the same colours.
TEST(ImageDecoder, PngAndWebpOfEveryLayoutGiveThePictureQtReads) {
    const TempDir dir;
    // Opaque quadrants, with a band across the middle: on the left fully
    // transparent over a hidden black, which must not darken anything once
    // composited; on the right a translucent red.
    QImage alpha = testing::toQImage(quadrants(120, 80)).convertToFormat(QImage::Format_ARGB32);
    for (int y = 30; y < 50; ++y) {
        for (int x = 0; x < 120; ++x) {
            alpha.setPixel(x, y, x < 60 ? qRgba(0, 0, 0, 0) : qRgba(255, 0, 0, 100));
        }
    }
    const QImage opaque = testing::toQImage(quadrants(120, 80));
    QImage palette = opaque.convertToFormat(QImage::Format_Indexed8);
    QImage paletteAlpha = alpha.convertToFormat(QImage::Format_Indexed8);
    struct Case {
        std::string name;
        Bytes bytes;
        bool ours; // read by libpng or libwebp, not left to Qt
    };
    const std::vector<Case> cases{
        {"rgb.png", written(opaque.convertToFormat(QImage::Format_RGB32), "png"), true},
        {"rgba.png", written(alpha, "png"), true},
        {"grey.png", written(opaque.convertToFormat(QImage::Format_Grayscale8), "png"), true},
        {"grey16.png", written(opaque.convertToFormat(QImage::Format_Grayscale16), "png"), true},
        {"mono.png", written(opaque.convertToFormat(QImage::Format_Mono), "png"), true},
        {"palette.png", written(palette, "png"), true},
        {"palette-alpha.png", written(paletteAlpha, "png"), true},
        {"rgba64.png", written(alpha.convertToFormat(QImage::Format_RGBA64), "png"), true},
        {"interlaced.png", interlacedPng(alpha), false},
        {"lossy.webp", written(opaque, "webp", 80), true},
        {"lossless-alpha.webp", written(alpha, "webp", 100), true},
    };
    for (const Case& c : cases) {
        const auto file = dir.write(c.name, c.bytes);
        QImage qt(QString::fromStdString(file.string()));
        ASSERT_FALSE(qt.isNull()) << c.name;
        qt = qt.convertToFormat(QImage::Format_RGBA8888);
        const bool png = c.name.ends_with(".png");
        const auto own =
            png ? detail::decodePng(c.bytes, 1, 1000) : detail::decodeWebp(c.bytes, 1, 1000);
        EXPECT_EQ(own.has_value(), c.ours) << c.name;
        const auto full = c.ours ? own : decodeImage(file, 1000);
        ASSERT_TRUE(full) << c.name;
        ASSERT_EQ(full->width, qt.width()) << c.name;
        ASSERT_EQ(full->height, qt.height()) << c.name;
        const Picture ours = test::rgba(*full);
        int worst = 0;
        for (int y = 0; y < qt.height(); ++y) {
            for (int x = 0; x < qt.width(); ++x) {
                const test::Rgb a = overWhite(qt.constScanLine(y) + x * 4);
                const test::Rgb b =
                    overWhite(ours.pixels.data() + (static_cast<std::size_t>(y) * 120 + x) * 4);
                worst = std::max(
                    {worst, std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
            }
        }
        EXPECT_LE(worst, 2) << c.name << ": largest difference from Qt's picture";

        // Shrunk to a third: the transparent half of the band stays white,
        // the quadrants keep their colours.
        const auto small = decodeImage(file, 40);
        ASSERT_TRUE(small) << c.name;
        ASSERT_EQ(small->width, 40) << c.name;
        ASSERT_EQ(small->height, 27) << c.name;
        const Picture s = test::rgba(*small);
        const auto at = [&](int x, int y) {
            return overWhite(s.pixels.data() + (static_cast<std::size_t>(y) * 40 + x) * 4);
        };
        const bool banded = c.name.find("alpha") != std::string::npos ||
                            c.name == "interlaced.png" || c.name == "rgba64.png";
        if (banded) {
            const test::Rgb hidden = at(8, 13);
            EXPECT_GE(std::min({hidden.r, hidden.g, hidden.b}), 250) << c.name << " hidden black";
            // What the file holds there (a palette may have lost the red).
            const test::Rgb want = overWhite(qt.constScanLine(40) + 90 * 4);
            const test::Rgb red = at(30, 13);
            EXPECT_NEAR(red.r, want.r, 6) << c.name << " translucent red";
            EXPECT_NEAR(red.g, want.g, 6) << c.name << " translucent red";
            EXPECT_NEAR(red.b, want.b, 6) << c.name << " translucent red";
        }
        EXPECT_TRUE(near(at(5, 4), R) || c.name.find("grey") != std::string::npos ||
                    c.name == "mono.png")
            << c.name << " top left";
        EXPECT_TRUE(near(at(34, 23), W)) << c.name << " bottom right";
    }
}

TEST(ImageDecoder, JpegScalesInTheDctDomainToOddSizes) {
    const TempDir dir;
    const auto file = dir.write("big.jpg", test::encodeQt(quadrants(1600, 1200), "jpg"));
    for (const auto& [side, w, h] :
         std::vector<std::array<int, 3>>{{360, 360, 270}, {100, 100, 75}, {7, 7, 5}}) {
        expectQuadrants(decodeImage(file, side), w, h, 1, "side " + std::to_string(side));
    }
}

TEST(ImageDecoder, AppliesExifOrientationOfJpeg) {
    const TempDir dir;
    const Bytes jpeg = test::encodeQt(quadrants(80, 40), "jpg");
    for (int o = 1; o <= 8; ++o) {
        const auto file =
            dir.write("o" + std::to_string(o) + ".jpg", test::withExifOrientation(jpeg, o));
        const bool turned = o >= 5;
        expectQuadrants(decodeImage(file, 400), turned ? 40 : 80, turned ? 80 : 40, o,
                        "orientation " + std::to_string(o));
    }
}

TEST(ImageDecoder, AppliesOrientationOfWebpTiffAndHeicOnce) {
    const TempDir dir;
    const Picture source = quadrants(80, 40);
    const Bytes webp = test::encodeQt(source, "webp");
    for (int o : {3, 6, 8}) {
        const std::string n = std::to_string(o);
        const bool turned = o >= 5;
        const int w = turned ? 40 : 80, h = turned ? 80 : 40;
        expectQuadrants(
            decodeImage(
                dir.write("o" + n + ".webp", test::webpWithExifOrientation(webp, 80, 40, o)), 400),
            w, h, o, "webp " + n);
        expectQuadrants(
            decodeImage(dir.write("o" + n + ".tiff", test::encodeQt(source, "tiff", 90, o)), 400),
            w, h, o, "tiff " + n);
        // The EXIF block repeats the rotation properties; it must not turn the picture twice.
        expectQuadrants(
            decodeImage(dir.write("o" + n + ".heic", test::encodeHeic(source, o, o)), 400), w, h, o,
            "heic " + n);
    }
}

TEST(ImageDecoder, RecognisesTheFormatByContentNotByName) {
    const TempDir dir;
    const Picture source = quadrants(64, 32);
    expectQuadrants(decodeImage(dir.write("png-named.jpg", test::encodeQt(source, "png")), 64), 64,
                    32, 1, "png");
    expectQuadrants(decodeImage(dir.write("jpeg-named.heic", test::encodeQt(source, "jpg")), 64),
                    64, 32, 1, "jpeg");
    expectQuadrants(decodeImage(dir.write("heic-without-extension", test::encodeHeic(source)), 64),
                    64, 32, 1, "heic");
}

TEST(ImageDecoder, EmbeddedHeicThumbnailOnlyWhenAllowedAndLargeEnough) {
    const TempDir dir;
    // The thumbnail is a different picture, so it is plain which one came back.
    const Picture thumb = quadrants(800, 400); // stored scaled to 400 x 200
    Picture black = quadrants(800, 400);
    std::fill(black.pixels.begin(), black.pixels.end(), 0);
    for (std::size_t i = 3; i < black.pixels.size(); i += 4) {
        black.pixels[i] = 255;
    }
    const auto file = dir.write("thumb.heic", test::encodeHeic(black, 1, 0, thumb, 400));
    expectQuadrants(decodeImage(file, 360, {.allowEmbeddedPreview = true}), 360, 180, 1, "preview");
    const auto full = decodeImage(file, 360);
    ASSERT_TRUE(full);
    EXPECT_EQ(test::colourAt(*full, 10, 10).r, 0) << "the full image without permission";
    // Asking for more than the thumbnail holds decodes the image itself.
    const auto large = decodeImage(file, 600, {.allowEmbeddedPreview = true});
    ASSERT_TRUE(large);
    EXPECT_EQ(large->width, 600);
    EXPECT_LT(test::colourAt(*large, 10, 10).r, 20);
}

TEST(ImageDecoder, RealCameraFilesDecodeUpright) {
    // exiv2's test JPEG is stored 150 x 91 with orientation 6; Stonehenge.heic is an
    // image written by a phone-camera pipeline.
    const std::filesystem::path data = QUILLABY_MEDIA_TEST_DATA;
    const auto jpeg = decodeImage(data / "exiv2-bug1202.jpg", 360);
    ASSERT_TRUE(jpeg);
    EXPECT_EQ(jpeg->width, 91);
    EXPECT_EQ(jpeg->height, 150);
    const auto heic = decodeImage(data / "Stonehenge.heic", 360);
    ASSERT_TRUE(heic);
    EXPECT_EQ(heic->width, 300);
    EXPECT_EQ(heic->height, 200);
}

// Sony's .HIF codes its 320 x 212 thumbnail as 320 x 256 and its
// 1616 x 1080 one as 1664 x 1088, padding below and right; the picture itself
// is 8640 x 5760. Each thumbnail is cut to its declared size instead of
// decoding the whole picture, and both show the same scene in the same place.
TEST(ImageDecoder, PaddedCameraThumbnailIsCutToItsDeclaredSize) {
    const std::filesystem::path file = std::filesystem::path(QUILLABY_MEDIA_TEST_DATA) / "Sony.HIF";
    const auto small = decodeImage(file, 360, {.allowEmbeddedPreview = true});
    ASSERT_TRUE(small);
    EXPECT_EQ(small->width, 320);
    EXPECT_EQ(small->height, 212);
    const auto large = decodeImage(file, 1616, {.allowEmbeddedPreview = true});
    ASSERT_TRUE(large);
    EXPECT_EQ(large->width, 1616);
    EXPECT_EQ(large->height, 1080);

    // Mean colour of each cell of a 12 x 8 grid over the whole picture: a cut
    // in the wrong place, or padding left in, moves the scene in one of them.
    const auto cells = [](const Picture& p) {
        std::vector<double> out;
        for (int cy = 0; cy < 8; ++cy) {
            for (int cx = 0; cx < 12; ++cx) {
                double sum = 0;
                int n = 0;
                for (int y = cy * p.height / 8; y < (cy + 1) * p.height / 8; y += 2) {
                    for (int x = cx * p.width / 12; x < (cx + 1) * p.width / 12; x += 2) {
                        const auto c = test::colourAt(p, x, y);
                        sum += c.r + c.g + c.b;
                        ++n;
                    }
                }
                out.push_back(sum / (3.0 * n));
            }
        }
        return out;
    };
    const auto a = cells(*small), b = cells(*large);
    double difference = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        difference += std::abs(a[i] - b[i]) / static_cast<double>(a.size());
    }
    EXPECT_LT(difference, 6.0) << "mean difference of the cells' grey levels";
}

TEST(ImageDecoder, BadInputGivesNothingAndPrintsNothing) {
    const TempDir dir;
    const Picture source = quadrants(300, 200);
    struct Case {
        std::string name;
        Bytes bytes;
    };
    std::vector<Case> cases{
        {"empty.jpg", {}},
        {"text.jpg", Bytes{'h', 'e', 'l', 'l', 'o', '\n'}},
        {"text.png", Bytes(4000, 'x')},
        {"huge.jpg", test::jpegWithSize(test::encodeQt(source, "jpg"), 60000, 60000)},
        {"huge.png", test::pngWithSize(test::encodeQt(source, "png"), 60000, 60000)},
        {"huge.gif", [&] {
             Bytes gif = test::encodeQt(source, "gif");
             gif[6] = gif[7] = gif[8] = gif[9] = 0xFF;
             return gif;
         }()}};
    for (const char* format : {"jpg", "png", "webp", "gif", "tiff", "bmp", "heic"}) {
        const Bytes whole = std::string_view(format) == "heic" ? test::encodeHeic(source)
                                                               : test::encodeQt(source, format);
        cases.push_back(
            {std::string("truncated.") + format,
             Bytes(whole.begin(), whole.begin() + static_cast<long>(whole.size() / 2))});
        cases.push_back(
            {std::string("head-only.") + format, Bytes(whole.begin(), whole.begin() + 40)});
        Bytes corrupt = whole;
        for (std::size_t i = 12; i < corrupt.size(); i += 7) {
            corrupt[i] = static_cast<std::uint8_t>(corrupt[i] * 31 + 17);
        }
        cases.push_back({std::string("corrupt.") + format, corrupt});
    }
    for (const Case& c : cases) {
        const auto file = dir.write(c.name, c.bytes);
        test::OutputCapture capture;
        const auto p = decodeImage(file, 360);
        const auto previewed = decodeImage(file, 360, {.allowEmbeddedPreview = true});
        const std::string printed = capture.finish();
        EXPECT_FALSE(p.has_value()) << c.name;
        EXPECT_FALSE(previewed.has_value()) << c.name;
        EXPECT_EQ(printed, "") << c.name;
    }
    EXPECT_FALSE(decodeImage(dir.path() / "missing.jpg", 360));
    EXPECT_FALSE(decodeImage(dir.path(), 360)) << "a folder";
    EXPECT_FALSE(decodeImage(dir.write("ok.png", test::encodeQt(source, "png")), 0))
        << "no size asked";
}

TEST(ImageDecoder, ManyThreadsAtOnceGiveTheSamePictures) {
    const TempDir dir;
    const Picture source = quadrants(400, 300);
    std::vector<std::filesystem::path> files{dir.write("a.jpg", test::encodeQt(source, "jpg")),
                                             dir.write("a.png", test::encodeQt(source, "png")),
                                             dir.write("a.webp", test::encodeQt(source, "webp")),
                                             dir.write("a.heic", test::encodeHeic(source)),
                                             dir.write("a.tiff", test::encodeQt(source, "tiff"))};
    std::vector<Picture> expected;
    for (const auto& f : files) {
        expected.push_back(decodeImage(f, 100).value());
    }
    std::vector<std::future<bool>> runs;
    for (int t = 0; t < 6; ++t) {
        runs.push_back(std::async(std::launch::async, [&] {
            bool same = true;
            for (int round = 0; round < 4; ++round) {
                for (std::size_t i = 0; i < files.size(); ++i) {
                    same = same && decodeImage(files[i], 100) == expected[i];
                }
            }
            return same;
        }));
    }
    for (auto& r : runs) {
        EXPECT_TRUE(r.get());
    }
}

} // namespace
} // namespace quillaby
