#include "core/image/FineSignature.hpp"

#include <gtest/gtest.h>
#include <vector>

namespace quillaby {
namespace {

using FineSignature::kBytes;
using FineSignature::kDetailBytes;

struct Change {
    std::size_t first; // byte index
    std::size_t count;
    int by; // added to each, alternating in sign so that no bias builds up
};

struct Case {
    const char* name;
    std::vector<Change> changes;
    double detailTail;
    double colourTail;
    bool same;
};

std::vector<std::uint8_t> changed(const std::vector<std::uint8_t>& base,
                                  const std::vector<Change>& changes) {
    auto out = base;
    for (const auto& c : changes) {
        for (std::size_t i = 0; i < c.count; ++i) {
            const int sign = i % 2 == 0 ? 1 : -1;
            out[c.first + i] = static_cast<std::uint8_t>(out[c.first + i] + sign * c.by);
        }
    }
    return out;
}

// The tails at and just past their bounds (16 largest detail cells at most
// 15 apart on average, 8 largest colour cells at most 3.2), and the means.
TEST(FineSignatureTest, TheBoundsOfACopy) {
    const std::vector<std::uint8_t> base(kBytes, 128);
    const std::vector<Case> cases{
        {"identical", {}, 0, 0, true},
        {"one detail cell at the tail's bound", {{0, 1, 120}, {1, 1, 120}}, 15, 0, true},
        {"one detail cell past it", {{0, 1, 120}, {1, 1, 121}}, 241.0 / 16, 0, false},
        {"sixteen cells just past it", {{0, 16, 16}}, 16, 0, false},
        {"twenty cells at it", {{0, 20, 15}}, 15, 0, true},
        {"one large cell among small ones", {{0, 1, 100}, {10, 20, 9}}, 235.0 / 16, 0, true},
        {"every detail cell off by 6: the mean", {{0, kDetailBytes, 6}}, 6, 0, false},
        {"three colour cells at the bound", {{kDetailBytes, 3, 8}}, 0, 3, true},
        {"one colour cell past it", {{kDetailBytes, 1, 26}}, 0, 3.25, false},
    };
    for (const auto& c : cases) {
        const auto other = changed(base, c.changes);
        const auto d = FineSignature::difference(base, other);
        EXPECT_DOUBLE_EQ(d.detailTail, c.detailTail) << c.name;
        EXPECT_DOUBLE_EQ(d.colourTail, c.colourTail) << c.name;
        EXPECT_EQ(FineSignature::same(base, other), c.same) << c.name;
        EXPECT_EQ(FineSignature::same(other, base), c.same) << c.name;
    }
    EXPECT_FALSE(FineSignature::same(base, std::vector<std::uint8_t>(kBytes - 1, 128)));
}

} // namespace
} // namespace quillaby
