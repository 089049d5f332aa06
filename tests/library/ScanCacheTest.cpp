#include "library/scan/ScanCache.hpp"

#include "core/video/ClipDescriptor.hpp"
#include "library/IdentifierText.hpp"

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <random>
#include <set>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace quillaby {
namespace {

namespace fs = std::filesystem;

class ScanCacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("scancache-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        url_ = dir_ / "scan-cache.json";
    }
    void TearDown() override { fs::remove_all(dir_); }

    void writeText(const std::string& text) { std::ofstream(url_, std::ios::binary) << text; }
    std::string readText() const {
        std::ifstream in(url_, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    fs::path dir_;
    fs::path url_;
};

std::vector<std::uint8_t> signature(int seed) {
    std::vector<std::uint8_t> sig(256);
    for (int i = 0; i < 256; ++i) {
        sig[i] = static_cast<std::uint8_t>(i * 7 + seed);
    }
    return sig;
}

ScanCache::Records sampleRecords() {
    ScanCache::Records r;
    r["2024/IMG_0001.jpg"] = AssetRecord{1712345678.123456,
                                         2'000'000,
                                         signature(1),
                                         88.5,
                                         41.25,
                                         std::unordered_map<std::string, float>{{"a", 0.1f}},
                                         std::nullopt,
                                         signature(9),
                                         std::nullopt};
    r["video.mp4"] = AssetRecord{0,    1'866'240,    std::nullopt, -1, -1, std::nullopt,
                                 true, std::nullopt, std::nullopt};
    // A video's clip descriptor, and a video that could not be decoded.
    ClipDescriptor clip;
    clip.duration = 14.0;
    clip.aspect = 16.0f / 9.0f;
    for (const auto& sample : ClipDescriptor::plan(clip.duration)) {
        ClipDescriptor::Frame f{sample.anchor, static_cast<float>(sample.offset), {}};
        f.grey.fill(static_cast<std::uint8_t>(sample.offset * 10));
        clip.frames.push_back(f);
    }
    r["clip.mp4"] = AssetRecord{
        5, 700'000, std::nullopt, -1, -1, std::nullopt, std::nullopt, std::nullopt, clip.encode()};
    r["damaged.mp4"] = AssetRecord{6,
                                   300,
                                   std::nullopt,
                                   -1,
                                   -1,
                                   std::nullopt,
                                   std::nullopt,
                                   std::nullopt,
                                   std::vector<std::uint8_t>{}};
    // A file name that is not UTF-8 and one that is.
    r[std::string("caf\xE9\xFF.jpg")] = AssetRecord{
        -5.5,
        0,
        std::vector<std::uint8_t>{1, 2},
        0,
        0,
        std::unordered_map<std::string, float>{{std::string("x\x80"), 0.59999996f}, {"ü", 1e-30f}},
        false,
        std::vector<std::uint8_t>{3},
        std::nullopt};
    return r;
}

TEST_F(ScanCacheTest, SaveAndReloadKeepsEveryRecordExactly) {
    {
        ScanCache cache(url_);
        EXPECT_TRUE(cache.records().empty());
        cache.records() = sampleRecords();
        cache.save(true);
    }
    ScanCache reloaded(url_);
    EXPECT_TRUE(reloaded.complete());
    EXPECT_EQ(reloaded.records(), sampleRecords());
    ASSERT_TRUE(reloaded.date().has_value());
    EXPECT_NEAR(secondsSince1970(*reloaded.date()), secondsSince1970(now()), 1.0);
}

TEST_F(ScanCacheTest, FileFollowsTheVersionFiveFormat) {
    ScanCache cache(url_);
    cache.records()["p"] = AssetRecord{10.5,
                                       7,
                                       std::vector<std::uint8_t>{0xFB, 0xFF},
                                       3,
                                       4,
                                       std::unordered_map<std::string, float>{{"q", 0.1f}},
                                       true,
                                       std::vector<std::uint8_t>{0xFF},
                                       std::nullopt};
    cache.records()["v"] = AssetRecord{0,
                                       9,
                                       std::nullopt,
                                       -1,
                                       -1,
                                       std::nullopt,
                                       std::nullopt,
                                       std::nullopt,
                                       std::vector<std::uint8_t>{1, 2}};
    cache.records()[std::string("line\nbreak\x01")] = AssetRecord{
        0, 9, std::nullopt, -1, -1, std::nullopt, std::nullopt, std::nullopt, std::nullopt};
    cache.save(false);
    const std::string text = readText();
    const auto j = nlohmann::json::parse(text);
    EXPECT_EQ(j.at("version"), 5);
    EXPECT_EQ(j.at("complete"), false);
    EXPECT_EQ(j.at("records").at("v").at("clip"), "AQI=");
    EXPECT_FALSE(j.at("records").at("p").contains("clip"));
    // The header on the first line, then one line per record, then the end.
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = std::min(text.find('\n', at), text.size());
        lines.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    ASSERT_EQ(lines.size(), 5u) << text;
    EXPECT_TRUE(lines[0].starts_with("{\"version\":5,")) << lines[0];
    EXPECT_TRUE(lines[0].ends_with("\"records\":{")) << lines[0];
    for (int i = 1; i <= 3; ++i) {
        EXPECT_TRUE(lines[std::size_t(i)].starts_with("\"")) << lines[std::size_t(i)];
    }
    EXPECT_EQ(lines[4], "}}");
    // The float is written by its shortest text.
    EXPECT_NE(text.find("\"q\":0.1}"), std::string::npos) << text;
    const auto& v = j.at("records").at("v");
    EXPECT_EQ(v.size(), 5u) << v.dump(); // absent optionals are left out
    for (const char* key : {"mod", "bytes", "sharp", "contrast", "clip"}) {
        EXPECT_TRUE(v.contains(key)) << key;
    }
}

TEST_F(ScanCacheTest, NearDistancesReadBackAsTheSameFloat) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> distance(0.0f, 0.6f);
    std::unordered_map<std::string, float> near;
    std::vector<float> specials = {0.0f,   0.6f,    std::nextafter(0.6f, 0.0f),
                                   1e-45f, 3.4e38f, 1.17549435e-38f,
                                   0.35f,  0.5f,    0.56f};
    for (int i = 0; i < 3000; ++i) {
        specials.push_back(distance(rng));
    }
    for (std::size_t i = 0; i < specials.size(); ++i) {
        near["n" + std::to_string(i)] = specials[i];
    }
    {
        ScanCache cache(url_);
        cache.records()["p"] =
            AssetRecord{1, 1, std::nullopt, 1, 1, near, std::nullopt, std::nullopt, std::nullopt};
        cache.save(false);
    }
    ScanCache reloaded(url_);
    ASSERT_EQ(reloaded.records().count("p"), 1u);
    EXPECT_EQ(*reloaded.records().at("p").near, near);
}

// Contents that must load as an empty cache and leave the file as it was.
TEST_F(ScanCacheTest, UnreadableOrOtherVersionFilesGiveAnEmptyCacheAndStayUntouched) {
    const std::string rec = R"("mod":1,"bytes":2,"sharp":3,"contrast":4)";
    const std::string current = std::to_string(ScanCache::File::kVersion);
    const auto file = [](const std::string& version, const std::string& records) {
        return R"({"version":)" + version + R"(,"complete":true,"date":5.5,"records":{)" + records +
               "}}";
    };
    const struct {
        const char* what;
        std::string text;
        bool keptAside; // set aside as .unreadable at the next save
    } cases[] = {
        {"version 1", file("1", R"("a":{)" + rec + "}"), false},
        {"an older version",
         file(std::to_string(ScanCache::File::kOldestCurrent - 1), R"("a":{)" + rec + "}"), false},
        {"a later version",
         file(std::to_string(ScanCache::File::kVersion + 1), R"("a":{)" + rec + "}"), true},
        {"version as text", file(R"("2")", R"("a":{)" + rec + "}"), true},
        {"huge version", file("1e400", R"("a":{)" + rec + "}"), true},
        {"no records", R"({"version":)" + current + R"(,"complete":true,"date":5.5})", true},
        {"no date", R"({"version":)" + current + R"(,"complete":true,"records":{}})", true},
        {"complete as number",
         R"({"version":)" + current + R"(,"complete":1,"date":5.5,"records":{}})", true},
        {"top level array", "[1,2,3]", true},
        {"byte that is not UTF-8", file(current, "\"a\xff\":{" + rec + "}"), true},
        {"not JSON", "\x89PNG\r\n\x1a\n binary", true},
        {"empty", "", false},
        {"deep nesting", std::string(200000, '[') + std::string(200000, ']'), true},
        {"deep nesting under an unknown key",
         R"({"version":)" + current + R"(,"x":)" + std::string(100000, '[') +
             std::string(100000, ']') + "}",
         true},
    };
    for (const auto& c : cases) {
        fs::remove(fs::path(url_) += ".unreadable");
        writeText(c.text);
        {
            ScanCache cache(url_);
            EXPECT_TRUE(cache.records().empty()) << c.what;
            EXPECT_FALSE(cache.complete()) << c.what;
            EXPECT_FALSE(cache.date().has_value()) << c.what;
            ScanCache::flush();
            EXPECT_EQ(readText(), c.text) << c.what << ": untouched until the next save";
            EXPECT_TRUE(cache.save(false)) << c.what;
        }
        std::ifstream aside(fs::path(url_) += ".unreadable", std::ios::binary);
        EXPECT_EQ(aside.is_open(), c.keptAside) << c.what;
        if (c.keptAside) {
            EXPECT_EQ(std::string(std::istreambuf_iterator<char>(aside), {}), c.text) << c.what;
        }
    }
}

// One bad record costs that record only; a file that breaks off keeps what
// came before the break and reads as not complete, so the rest is measured.
TEST_F(ScanCacheTest, BadRecordsAreSkippedAndTheGoodOnesKept) {
    const std::string rec = R"("mod":1,"bytes":2,"sharp":3,"contrast":4)";
    const std::string current = std::to_string(ScanCache::File::kVersion);
    const auto file = [&](const std::string& records) {
        return R"({"version":)" + current + R"(,"complete":true,"date":5.5,"records":{)" + records +
               "}}";
    };
    const auto withBad = [&](const std::string& bad) {
        return file(R"("g1":{)" + rec + R"(},"a":)" + bad + R"(,"g2":{)" + rec + "}");
    };
    const std::string whole = file(R"("g1":{)" + rec + R"(},"g2":{)" + rec + "}");
    const struct {
        const char* what;
        std::string text;
        std::set<std::string> kept;
        bool complete;
    } cases[] = {
        {"no sharp", withBad(R"({"mod":1,"bytes":2,"contrast":4})"), {"g1", "g2"}, false},
        {"no mod", withBad(R"({"bytes":2,"sharp":3,"contrast":4})"), {"g1", "g2"}, false},
        {"sharp as text",
         withBad(R"({"mod":1,"bytes":2,"sharp":"3","contrast":4})"),
         {"g1", "g2"},
         false},
        {"bytes beyond 64 bits",
         withBad(R"({"mod":1,"bytes":1e30,"sharp":3,"contrast":4})"),
         {"g1", "g2"},
         false},
        {"bytes as 2^64-1",
         withBad(R"({"mod":1,"bytes":18446744073709551615,"sharp":3,"contrast":4})"),
         {"g1", "g2"},
         false},
        {"fractional bytes",
         withBad(R"({"mod":1,"bytes":2.5,"sharp":3,"contrast":4})"),
         {"g1", "g2"},
         false},
        {"sig not Base64", withBad("{" + rec + R"(,"sig":"ab$="})"), {"g1", "g2"}, false},
        {"sig without padding", withBad("{" + rec + R"(,"sig":"+/8"})"), {"g1", "g2"}, false},
        {"sig as array", withBad("{" + rec + R"(,"sig":[1,2]})"), {"g1", "g2"}, false},
        {"fine not Base64", withBad("{" + rec + R"(,"fine":"ab$="})"), {"g1", "g2"}, false},
        {"near not an object", withBad("{" + rec + R"(,"near":[0.1]})"), {"g1", "g2"}, false},
        {"near distance as text",
         withBad("{" + rec + R"(,"near":{"b":"0.1"}})"),
         {"g1", "g2"},
         false},
        {"near distance beyond float",
         withBad("{" + rec + R"(,"near":{"b":1e300}})"),
         {"g1", "g2"},
         false},
        {"est as number", withBad("{" + rec + R"(,"est":1})"), {"g1", "g2"}, false},
        {"record not an object", withBad("5"), {"g1", "g2"}, false},
        {"record null", withBad("null"), {"g1", "g2"}, false},
        {"bad value under an unknown key", withBad("{" + rec + R"(,"x":[1,,2]})"), {"g1"}, false},
        {"bad text under an unknown key",
         withBad("{" + rec + R"(,"x":{"y":"\q"}})"),
         {"g1", "g2"},
         false},
        {"a NUL byte in a record",
         withBad(std::string(R"({"mod":1)") + '\0' + R"(,"bytes":2,"sharp":3,"contrast":4})"),
         {"g1", "g2"},
         false},
        {"the last byte missing", whole.substr(0, whole.size() - 1), {"g1", "g2"}, false},
        {"cut inside the second record", whole.substr(0, whole.size() - 12), {"g1"}, false},
        {"trailing garbage", whole + "x", {"g1", "g2"}, false},
        {"a second object", whole + "{}", {"g1", "g2"}, false},
        {"a UTF-8 byte order mark", "\xEF\xBB\xBF" + whole, {"g1", "g2"}, true},
    };
    for (const auto& c : cases) {
        writeText(c.text);
        ScanCache cache(url_);
        std::set<std::string> kept;
        for (const auto& [id, record] : cache.records()) {
            kept.insert(id);
            EXPECT_EQ(record, (AssetRecord{1, 2, std::nullopt, 3, 4, std::nullopt, std::nullopt,
                                           std::nullopt, std::nullopt}))
                << c.what;
        }
        EXPECT_EQ(kept, c.kept) << c.what;
        EXPECT_EQ(cache.complete(), c.complete) << c.what;
    }
}

// The cache file is replaced, never written through: a link at its place is
// replaced by the file, and what it pointed to stays as it was.
TEST_F(ScanCacheTest, SavingReplacesASymbolicLinkInsteadOfWritingThroughIt) {
    const fs::path target = dir_ / "precious.txt";
    std::ofstream(target) << "keep me";
    fs::create_symlink(target, url_);
    {
        ScanCache cache(url_);
        cache.records() = sampleRecords();
        EXPECT_TRUE(cache.save(true));
    }
    EXPECT_FALSE(fs::is_symlink(url_));
    std::ifstream in(target);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "keep me");
    EXPECT_EQ(ScanCache(url_).records(), sampleRecords());
}

TEST_F(ScanCacheTest, AFifoAtTheCachePlaceIsNeitherReadNorWaitedFor) {
    ASSERT_EQ(::mkfifo(url_.c_str(), 0600), 0);
    ScanCache cache(url_); // would block for ever on a blocking open
    EXPECT_TRUE(cache.records().empty());
}

TEST_F(ScanCacheTest, AFailedSaveSaysSo) {
    ScanCache cache(dir_ / "no-such-folder" / "scan-cache.json");
    EXPECT_FALSE(cache.save(true));
    EXPECT_EQ(cache.writeError(), ENOENT);
}

TEST_F(ScanCacheTest, OptionalMembersMayBeMissingOrNullAndUnknownMembersAreIgnored) {
    writeText(R"({"extra":{"deep":[1,{"x":2}]},"version":3,"complete":false,"date":-1.25,)"
              R"("records":{"a":{"mod":1,"bytes":2,"sharp":3.5,"contrast":4,"future":[1]},)"
              R"("b":{"mod":1.5,"bytes":-3,"sharp":-1,"contrast":-1,"sig":null,"near":null,)"
              R"("est":false},"c":{"mod":2,"bytes":4.0,"sharp":0,"contrast":0,"near":{}}}})");
    ScanCache cache(url_);
    ASSERT_EQ(cache.records().size(), 3u);
    EXPECT_EQ(cache.records().at("a"), (AssetRecord{1, 2, std::nullopt, 3.5, 4, std::nullopt,
                                                    std::nullopt, std::nullopt, std::nullopt}));
    EXPECT_EQ(cache.records().at("b"), (AssetRecord{1.5, -3, std::nullopt, -1, -1, std::nullopt,
                                                    false, std::nullopt, std::nullopt}));
    EXPECT_EQ(cache.records().at("c").bytes, 4);
    EXPECT_EQ(cache.records().at("c").near, (std::unordered_map<std::string, float>{}));
    EXPECT_FALSE(cache.complete());
    ASSERT_TRUE(cache.date().has_value());
    EXPECT_DOUBLE_EQ(secondsSince1970(*cache.date()), 978307200.0 - 1.25);
}

// Text the writer never produces but JSON allows: escapes in the signature
// and in identifiers, white space around and after everything.
TEST_F(ScanCacheTest, AnyValidSpellingOfTheSameFileReadsTheSame) {
    writeText(" {\n\"version\" : 3 , \"complete\":true,\"date\":0,\"records\":{"
              "\"caf\\u00e9\":{\"mod\":1,\"bytes\":2,\"sharp\":3,\"contrast\":4,"
              "\"sig\":\"\\/w==\",\"near\":{\"a\\\"b\":0.5}}}}\n\t ");
    ScanCache cache(url_);
    ASSERT_EQ(cache.records().size(), 1u);
    const AssetRecord& r = cache.records().at("caf\xc3\xa9");
    EXPECT_EQ(r.sig, (std::vector<std::uint8_t>{0xff}));
    EXPECT_EQ(r.near, (std::unordered_map<std::string, float>{{"a\"b", 0.5f}}));
    EXPECT_TRUE(cache.complete());
}

TEST_F(ScanCacheTest, RemoveRewritesWithANewDateFromASnapshot) {
    ScanCache cache(url_);
    cache.records() = sampleRecords();
    cache.save(true);
    const Date saved = *cache.date();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));

    cache.remove({"video.mp4", "not-there"});
    // Changes after remove returns must not leak into the queued write.
    cache.records().clear();
    ScanCache::flush();

    ScanCache reloaded(url_);
    auto expected = sampleRecords();
    expected.erase("video.mp4");
    EXPECT_EQ(reloaded.records(), expected);
    EXPECT_TRUE(reloaded.complete());
    EXPECT_GT(*reloaded.date(), saved);

    // An identifier without a record still rewrites the file.
    const Date before = *reloaded.date();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    reloaded.remove({"nobody"});
    ScanCache::flush();
    ScanCache again(url_);
    EXPECT_GT(*again.date(), before);
    EXPECT_EQ(again.records(), expected);
}

