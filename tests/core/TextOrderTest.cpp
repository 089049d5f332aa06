#include "core/TextOrder.hpp"

#include <gtest/gtest.h>

namespace quillaby {
namespace {

TEST(TextOrderTest, OrdersByComposedCodePoints) {
    const struct {
        std::string a, b;
        bool less;
    } cases[] = {
        {"a", "b", true},
        {"B", "a", true},                 // code points, not a locale
        {"e\xCC\x81", "f", false},        // decomposed é composes to U+00E9 > f
        {"\xC3\xA9", "e\xCC\x81z", true}, // é < éz once both are composed
        {"\xFF\xFE", "a", false},         // not UTF-8: plain bytes
        {"abc", "abc", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(textLess(c.a, c.b), c.less) << c.a << " < " << c.b;
    }
}

TEST(TextOrderTest, EqualComposedFormsStillOrderStrictly) {
    const std::string pre = "\xC3\xA9";
    const std::string dec = "e\xCC\x81";
    EXPECT_EQ(composed(dec), pre);
    EXPECT_NE(textLess(pre, dec), textLess(dec, pre));
}

} // namespace
} // namespace quillaby
