// Copies of one real photograph, made at test time: which are exact
// duplicates of it, and which member of a similar group is kept.
#include "core/grouping/BestPicker.hpp"
#include "core/image/FineSignature.hpp"
#include "core/grouping/GroupBuilder.hpp"
#include "media/ImageDecoder.hpp"
#include "media/PhotoMeasure.hpp"
#include "support/PhotoEdits.hpp"
#include "support/TempDir.hpp"

#include <functional>
#include <gtest/gtest.h>
#include <QTransform>

namespace quillaby {
namespace {

namespace fs = std::filesystem;
namespace edits = testing::edits;

const fs::path kPhoto = fs::path(QUILLABY_MEDIA_TEST_DATA) / "skimage-rocket.jpg"; // 640 × 427

struct Measured {
    MediaItem item;
    Signature sig; // grey, then fine, as the scanner hands them over
};

// Measured as the scanner measures a library photo.
Measured measure(const fs::path& file, const std::string& id) {
    const auto p = decodeImage(file, 360, {.allowEmbeddedPreview = true});
    const auto full = decodeImage(file, 100000);
    EXPECT_TRUE(p && full) << file;
    const PhotoMeasure m = PhotoMeasure::measure(*p, false);
    Measured out;
    out.item.id = id;
    out.item.kind = MediaKind::photo;
    out.item.pixelWidth = full->width;
    out.item.pixelHeight = full->height;
    out.item.sharpness = m.sharpness;
    out.item.bytes = static_cast<std::int64_t>(fs::file_size(file));
    out.sig = *m.sig;
    out.sig.insert(out.sig.end(), m.fine->begin(), m.fine->end());
    return out;
}

class CopiesTest : public ::testing::Test {
protected:
    fs::path save(const QImage& image, const std::string& name, int quality = 92) {
        const fs::path path = dir_ / name;
        EXPECT_TRUE(testing::saveImage(image, path, quality)) << name;
        return path;
    }

    testing::TempDir dir_;
    QImage photo_ = testing::toQImage(*decodeImage(kPhoto, 100000));
};

TEST_F(CopiesTest, StoredCopiesAreExactDuplicatesAndEditsAreNot) {
    const double side = 640;
    const struct {
        const char* what;
        std::function<fs::path()> make;
        bool exact;
    } cases[] = {
        {"JPEG 60", [&] { return save(photo_, "q60.jpg", 60); }, true},
        {"JPEG 80", [&] { return save(photo_, "q80.jpg", 80); }, true},
        {"JPEG 100", [&] { return save(photo_, "q100.jpg", 100); }, true},
        {"PNG of the same pixels", [&] { return save(photo_, "same.png"); }, true},
        {"the same file", [&] { return kPhoto; }, true},
        {"grey", [&] { return save(edits::grey(photo_), "grey.jpg"); }, false},
        {"warmer colours", [&] { return save(edits::warmer(photo_), "warm.jpg"); }, false},
        // 6 px at 1600 px, the blur of the report.
        {"blurred", [&] { return save(edits::blurred(photo_, side / 266), "blur.jpg"); }, false},
        {"sharpened", [&] { return save(edits::sharpened(photo_, side / 533, 1.0), "sharp.jpg"); },
         false},
        {"drawn on", [&] { return save(edits::drawnOn(photo_), "drawn.jpg"); }, false},
        {"crop 5 % resized back",
         [&] { return save(edits::cropResizedBack(photo_, 0.05), "crop.jpg"); }, false},
        {"mirrored", [&] { return save(photo_.mirrored(true, false), "mirror.jpg"); }, false},
    };
    const Measured original = measure(kPhoto, "original");
    for (const auto& c : cases) {
        const Measured copy = measure(c.make(), "copy");
        const Signatures sigs{{"original", original.sig}, {"copy", copy.sig}};
        int pairs = 0;
        GroupBuilder::exactPhotoPairs({original.item, copy.item}, sigs,
                                      [&](const std::string&, const std::string&) { ++pairs; });
        EXPECT_EQ(pairs, c.exact ? 1 : 0) << c.what;
    }
}

TEST_F(CopiesTest, SimilarGroupsKeepTheOriginalOverSmallerOrSofterCopies) {
    const QImage soft = edits::blurred(photo_, 640.0 / 266);
    const struct {
        const char* what;
        fs::path a, b; // the one to keep first
    } cases[] = {
        {"half size", kPhoto, save(edits::scaled(photo_, 0.5), "half.jpg", 85)},
        {"web copy of 256 px", kPhoto, save(edits::scaled(photo_, 0.4), "web.jpg", 75)},
        {"sharpened web copy of 256 px", kPhoto,
         save(edits::sharpened(edits::scaled(photo_, 0.4), 0.7, 0.8), "websharp.jpg", 80)},
        {"recompressed at JPEG 60", kPhoto, save(photo_, "q60.jpg", 60)},
        {"centre crop", kPhoto, save(photo_.copy(64, 43, 512, 341), "crop.jpg", 90)},
        {"blurred at the same size", kPhoto, save(soft, "soft.jpg")},
        {"a sharp copy of 2/3 over a blurred large one",
         save(edits::scaled(photo_, 2.0 / 3), "twothirds.jpg", 90), save(soft, "soft.jpg")},
    };
    for (const auto& c : cases) {
        const Measured keep = measure(c.a, "keep");
        const Measured other = measure(c.b, "other");
        EXPECT_EQ(BestPicker::scored(std::vector{other.item, keep.item}), "keep") << c.what;
    }
}

} // namespace
} // namespace quillaby