// An unchanged rescan writes nothing but the file's date when the file is
// the one this cache holds; whatever else is there is written whole.
TEST_F(ScanCacheTest, SaveUnchangedOnlyRedatesTheFileOrWritesItWhole) {
    {
        ScanCache cache(url_);
        cache.records() = sampleRecords();
        cache.save(true);
    }
    const auto inode = [&] {
        struct stat st {};
        ::stat(url_.c_str(), &st);
        return st.st_ino;
    };
    const auto check = [&](const ScanCache::Records& expected, const Date& after, bool complete) {
        ScanCache reloaded(url_);
        EXPECT_EQ(reloaded.records(), expected);
        EXPECT_EQ(reloaded.complete(), complete);
        ASSERT_TRUE(reloaded.date());
        EXPECT_GT(*reloaded.date(), after);
    };

    ScanCache loaded(url_);
    const std::string text = readText();
    const auto before = inode();
    Date date = *loaded.date();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_TRUE(loaded.saveUnchanged(true));
    EXPECT_EQ(readText(), text) << "nothing is written";
    EXPECT_EQ(inode(), before) << "no new file replaces it";
    check(sampleRecords(), date, true);
    EXPECT_EQ(*loaded.date(), *ScanCache(url_).date()) << "the date shown is the date stored";

    // Another program's file in its place: this cache's records are written.
    writeText(R"({"version":4,"complete":false,"date":1,"records":{}})");
    date = *loaded.date();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_TRUE(loaded.saveUnchanged(true));
    check(sampleRecords(), date, true);

    // Another completeness: written.
    date = *loaded.date();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_TRUE(loaded.saveUnchanged(false));
    check(sampleRecords(), date, false);

    // Records changed in memory since the last write (remove, forget): whole.
    loaded.remove({"video.mp4"});
    loaded.records() = sampleRecords();
    date = *loaded.date();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_TRUE(loaded.saveUnchanged(false));
    check(sampleRecords(), date, false);

    // A damaged file (cut short) is written whole.
    const std::string whole = readText();
    writeText(whole.substr(0, whole.size() / 2));
    ScanCache damaged(url_);
    damaged.records() = sampleRecords();
    date = damaged.date().value_or(Date{});
    EXPECT_TRUE(damaged.saveUnchanged(true));
    check(sampleRecords(), date, true);
}

