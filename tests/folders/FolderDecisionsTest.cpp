// FolderDecisions through the whole search: folders whose files are always
// kept, and files said to be "not the same".
#include "folders/FolderDecisions.hpp"

#include "core/Selection.hpp"
#include "folders/FolderSearch.hpp"
#include "support/DrawnScene.hpp"
#include "support/TempDir.hpp"

#include <algorithm>
#include <gtest/gtest.h>
#include <QBuffer>
#include <QImage>

namespace quillaby {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

std::string png(const QImage& img) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(img.save(&buffer, "PNG"));
    return bytes.toStdString();
}

std::string pattern(std::size_t n, int seed) {
    std::string s(n, '\0');
    for (std::size_t i = 0; i < n; ++i) {
        s[i] = static_cast<char>((i * 131 + static_cast<std::size_t>(seed) * 7919) >> 3);
    }
    return s;
}

CategoryResult grouped(Category c, std::vector<ItemGroup> groups) {
    CategoryResult r = CategoryResult::empty(c);
    r.groups = std::move(groups);
    return r;
}

// The copies of one file, each in "archive" (always kept) or "inbox", with
// their ages; what the search shows of them.
struct ReferenceCase {
    const char* name;
    std::vector<std::pair<std::string, double>> copies; // path, modification time
    bool shown;
    std::string kept;                // the kept copy
    std::set<std::string> suggested; // marked by the suggestion
};

// Named by its case, so that the test list reads as the table.
void PrintTo(const ReferenceCase& c, std::ostream* os) {
    *os << c.name;
}

class ReferenceFolders : public ::testing::TestWithParam<ReferenceCase> {};

