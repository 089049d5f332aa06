#include "ScanResults.hpp"

#include "Selection.hpp"

#include <unordered_set>

namespace quillaby {

CategoryResult ScanResults::result(Category c) const {
    if (auto it = categories.find(c); it != categories.end()) {
        return it->second;
    }
    return CategoryResult::empty(c);
}

ScanResults ScanResults::removing(const std::set<std::string>& ids) const {
    ScanResults out;
    out.checked = checked;
    out.date = date;
    for (const auto& [c, r] : categories) {
        out.categories.emplace(c, r.removing(ids));
    }
    return out;
}

std::int64_t ScanResults::suggestedBytes() const {
    std::unordered_set<std::string> counted;
    std::int64_t total = 0;
    for (Category c : kAllCategories) {
        if (!countsInSuggestion(c)) {
            continue;
        }
        const CategoryResult r = result(c);
        const Selection suggestion = Selection::suggested(r, true);
        for (const auto& item : r.allItems()) {
            if (suggestion.marked.contains(item.id) && counted.insert(item.id).second) {
                total += item.bytes;
            }
        }
    }
    return total;
}

} // namespace quillaby
