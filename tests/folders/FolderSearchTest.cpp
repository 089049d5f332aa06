#include "folders/FolderSearch.hpp"

#include "support/DrawnScene.hpp"
#include "support/TempDir.hpp"

#include <atomic>
#include <fstream>
#include <gtest/gtest.h>
#include <QBuffer>
#include <QImage>

namespace quillaby {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

QImage scene(int seed, int width = 480, int height = 320) {
    return test::drawnScene(seed, width, height);
}

std::string encoded(const QImage& img, const char* format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(img.save(&buffer, format, 95));
    return bytes.toStdString();
}

FolderSearch::Output search(const std::vector<fs::path>& folders, bool similar = true,
                            FolderSearch::Events events = {}) {
    return FolderSearch::run(folders, similar, 0.5f, events);
}

std::vector<std::string> members(const ItemGroup& g) {
    std::vector<std::string> out;
    for (const auto& i : g.items) {
        out.push_back(i.id);
    }
    return out;
}

TEST(FolderItem, DescribesImagesAndOtherFiles) {
    TempDir t;
    const auto png = t.write("pic.PNG", encoded(scene(1, 64, 48), "PNG"));
    const auto txt = t.write("notes.txt", "hello");
    testing::setModificationTime(png, 1000);
    const auto entries = FileDuplicateFinder::listFiles({t.path()}, nullptr);
    ASSERT_EQ(entries.size(), 2u);
    const auto& pngEntry = entries[0].url == png ? entries[0] : entries[1];
    const auto& txtEntry = entries[0].url == png ? entries[1] : entries[0];

    const auto photo = FolderSearch::item(pngEntry);
    EXPECT_EQ(photo.id, png.native());
    EXPECT_EQ(photo.fileURL, png.native());
    EXPECT_EQ(photo.kind, MediaKind::photo);
    EXPECT_EQ(photo.bytes, pngEntry.bytes);
    EXPECT_EQ(photo.date, pngEntry.date);
    EXPECT_EQ(photo.pixelWidth, 64);
    EXPECT_EQ(photo.pixelHeight, 48);
    EXPECT_EQ(photo.sharpness, -1.0);
    EXPECT_EQ(photo.contrast, -1.0);
    EXPECT_TRUE(photo.sizeKnown);

    const auto file = FolderSearch::item(txtEntry);
    EXPECT_EQ(file.kind, MediaKind::file);
    EXPECT_EQ(file.pixelWidth, 0);
    EXPECT_EQ(file.pixelHeight, 0);
    EXPECT_EQ(file.bytes, 5);
}

TEST(FolderSearchRun, FindsCopiesAndAlikeImagesOnce) {
    TempDir t;
    // PNG throughout for the alike pictures: JPEG artefacts on sharp drawn
    // edges move the descriptor more than a real photograph's would.
    const auto png = encoded(scene(1), "PNG");
    const auto c1 = t.write("a/one.png", png);
    const auto c2 = t.write("b/two.png", png);
    const auto c3 = t.write("b/three.png", png);
    testing::setModificationTime(c2, 1000); // the oldest copy is kept
    testing::setModificationTime(c1, 2000);
    testing::setModificationTime(c3, 3000);
    const auto resized = t.write(
        "a/small.png",
        encoded(scene(1).scaled(400, 267, Qt::IgnoreAspectRatio, Qt::SmoothTransformation), "PNG"));
    t.write("a/other.jpg", encoded(scene(9), "JPEG"));
    t.write("a/broken.jpg", "not a picture at all");
    t.write("a/vector.svg", "<svg xmlns='http://www.w3.org/2000/svg'/>");
    t.write("a/icon.ico", encoded(scene(1, 32, 32), "PNG"));

    std::int64_t files = -1, images = -1;
    std::vector<Progress::Stage> stages;
    FolderSearch::Events events;
    events.progress = [&](const Progress& p) {
        if (stages.empty() || stages.back() != p.stage) {
            stages.push_back(p.stage);
        }
        if (p.stage == Progress::Stage::comparing) {
            files = p.subject;
        } else if (p.stage == Progress::Stage::measuring) {
            images = p.subject;
        }
    };
    const auto out = search({t.path()}, true, events);

    EXPECT_EQ(stages, (std::vector{Progress::Stage::listing, Progress::Stage::comparing,
                                   Progress::Stage::measuring}));
    EXPECT_EQ(files, 8);
    EXPECT_EQ(out.filesChecked, 8);
    EXPECT_EQ(images, 6); // the SVG and ICO are not images; the broken JPEG is
    EXPECT_FALSE(out.cancelled);
    EXPECT_FALSE(out.tooManyImages);
    ASSERT_EQ(out.duplicates.size(), 1u);
    EXPECT_EQ(out.duplicates[0].id, "f-" + c2.native());
    EXPECT_EQ(out.duplicates[0].keep, std::set<std::string>{c2.native()});
    EXPECT_EQ(members(out.duplicates[0]),
              (std::vector<std::string>{c2.native(), c1.native(), c3.native()}));
    EXPECT_EQ(out.duplicates[0].items[0].kind, MediaKind::photo);

    ASSERT_EQ(out.similar.size(), 1u);
    // Listing order: folder a before folder b.
    EXPECT_EQ(members(out.similar[0]), (std::vector<std::string>{resized.native(), c2.native()}));
    EXPECT_EQ(out.similar[0].id, "fs-" + *out.similar[0].keep.begin());
    for (const auto& i : out.similar[0].items) {
        EXPECT_GE(i.sharpness, 0.0);
        EXPECT_GE(i.contrast, 0.0);
    }

    const auto exactOnly = search({t.path()}, false);
    EXPECT_EQ(exactOnly.duplicates, out.duplicates);
    EXPECT_TRUE(exactOnly.similar.empty());
}

TEST(FolderSearchRun, ImageLimitIsInclusive) {
    struct Case {
        std::size_t images;
        bool tooMany;
    };
    for (const auto c :
         {Case{FolderSearch::kImageLimit, false}, Case{FolderSearch::kImageLimit + 1, true}}) {
        TempDir t;
        // Empty image files: counted as images, cheap to make, never decoded.
        for (std::size_t i = 0; i < c.images; ++i) {
            std::ofstream(t.path() / ("i" + std::to_string(i) + ".png"));
        }
        std::int64_t lookedAt = -1;
        FolderSearch::Events events;
        events.progress = [&](const Progress& p) {
            if (p.stage == Progress::Stage::measuring && p.done == 0) {
                lookedAt = p.total;
            }
        };
        const auto out = search({t.path()}, true, events);
        EXPECT_EQ(out.tooManyImages, c.tooMany) << c.images;
        EXPECT_EQ(lookedAt, c.tooMany ? -1 : static_cast<std::int64_t>(c.images));
        EXPECT_TRUE(out.similar.empty());
        EXPECT_TRUE(out.duplicates.empty()); // empty files are never duplicates
    }
}

TEST(SimilarGroups, MeasuresInBatchesAndStopsBetweenThem) {
    // Small drawn scenes can sit closer than photographs; a pixel apart is ~0.
    constexpr float kNear = 0.1f;
    TempDir t;
    std::vector<FileDuplicateFinder::Entry> images;
    // 70 images: batches of 64 and 6. Pairs 0/1 and 68/69 look alike (one
    // pixel differs).
    for (int i = 0; i < 70; ++i) {
        QImage picture = scene(i == 1 ? 0 : i == 69 ? 68 : i, 96, 64);
        if (i == 1 || i == 69) {
            picture.setPixel(5, 5, 0xffffffff);
        }
        const auto p = t.write("p" + std::to_string(i) + ".png", encoded(picture, "PNG"));
        images.push_back({p, static_cast<std::int64_t>(fs::file_size(p)), std::nullopt});
    }
    std::vector<std::pair<std::int64_t, std::int64_t>> reports;
    const auto all = FolderSearch::similarGroups(
        images, kNear, {},
        [&](const Progress& p) {
            EXPECT_EQ(p.stage, Progress::Stage::measuring);
            reports.emplace_back(p.done, p.total);
        },
        nullptr);
    EXPECT_EQ(reports, (std::vector<std::pair<std::int64_t, std::int64_t>>{{64, 70}, {70, 70}}));
    ASSERT_EQ(all.size(), 2u);

    // Cancelled after the first batch: the pair measured so far is grouped.
    int checks = 0;
    const auto partial =
        FolderSearch::similarGroups(images, kNear, {}, nullptr, [&] { return ++checks > 1; });
    ASSERT_EQ(partial.size(), 1u);
    EXPECT_EQ(partial[0], all[0]);
}

TEST(FolderSearchRun, StoppedDuringListingKeepsWhatWasListed) {
    TempDir t;
    const auto data = std::string(5000, 'k');
    t.write("a1", data);
    t.write("a2", data);
    t.write("z1", data);
    std::atomic<int> asked{0};
    FolderSearch::Events events;
    events.cancelled = [&] { return ++asked > 2; }; // stops on the third file
    const auto out = search({t.path()}, true, events);
    EXPECT_TRUE(out.cancelled);
    EXPECT_EQ(out.filesChecked, 2);
    EXPECT_TRUE(out.similar.empty());
}

} // namespace
} // namespace quillaby