TEST_P(ReferenceFolders, KeepEveryFileThereAndMarkOnlyTheOthers) {
    const auto& c = GetParam();
    TempDir t;
    for (const auto& [path, time] : c.copies) {
        testing::setModificationTime(t.write(path, pattern(9000, 4)), time);
    }
    t.write("inbox/unrelated.bin", pattern(9000, 5));
    FolderSearch::Decisions decisions;
    decisions.referenceFolders = {t / "archive"};
    const auto out = FolderSearch::run({t / "inbox", t / "archive"}, false, 0.5f, {}, decisions);
    if (!c.shown) {
        EXPECT_TRUE(out.duplicates.empty());
        return;
    }
    ASSERT_EQ(out.duplicates.size(), 1u);
    const auto& g = out.duplicates[0];
    EXPECT_EQ(g.keep, std::set<std::string>{(t / c.kept).native()});
    EXPECT_EQ(g.id, "f-" + (t / c.kept).native());
    std::set<std::string> suggested;
    for (const auto& id : Selection::suggested(grouped(Category::duplicates, {g}), false).marked) {
        suggested.insert(fs::path(id).lexically_relative(t.path()).native());
    }
    EXPECT_EQ(suggested, c.suggested);
    // A file of the archive cannot be marked by hand either.
    const auto result = grouped(Category::duplicates, {g});
    for (const auto& item : g.items) {
        const bool archived = item.id.starts_with((t / "archive/").native());
        Selection s;
        EXPECT_EQ(s.mark(item.id, result), !archived) << item.id;
        EXPECT_EQ(Selection::isLocked(item.id, result), archived) << item.id;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, ReferenceFolders,
    ::testing::Values(
        // The inbox copy is older, yet the archive's is kept.
        ReferenceCase{"spanning",
                      {{"inbox/a.bin", 1000}, {"archive/a.bin", 2000}},
                      true,
                      "archive/a.bin",
                      {"inbox/a.bin"}},
        ReferenceCase{"two archived and two others",
                      {{"inbox/a.bin", 1000},
                       {"inbox/sub/b.bin", 1500},
                       {"archive/x.bin", 3000},
                       {"archive/y/x.bin", 2000}},
                      true,
                      "archive/y/x.bin",
                      {"inbox/a.bin", "inbox/sub/b.bin"}},
        ReferenceCase{
            "only archived", {{"archive/a.bin", 1000}, {"archive/b/a.bin", 2000}}, false, "", {}},
        ReferenceCase{"none archived",
                      {{"inbox/a.bin", 2000}, {"inbox/b.bin", 1000}},
                      true,
                      "inbox/b.bin",
                      {"inbox/a.bin"}}),
    [](const auto& info) {
        std::string n = info.param.name;
        std::replace(n.begin(), n.end(), ' ', '_');
        return n;
    });

TEST(ReferenceFolders, AlsoDecideTheKeptLookAlike) {
    TempDir t;
    const auto scene = test::drawnScene(2, 480, 320);
    const auto large = t.write("inbox/large.png", png(scene));
    const auto small =
        t.write("inbox/small.png",
                png(scene.scaled(400, 267, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)));
    const auto plain = FolderSearch::run({t.path()}, true, 0.5f, {});
    ASSERT_EQ(plain.similar.size(), 1u);
    // The picture the search would not keep goes to the archive.
    const fs::path other = plain.similar[0].keep.contains(large.native()) ? small : large;
    const fs::path archived = t / "archive" / other.filename();
    fs::create_directories(archived.parent_path());
    fs::rename(other, archived);

    FolderSearch::Decisions decisions;
    decisions.referenceFolders = {t / "archive"};
    const auto out = FolderSearch::run({t.path()}, true, 0.5f, {}, decisions);
    ASSERT_EQ(out.similar.size(), 1u);
    EXPECT_EQ(out.similar[0].keep, std::set<std::string>{archived.native()});
    EXPECT_EQ(out.similar[0].locked, std::set<std::string>{archived.native()});
    EXPECT_EQ(Selection::suggested(grouped(Category::similar, out.similar), false).marked.size(),
              1u);
    EXPECT_FALSE(Selection::suggested(grouped(Category::similar, out.similar), false)
                     .marked.contains(archived.native()));

    decisions.referenceFolders = {t.path()}; // every file always kept: nothing to show
    EXPECT_TRUE(FolderSearch::run({t.path()}, true, 0.5f, {}, decisions).similar.empty());
}

TEST(ContentKey, FollowsContentsNotNames) {
    TempDir t;
    const auto big = pattern(300000, 1);
    const auto a = t.write("a.bin", big);
    const auto key = FolderDecisions::contentKey(a);
    ASSERT_TRUE(key);
    fs::rename(a, t / "renamed.bin");
    EXPECT_EQ(FolderDecisions::contentKey(t / "renamed.bin"), key);
    auto tail = big;
    tail.back() ^= 1;
    auto head = big;
    head.front() ^= 1;
    EXPECT_NE(FolderDecisions::contentKey(t.write("tail.bin", tail)), key);
    EXPECT_NE(FolderDecisions::contentKey(t.write("head.bin", head)), key);
    EXPECT_NE(FolderDecisions::contentKey(t.write("short.bin", big.substr(1))), key);
    EXPECT_FALSE(FolderDecisions::contentKey(t / "missing.bin"));
}

TEST(KeptApart, CopiesSaidNotTheSameStayApartAndOthersStillGroup) {
    TempDir t;
    const auto a = t.write("a.bin", pattern(8000, 1));
    const auto b = t.write("b.bin", pattern(8000, 1));
    t.write("c.bin", pattern(8000, 2));
    t.write("d.bin", pattern(8000, 2));
    ASSERT_EQ(FolderSearch::run({t.path()}, false, 0.5f, {}).duplicates.size(), 2u);

    const auto key = *FolderDecisions::contentKey(a);
    FolderSearch::Decisions decisions;
    decisions.keptApart = {{key, key}};
    fs::rename(b, t / "moved.bin"); // remembered by content, not by name
    const auto out = FolderSearch::run({t.path()}, false, 0.5f, {}, decisions);
    ASSERT_EQ(out.duplicates.size(), 1u);
    EXPECT_EQ(out.duplicates[0].items.size(), 2u);
    EXPECT_TRUE(out.duplicates[0].items[0].id.ends_with("/c.bin"));
}

TEST(KeptApart, LookAlikesSaidNotTheSameSplitAndANewOneStillJoins) {
    TempDir t;
    const auto scene = test::drawnScene(6, 480, 320);
    const auto one = t.write("one.png", png(scene));
    const auto two = t.write(
        "two.png", png(scene.scaled(400, 267, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)));
    ASSERT_EQ(FolderSearch::run({t.path()}, true, 0.5f, {}).similar.size(), 1u);

    FolderSearch::Decisions decisions;
    decisions.keptApart = {{*FolderDecisions::contentKey(one), *FolderDecisions::contentKey(two)}};
    EXPECT_TRUE(FolderSearch::run({t.path()}, true, 0.5f, {}, decisions).similar.empty());

    t.write("three.png",
            png(scene.scaled(440, 293, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)));
    const auto out = FolderSearch::run({t.path()}, true, 0.5f, {}, decisions);
    ASSERT_EQ(out.similar.size(), 1u);
    EXPECT_EQ(out.similar[0].items.size(), 2u); // the new one with one of the two
    std::set<std::string> ids;
    for (const auto& i : out.similar[0].items) {
        ids.insert(i.id);
    }
    EXPECT_FALSE(ids.contains(one.native()) && ids.contains(two.native()));
}

} // namespace
} // namespace quillaby
