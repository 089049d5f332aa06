// Category: the eight review categories of a photo scan, in declaration
// order, which is the order of every list of categories.
#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace quillaby {

enum class Category {
    duplicates,
    similar,
    screenshots,
    screenRecordings,
    largeVideos,
    blurry,
    bursts,
    livePhotos,
};

inline constexpr std::array<Category, 8> kAllCategories = {
    Category::duplicates,  Category::similar, Category::screenshots, Category::screenRecordings,
    Category::largeVideos, Category::blurry,  Category::bursts,      Category::livePhotos,
};

std::string_view rawValue(Category c);
std::optional<Category> categoryFromRaw(std::string_view raw);
std::string_view title(Category c);
// A system symbol name; the UI maps it to an icon of its font.
std::string_view symbol(Category c);
// A standard named colour: purple, indigo, teal, orange, pink, cyan, mint, yellow.
std::string_view colorName(Category c);
std::string_view summary(Category c);
// Duplicates, similar photos and bursts are shown as groups; the rest as lists.
bool grouped(Category c);

} // namespace quillaby