// A file of the previous layout (one line) keeps its records and is written
// in the new one at the next save.
TEST_F(ScanCacheTest, AVersionThreeFileKeepsItsRecords) {
    writeText(R"({"version":3,"complete":true,"date":5.5,"records":{)"
              R"("a":{"mod":1,"bytes":2,"sharp":3,"contrast":4},)"
              R"("b":{"mod":1,"bytes":2,"sharp":3,"contrast":4,"sig":"AQI="}}})");
    ScanCache cache(url_);
    EXPECT_EQ(cache.records().size(), 2u);
    EXPECT_TRUE(cache.complete());
    EXPECT_FALSE(cache.damaged());
    EXPECT_EQ(cache.records().at("b").sig, (std::vector<std::uint8_t>{1, 2}));
    EXPECT_TRUE(cache.saveUnchanged(true));
    EXPECT_NE(readText().find("\"version\":5,"), std::string::npos);
    EXPECT_EQ(ScanCache(url_).records(), cache.records());
}

// One damaged record line costs that record only, wherever the damage is;
// the file reads as not complete, says how many records it lost and is kept
// aside as .unreadable at the next save.
TEST_F(ScanCacheTest, ADamagedRecordLineCostsOnlyThatRecord) {
    ScanCache::Records twelve;
    for (int i = 1; i <= 12; ++i) {
        twelve["p" + std::to_string(i) + ".jpg"] = AssetRecord{
            double(i),    i,           signature(i), 1.5, 2.5, std::nullopt, std::nullopt,
            std::nullopt, std::nullopt};
    }
    {
        ScanCache cache(url_);
        cache.records() = twelve;
        cache.save(true);
    }
    const std::string good = readText();
    const std::size_t line = good.find("\"p11.jpg\":");
    ASSERT_NE(line, std::string::npos);
    const std::size_t sharp = good.find("\"sharp\"", line);
    const auto replaced = [&](std::size_t at, std::size_t n, const std::string& by) {
        std::string text = good;
        text.replace(at, n, by);
        return text;
    };
    // Records on the lines before the damaged one.
    std::size_t before = 0;
    for (const auto& [id, record] : twelve) {
        before += good.find("\"" + id + "\":") < line;
    }
    ASSERT_EQ(good.compare(sharp, 11, "\"sharp\":1.5"), 0);
    const struct {
        const char* what;
        std::string text;
        std::size_t kept;
    } cases[] = {
        {"a stray X", replaced(sharp, 1, "X"), 11},
        {"a stray brace", replaced(sharp, 1, "}"), 11},
        {"a NUL byte", replaced(sharp, 1, std::string(1, '\0')), 11},
        {"a wrong type", replaced(sharp, 11, "\"sharp\":\"x\""), 11},
        {"a stray byte in its identifier", replaced(line, 1, "'"), 11},
        {"cut inside the record", good.substr(0, sharp), before},
    };
    for (const auto& c : cases) {
        fs::remove(fs::path(url_) += ".unreadable");
        writeText(c.text);
        {
            ScanCache cache(url_);
            EXPECT_EQ(cache.records().size(), c.kept) << c.what;
            for (const auto& [id, record] : cache.records()) {
                EXPECT_EQ(record, twelve.at(id)) << c.what << ": " << id;
            }
            EXPECT_FALSE(cache.records().contains("p11.jpg")) << c.what;
            EXPECT_FALSE(cache.complete()) << c.what;
            EXPECT_TRUE(cache.damaged()) << c.what;
            EXPECT_GE(cache.skippedRecords(), 1) << c.what;
            EXPECT_TRUE(cache.save(true)) << c.what;
        }
        std::ifstream aside(fs::path(url_) += ".unreadable", std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(aside), {}), c.text) << c.what;
        EXPECT_EQ(ScanCache(url_).records().size(), c.kept) << c.what;
    }
}

