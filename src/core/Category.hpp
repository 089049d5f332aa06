// Category: the eight review categories of a photo scan, in declaration
// order, which is the order of every list of categories. Their facts are one
// table (Category.cpp), their builders another (grouping/CategoryBuilders.cpp);
// the sidebar, the overview and the CLI read both through these functions.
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
// Whether the category lists videos (screen recordings, large videos) rather than photos.
bool listsVideos(Category c);
// Whether the overview's total of what could be freed counts the category's
// suggestion; large videos and Live Photos are left to the user.
bool countsInSuggestion(Category c);

} // namespace quillaby
