#include "folders/JsonText.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <random>

namespace quillaby {
namespace {

// Undoes the marker of bytes outside UTF-8: NUL and two hex digits.
std::string bytesBack(const std::string& parsed) {
    std::string out;
    for (std::size_t i = 0; i < parsed.size(); ++i) {
        if (parsed[i] == '\0' && i + 2 < parsed.size()) {
            out.push_back(static_cast<char>(std::stoi(parsed.substr(i + 1, 2), nullptr, 16)));
            i += 2;
        } else {
            out.push_back(parsed[i]);
        }
    }
    return out;
}

TEST(JsonText, WritesUtf8AsItIsAndMarksOtherBytes) {
    const std::pair<std::string, std::string> cases[] = {
        {"/home/a b/c.jpg", R"("/home/a b/c.jpg")"},
        {"q\"b\\s/\n\t\x01\x7f", R"("q\"b\\s/\n\t\u0001\u007f")"},
        {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x93\xb7",
         "\"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x93\xb7\""},
        {"bad\xff", R"("bad\u0000ff")"},
        {"\xc3", R"("\u0000c3")"},                                     // cut short
        {"\xc0\xaf", R"("\u0000c0\u0000af")"},                         // overlong "/"
        {"\xed\xa0\x80", R"("\u0000ed\u0000a0\u000080")"},             // an encoded surrogate
        {"\xf4\x90\x80\x80", R"("\u0000f4\u000090\u000080\u000080")"}, // above U+10FFFF
        {"\xe2\x82x", R"("\u0000e2\u000082x")"},
    };
    for (const auto& [bytes, expected] : cases) {
        EXPECT_EQ(JsonText::quoted(bytes), expected);
    }
}

TEST(JsonText, AnyBytesParseAndComeBackExactly) {
    std::mt19937 gen(7);
    for (int round = 0; round < 2000; ++round) {
        std::string bytes(gen() % 24, '\0');
        for (auto& c : bytes) {
            c = static_cast<char>(1 + gen() % 255); // a file name never holds NUL
        }
        const auto text = JsonText::quoted(bytes);
        const auto parsed = nlohmann::json::parse(text); // strict: valid Unicode only
        ASSERT_EQ(bytesBack(parsed.get<std::string>()), bytes) << text;
    }
}

} // namespace
} // namespace quillaby