TEST_F(ScanCacheTest, SaveInBackgroundWritesASnapshot) {
    ScanCache cache(url_);
    cache.records() = sampleRecords();
    cache.saveInBackground();
    // Changes after it returns do not leak into the queued write.
    cache.records().erase("video.mp4");
    ScanCache::flush();
    ScanCache reloaded(url_);
    EXPECT_EQ(reloaded.records(), sampleRecords());
    EXPECT_FALSE(reloaded.complete());
    // The records changed since: an unchanged save must write them whole.
    EXPECT_TRUE(cache.saveUnchanged(true));
    EXPECT_EQ(ScanCache(url_).records(), cache.records());
}

TEST_F(ScanCacheTest, ForgetDeletesTheFileAndPruneKeepsOnlyTheGivenIdentifiers) {
    ScanCache cache(url_);
    cache.records() = sampleRecords();
    cache.prune({"video.mp4", "absent"});
    ASSERT_EQ(cache.records().size(), 1u);
    EXPECT_TRUE(cache.records().contains("video.mp4"));
    EXPECT_FALSE(fs::exists(url_)); // prune writes nothing
    cache.save(true);
    EXPECT_TRUE(fs::exists(url_));

    cache.forget();
    EXPECT_TRUE(cache.records().empty());
    EXPECT_FALSE(cache.complete());
    EXPECT_FALSE(cache.date().has_value());
    ScanCache fresh(url_); // queued after the deletion
    EXPECT_TRUE(fresh.records().empty());
    EXPECT_FALSE(fs::exists(url_));
}

