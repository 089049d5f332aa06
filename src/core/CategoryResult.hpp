// CategoryResult: the groups (grouped categories) or items (flat ones) of
// one category. A plain value.
#pragma once

#include "Category.hpp"
#include "core/grouping/ItemGroup.hpp"

#include <set>
#include <string>
#include <vector>

namespace quillaby {

struct CategoryResult {
    Category category = Category::duplicates;
    std::vector<ItemGroup> groups; // grouped categories only
    std::vector<MediaItem> items;  // flat categories only
    bool grouped = true;           // copied from the category when made

    // An empty result of the category.
    static CategoryResult empty(Category c);

    // Every group's items in order (an item in two groups appears twice),
    // or the flat items.
    std::vector<MediaItem> allItems() const;
    bool isEmpty() const;
    // The first group with a member of that identifier; null when none.
    const ItemGroup* group(const std::string& itemID) const;
    // The result without those items; groups that fall below two members or
    // keep only locked ones are dropped, and a group whose kept items all went
    // gets a new suggestion (among its locked members when it has any).
    CategoryResult removing(const std::set<std::string>& ids) const;

    bool operator==(const CategoryResult&) const = default;
};

} // namespace quillaby
