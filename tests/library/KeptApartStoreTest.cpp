#include "library/keptapart/KeptApartStore.hpp"

#include "core/grouping/KeptApart.hpp"
#include "support/TempDir.hpp"

#include <gtest/gtest.h>

namespace quillaby {
namespace {

using Scope = KeptApartStore::Scope;
using testing::readFile;
using testing::TempDir;
using testing::writeFile;

MediaItem photo(std::string id, std::int64_t bytes) {
    MediaItem m;
    m.id = std::move(id);
    m.kind = MediaKind::photo;
    m.bytes = bytes;
    return m;
}

// Two photos told apart, then one renamed and the program started again: the
// pair is still found, through the content key, under the new name.
TEST(KeptApartStoreTest, SurvivesARenameAndARestart) {
    TempDir dir;
    const Signatures sigs{{"kid-red.jpg", std::vector<std::uint8_t>(256, 40)},
                          {"kid-blue.jpg", std::vector<std::uint8_t>(256, 41)},
                          {"renamed/kid-blue.jpg", std::vector<std::uint8_t>(256, 41)}};
    auto keyOf = [&](const MediaItem& m) { return KeptApart::photoKey(m, sigs); };
    const MediaItem red = photo("kid-red.jpg", 2000);
    const MediaItem blue = photo("kid-blue.jpg", 2100);
    {
        auto store = newKeptApartFile(dir / "Quillaby/kept-apart.json");
        ASSERT_TRUE(store->add({Scope::photos, {keyOf(red), keyOf(blue)}, {red.id, blue.id}}).ok());
    }
    auto again = newKeptApartFile(dir / "Quillaby/kept-apart.json");
    ASSERT_EQ(again->groups().size(), 1u);
    EXPECT_EQ(again->groups()[0].names, (std::vector<std::string>{red.id, blue.id}));

    const MediaItem moved = photo("renamed/kid-blue.jpg", 2100);
    const MediaItem other = photo("other.jpg", 2100); // same size, other picture
    std::vector<std::vector<std::string>> keys;
    for (const auto& g : groupsOf(*again, Scope::photos)) {
        keys.push_back(g.keys);
    }
    EXPECT_EQ(KeptApart::pairs({red, other, moved}, keyOf, keys),
              (KeptApart::IdPairs{{"kid-red.jpg", "renamed/kid-blue.jpg"}}));
    EXPECT_TRUE(groupsOf(*again, Scope::folders).empty());
}

TEST(KeptApartStoreTest, ADamagedRecordKeepsTheOthers) {
    TempDir dir;
    const auto file = dir / "kept-apart.json";
    {
        auto store = newKeptApartFile(file);
        ASSERT_TRUE(store->add({Scope::photos, {"p1-a", "p2-b"}, {"a", "b"}}).ok());
        ASSERT_TRUE(store->add({Scope::folders, {"f1-c", "f1-c"}, {"/x/c", "/y/c"}}).ok());
        ASSERT_TRUE(store->add({Scope::photos, {"p3-d", "p4-e"}, {"d", "e"}}).ok());
    }
    std::string text = readFile(file);
    // Cut the middle record short (as a crash of another writer might) and
    // add lines that are no records at all.
    const auto second = text.find("{\"keys\":[\"f1-c\"");
    ASSERT_NE(second, std::string::npos) << text;
    const auto end = text.find('\n', second);
    text.erase(second + (end - second) / 2, (end - second) / 2);
    text += "not json\n{\"scope\":\"photos\",\"keys\":[\"only-one\"]}\n";
    writeFile(file, text);

    auto store = newKeptApartFile(file);
    ASSERT_EQ(store->groups().size(), 2u);
    EXPECT_EQ(store->groups()[0].keys, (std::vector<std::string>{"p1-a", "p2-b"}));
    EXPECT_EQ(store->groups()[1].keys, (std::vector<std::string>{"p3-d", "p4-e"}));
}

TEST(KeptApartStoreTest, ForgetPruneAndAFailedWriteChangeNothingUnsaved) {
    TempDir dir;
    const auto file = dir / "kept-apart.json";
    auto store = newKeptApartFile(file);
    ASSERT_TRUE(store->add({Scope::photos, {"a", "b"}, {}}).ok());
    ASSERT_TRUE(store->add({Scope::photos, {"c", "d"}, {}}).ok());
    ASSERT_TRUE(store->add({Scope::folders, {"x", "y"}, {}}).ok());
    ASSERT_TRUE(store->add({Scope::photos, {"lonely"}, {}}).ok()); // one key: nothing to keep apart
    ASSERT_EQ(store->groups().size(), 3u);

    // A group stays while one of its items is still there; the folders'
    // groups are not the photo library's to prune.
    ASSERT_TRUE(store->prune(Scope::photos, {"b"}).ok());
    ASSERT_EQ(store->groups().size(), 2u);
    EXPECT_EQ(store->groups()[0].keys, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(newKeptApartFile(file)->groups(), store->groups());

    ASSERT_TRUE(store->forget(0).ok());
    EXPECT_EQ(store->groups()[0].keys, (std::vector<std::string>{"x", "y"}));
    EXPECT_FALSE(store->forget(5).ok());

    // The file's place taken by a folder: the write fails and memory keeps
    // what the file still says.
    auto blocked = newKeptApartFile(dir / "blocked");
    std::filesystem::create_directories(dir / "blocked" / "inside");
    const Status s = blocked->add({Scope::photos, {"a", "b"}, {}});
    EXPECT_FALSE(s.ok());
    EXPECT_TRUE(blocked->groups().empty());

    ASSERT_TRUE(store->forgetAll().ok());
    EXPECT_TRUE(newKeptApartFile(file)->groups().empty());
}

} // namespace
} // namespace quillaby