TEST_F(ScanCacheTest, AKilledWriterLeavesTheOldOrTheNewFile) {
    // Two contents of different sizes, so that a torn write would show.
    ScanCache::Records small = sampleRecords();
    ScanCache::Records large;
    for (int i = 0; i < 3000; ++i) {
        large["photo-" + std::to_string(i)] = AssetRecord{
            double(i),    i,           signature(i), 1.5, 2.5, std::nullopt, std::nullopt,
            std::nullopt, std::nullopt};
    }
    {
        ScanCache cache(url_);
        cache.records() = small;
        cache.save(false);
    }
    std::mt19937 rng(42);
    std::uniform_int_distribution<int> delayMicros(0, 30000);
    int sawSmall = 0, sawLarge = 0;
    for (int round = 0; round < 60; ++round) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ScanCache cache(url_);
            for (int i = 0;; ++i) {
                cache.records() = i % 2 == 0 ? large : small;
                cache.save(i % 2 == 0);
            }
        }
        std::this_thread::sleep_for(std::chrono::microseconds(delayMicros(rng)));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        ScanCache loaded(url_);
        const bool isSmall = loaded.records() == small && !loaded.complete();
        const bool isLarge = loaded.records() == large && loaded.complete();
        ASSERT_TRUE(isSmall || isLarge) << "round " << round << ": " << loaded.records().size();
        sawSmall += isSmall;
        sawLarge += isLarge;
    }
    EXPECT_GT(sawSmall + sawLarge, 0);
    // Temporary files of the killed writers are cleaned up on the next load.
    ScanCache last(url_);
    int temps = 0;
    for (const auto& entry : fs::directory_iterator(dir_)) {
        temps += entry.path().filename() != "scan-cache.json";
    }
    EXPECT_EQ(temps, 0);
}

