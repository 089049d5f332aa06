#include "media/ImageFile.hpp"

#include "Fixtures.hpp"

#include <gtest/gtest.h>

namespace quillaby {
namespace {

using test::quadrants;

TEST(ImageFile, IsImageByExtensionIgnoringCase) {
    const std::vector<std::pair<const char*, bool>> cases{
        {"a.jpg", true},  {"a.JPG", true},     {"b.jpeg", true},     {"c.Png", true},
        {"d.heic", true}, {"d.HEIF", true},    {"e.webp", true},     {"f.gif", true},
        {"g.tif", true},  {"g.tiff", true},    {"h.bmp", true},      {"i.dng", true},
        {"j.CR2", true},  {"k.nef", true},     {"l.avif", true},     {"m.svg", false},
        {"n.ico", false}, {"o.txt", false},    {"p.mp4", false},     {"q.mov", false},
        {"noext", false}, {"dir/.jpg", false}, {"r.jpg.bak", false}, {"s.", false},
        {"t.pdf", false}};
    for (const auto& [name, want] : cases) {
        EXPECT_EQ(ImageFile::isImage(name), want) << name;
    }
}

TEST(ImageFile, PixelSizeFromHeadersWithoutOrientation) {
    const testing::TempDir dir;
    const Picture source = quadrants(120, 70);
    const auto jpeg = test::encodeQt(source, "jpg");
    struct Case {
        std::string name;
        test::Bytes bytes;
        ImageFile::PixelSize want;
    };
    const std::vector<Case> cases{
        {"a.jpg", jpeg, {120, 70}},
        {"turned.jpg", test::withExifOrientation(jpeg, 6), {120, 70}},
        {"a.png", test::encodeQt(source, "png"), {120, 70}},
        {"a.gif", test::encodeQt(source, "gif"), {120, 70}},
        {"lossy.webp", test::encodeQt(source, "webp", 80), {120, 70}},
        {"lossless.webp", test::encodeQt(source, "webp", 100), {120, 70}},
        {"extended.webp",
         test::webpWithExifOrientation(test::encodeQt(source, "webp"), 120, 70, 6),
         {120, 70}},
        {"a.bmp", test::encodeQt(source, "bmp"), {120, 70}},
        {"a.tiff", test::encodeQt(source, "tiff"), {120, 70}},
        {"a.heic", test::encodeHeic(source), {120, 70}},
        {"huge.png",
         test::pngWithSize(test::encodeQt(source, "png"), 60000, 50000),
         {60000, 50000}},
        {"empty.jpg", {}, {0, 0}},
        {"text.png", test::Bytes(100, 'a'), {0, 0}},
        {"cut.jpg", test::Bytes(jpeg.begin(), jpeg.begin() + 20), {0, 0}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ImageFile::pixelSize(dir.write(c.name, c.bytes)), c.want) << c.name;
    }
    EXPECT_EQ(ImageFile::pixelSize(dir.path() / "missing.png"), (ImageFile::PixelSize{0, 0}));
    EXPECT_EQ(
        ImageFile::pixelSize(std::filesystem::path(QUILLABY_MEDIA_TEST_DATA) / "exiv2-bug1202.jpg"),
        (ImageFile::PixelSize{150, 91}));
}

TEST(ImageFile, ThumbnailIsTheFullImageUprightNeverThePreview) {
    const testing::TempDir dir;
    Picture dark = quadrants(800, 400);
    for (std::size_t i = 0; i < dark.pixels.size(); ++i) {
        dark.pixels[i] = i % 4 == 3 ? 255 : 0;
    }
    const auto heic = dir.write("a.heic", test::encodeHeic(dark, 1, 0, quadrants(800, 400), 400));
    const auto thumb = ImageFile::thumbnail(heic, 360);
    ASSERT_TRUE(thumb);
    EXPECT_EQ(thumb->width, 360);
    EXPECT_EQ(thumb->height, 180);
    EXPECT_LT(test::colourAt(*thumb, 90, 45).r, 20) << "came from the embedded thumbnail";

    const auto jpeg = dir.write(
        "turned.jpg", test::withExifOrientation(test::encodeQt(quadrants(200, 100), "jpg"), 6));
    const auto upright = ImageFile::thumbnail(jpeg, 50);
    ASSERT_TRUE(upright);
    EXPECT_EQ(upright->width, 25);
    EXPECT_EQ(upright->height, 50);
    EXPECT_FALSE(ImageFile::thumbnail(dir.write("bad.jpg", test::Bytes(10, 0)), 50));
}

} // namespace
} // namespace quillaby
