#include "Category.hpp"

#include "core/TranslatableText.hpp"

namespace quillaby {

namespace {

struct Info {
    std::string_view raw;
    std::string_view title;
    std::string_view symbol;
    std::string_view color;
    bool grouped;
    bool videos;
    bool inSuggestion;
    std::string_view summary;
};

// Indexed by the enumeration's value: raw value, title, symbol, colour,
// grouped, lists videos, counts in the suggestion, summary.
constexpr std::array<Info, kAllCategories.size()> kInfo = {{
    {"duplicates", QUILLABY_TR_NOOP("Category", "Exact duplicates"), "plus.square.on.square",
     "purple", true, false, true,
     QUILLABY_TR_NOOP("Category", "The same picture saved more than once. One copy of each is kept.")},
    {"similar", QUILLABY_TR_NOOP("Category", "Similar photos"), "square.stack.3d.down.right",
     "indigo", true, false, true,
     QUILLABY_TR_NOOP("Category",
                      "Shots that look almost the same. The best one of each group is kept.")},
    {"screenshots", QUILLABY_TR_NOOP("Category", "Screenshots"), "camera.viewfinder", "teal",
     false, false, true, QUILLABY_TR_NOOP("Category", "Screenshots you may not need any more.")},
    {"screenRecordings", QUILLABY_TR_NOOP("Category", "Screen recordings"), "record.circle",
     "orange", false, true, true,
     QUILLABY_TR_NOOP("Category", "Recordings of the screen, largest first.")},
    {"largeVideos", QUILLABY_TR_NOOP("Category", "Large videos"), "film.stack", "pink", false,
     true, false, QUILLABY_TR_NOOP("Category", "Your biggest videos, largest first.")},
    {"blurry", QUILLABY_TR_NOOP("Category", "Blurry photos"), "drop.halffull", "cyan", false,
     false, true, QUILLABY_TR_NOOP("Category", "Photos that look out of focus or shaken.")},
    {"bursts", QUILLABY_TR_NOOP("Category", "Bursts"), "square.stack.3d.forward.dottedline", "mint",
     true, false, true,
     QUILLABY_TR_NOOP("Category",
                      "Burst photos. The picked or sharpest shot of each burst is kept.")},
    {"livePhotos", QUILLABY_TR_NOOP("Category", "Live Photos"), "livephoto", "yellow", false,
     false, false,
     QUILLABY_TR_NOOP("Category",
                      "Live Photos take more space than still photos. Largest first. Deleting one "
                      "removes the whole photo, not only its movement.")},
}};

const Info& info(Category c) {
    return kInfo[static_cast<std::size_t>(c)];
}

} // namespace

std::string_view rawValue(Category c) {
    return info(c).raw;
}
std::string_view title(Category c) {
    return info(c).title;
}
std::string_view symbol(Category c) {
    return info(c).symbol;
}
std::string_view colorName(Category c) {
    return info(c).color;
}
std::string_view summary(Category c) {
    return info(c).summary;
}
bool grouped(Category c) {
    return info(c).grouped;
}
bool listsVideos(Category c) {
    return info(c).videos;
}
bool countsInSuggestion(Category c) {
    return info(c).inSuggestion;
}

std::optional<Category> categoryFromRaw(std::string_view raw) {
    for (Category c : kAllCategories) {
        if (info(c).raw == raw) {
            return c;
        }
    }
    return std::nullopt;
}

} // namespace quillaby
