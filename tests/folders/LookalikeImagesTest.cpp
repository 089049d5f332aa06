// Look-alike images found in a real folder: copies of a photograph made the
// usual ways join it; different pictures that the feature print alone puts
// close together do not.
#include "core/grouping/GroupBuilder.hpp"
#include "folders/FolderSearch.hpp"
#include "support/PhotoEdits.hpp"
#include "support/TempDir.hpp"

#include <gtest/gtest.h>
#include <QImage>

namespace quillaby {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;
namespace edits = testing::edits;

const fs::path kData = QUILLABY_TEST_DATA;

QImage load(const fs::path& p) {
    QImage image(QString::fromStdString(p.string()));
    return image.convertToFormat(QImage::Format_RGBA8888);
}

QImage brighter(const QImage& image) {
    return edits::mapped(image, [](std::uint8_t* p) {
        for (int c = 0; c < 3; ++c) {
            p[c] = edits::clampByte(p[c] * 1.06 + 3);
        }
    });
}

struct Pair {
    const char* name;
    fs::path first;
    // The second file: a copy made from the first, or another file as it is.
    std::function<bool(const fs::path& into)> second;
    const char* secondName;
    bool joined;
};

std::function<bool(const fs::path&)> copyOf(fs::path from, std::function<QImage(QImage)> edit,
                                            int quality = -1) {
    return [from = std::move(from), edit = std::move(edit), quality](const fs::path& into) {
        return testing::saveImage(edit(load(from)), into, quality);
    };
}

std::function<bool(const fs::path&)> file(fs::path from) {
    return [from = std::move(from)](const fs::path& into) { return fs::copy_file(from, into); };
}

TEST(LookalikeImages, CopiesJoinAndDifferentPicturesDoNot) {
    const fs::path rocket = kData / "media/skimage-rocket.jpg";
    const fs::path giraffe = kData / "lookalike/giraffe.webp";
    const Pair pairs[] = {
        {"half size", rocket,
         copyOf(
             rocket, [](QImage i) { return edits::scaled(i, 0.5); }, 85),
         "copy.jpg", true},
        {"WebP", rocket,
         copyOf(
             rocket, [](QImage i) { return i; }, 80),
         "copy.webp", true},
        {"PNG at three quarters", rocket,
         copyOf(rocket, [](QImage i) { return edits::scaled(i, 0.75); }), "copy.png", true},
        {"JPEG quality 60", giraffe,
         copyOf(
             giraffe, [](QImage i) { return i; }, 60),
         "copy.jpg", true},
        {"brighter", giraffe, copyOf(giraffe, brighter, 92), "copy.jpg", true},
        // Both outdoor scenes under a blue sky: the print puts them within
        // the Normal distance.
        {"giraffes and a temple", giraffe, file(kData / "lookalike/rangghar.webp"), "other.webp",
         false},
        // Two frames of one camera calibration series: a chessboard held
        // at different angles.
        {"chessboard frames", kData / "lookalike/chessboard-left02.jpg",
         file(kData / "lookalike/chessboard-left04.jpg"), "other.jpg", false},
    };
    const float normal = GroupBuilder::kSimilarityLevels[1];
    for (const auto& pair : pairs) {
        TempDir dir;
        const fs::path first = dir / ("first" + pair.first.extension().string());
        ASSERT_TRUE(fs::copy_file(pair.first, first)) << pair.name;
        ASSERT_TRUE(pair.second(dir / pair.secondName)) << pair.name;
        const auto out = FolderSearch::run({dir.path()}, true, normal, {});
        EXPECT_TRUE(out.skipped.empty()) << pair.name;
        EXPECT_EQ(out.similar.size(), pair.joined ? 1u : 0u) << pair.name;
    }
}

} // namespace
} // namespace quillaby
