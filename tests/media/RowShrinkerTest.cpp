#include "media/RowShrinker.hpp"

#include <gtest/gtest.h>
#include <vector>

namespace quillaby {
namespace {

Picture shrunk(const Picture& p, int maxSide) {
    RowShrinker shrinker(p.width, p.height, p.format, maxSide);
    const std::size_t row = static_cast<std::size_t>(p.width * p.channels());
    for (int y = 0; y < p.height; ++y) {
        shrinker.push(p.pixels.data() + static_cast<std::size_t>(y) * row);
    }
    return shrinker.take();
}

TEST(RowShrinker, AveragesAreasWeightedByAlpha) {
    // 4 x 2: a column of transparent red beside opaque blue, then two greys.
    const Picture p{4, 2, Picture::Format::Rgba8,
                    std::vector<std::uint8_t>{
                        255, 0, 0, 0, 0, 0, 255, 255, 100, 100, 100, 255, 200, 200, 200, 255, //
                        255, 0, 0, 0, 0, 0, 255, 255, 100, 100, 100, 255, 200, 200, 200, 255}};
    const Picture out = shrunk(p, 2);
    ASSERT_TRUE(out.isValid());
    ASSERT_EQ(out.width, 2);
    ASSERT_EQ(out.height, 1);
    // The hidden red lends no colour; the coverage halves.
    EXPECT_EQ(out.pixels, (std::vector<std::uint8_t>{0, 0, 255, 128, 150, 150, 150, 255}));
}

TEST(RowShrinker, SharesPartlyCoveredRowsAndColumns) {
    // 3 x 3 grey shrunk to 2 x 2: each output covers one and a half samples a side.
    const Picture p{3, 3, Picture::Format::Grey8,
                    std::vector<std::uint8_t>{0, 90, 180, 0, 90, 180, 30, 120, 210}};
    const Picture out = shrunk(p, 2);
    ASSERT_TRUE(out.isValid());
    ASSERT_EQ(out.width, 2);
    ASSERT_EQ(out.height, 2);
    // Across, each row becomes (a + b / 2) / 1.5 and (b / 2 + c) / 1.5: 30, 150
    // for the first two rows, 60, 180 for the last. Down, the top output takes
    // two thirds of row 0 and one of row 1, the bottom one of row 1 and two of
    // row 2.
    EXPECT_EQ(out.pixels[0], 30);
    EXPECT_EQ(out.pixels[1], 150);
    EXPECT_EQ(out.pixels[2], 50);
    EXPECT_EQ(out.pixels[3], 170);
}

TEST(RowShrinker, KeepsAPictureThatFitsAndGivesNothingBeforeTheLastRow) {
    const Picture p{2, 2, Picture::Format::Grey8, std::vector<std::uint8_t>{1, 2, 3, 4}};
    EXPECT_EQ(shrunk(p, 2), p);
    EXPECT_EQ(shrunk(p, 100), p) << "never enlarged";

    RowShrinker partial(2, 2, Picture::Format::Grey8, 1);
    partial.push(p.pixels.data());
    EXPECT_FALSE(partial.take().isValid());
}

} // namespace
} // namespace quillaby