TEST_F(ScanCacheTest, DefaultLocationFollowsTheDataHome) {
    const auto saved = [](const char* name) {
        const char* v = std::getenv(name);
        return v ? std::optional<std::string>(v) : std::nullopt;
    };
    const auto data = saved("XDG_DATA_HOME");
    const auto home = saved("HOME");
    const auto tmp = saved("TMPDIR");

    ::setenv("XDG_DATA_HOME", (dir_ / "data").c_str(), 1);
    EXPECT_EQ(ScanCache::defaultURL(), dir_ / "data" / "Quillaby" / "scan-cache.json");
    EXPECT_TRUE(fs::is_directory(dir_ / "data" / "Quillaby"));

    ::setenv("XDG_DATA_HOME", "relative/path", 1); // not absolute: ignored
    ::setenv("HOME", (dir_ / "home").c_str(), 1);
    EXPECT_EQ(ScanCache::defaultURL(),
              dir_ / "home" / ".local" / "share" / "Quillaby" / "scan-cache.json");

    ::unsetenv("XDG_DATA_HOME");
    ::unsetenv("HOME");
    ::setenv("TMPDIR", (dir_ / "tmp").c_str(), 1);
    fs::create_directories(dir_ / "tmp");
    EXPECT_EQ(ScanCache::defaultURL(), dir_ / "tmp" / "Quillaby" / "scan-cache.json");

    const auto restore = [](const char* name, const std::optional<std::string>& v) {
        v ? ::setenv(name, v->c_str(), 1) : ::unsetenv(name);
    };
    restore("XDG_DATA_HOME", data);
    restore("HOME", home);
    restore("TMPDIR", tmp);
}

TEST(IdentifierTextTest, EscapesOnlyWhatIsNotUTF8AndRoundTrips) {
    const struct {
        std::string raw;
        std::string escaped;
    } cases[] = {
        {"plain/IMG_1.jpg", "plain/IMG_1.jpg"},
        {"Fotos/Café ☕ 🎉.heic", "Fotos/Café ☕ 🎉.heic"},
        {"a\xE9", "a\xF4\x8F\xBF\xA9"}, // stray Latin-1 byte → U+10FFE9
        {"\xC3", "\xF4\x8F\xBF\x83"},   // truncated sequence
        {"\xED\xA0\x80", "\xF4\x8F\xBF\xAD\xF4\x8F\xBE\xA0\xF4\x8F\xBE\x80"}, // surrogate
        {"\xC0\xAF", "\xF4\x8F\xBF\x80\xF4\x8F\xBE\xAF"},                     // overlong
        // A real U+10FF80 is escaped byte by byte so that reading is unambiguous.
        {"\xF4\x8F\xBE\x80", "\xF4\x8F\xBF\xB4\xF4\x8F\xBE\x8F\xF4\x8F\xBE\xBE\xF4\x8F\xBE\x80"},
        {std::string("nul\0byte", 8), std::string("nul\0byte", 8)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IdentifierText::escape(c.raw), c.escaped) << c.raw;
        EXPECT_EQ(IdentifierText::unescape(c.escaped), c.raw) << c.raw;
        EXPECT_NO_THROW((void)nlohmann::json(IdentifierText::escape(c.raw)).dump());
    }
    std::mt19937 rng(3);
    for (int i = 0; i < 2000; ++i) {
        std::string s(rng() % 12, '\0');
        for (auto& ch : s) {
            ch = static_cast<char>(rng() % 256);
        }
        EXPECT_EQ(IdentifierText::unescape(IdentifierText::escape(s)), s);
    }
}

} // namespace
} // namespace quillaby
