#include "CategoryResult.hpp"

#include "core/grouping/BestPicker.hpp"

namespace quillaby {

CategoryResult CategoryResult::empty(Category c) {
    CategoryResult r;
    r.category = c;
    r.grouped = quillaby::grouped(c);
    return r;
}

std::vector<MediaItem> CategoryResult::allItems() const {
    if (!grouped) {
        return items;
    }
    std::vector<MediaItem> all;
    for (const auto& g : groups) {
        all.insert(all.end(), g.items.begin(), g.items.end());
    }
    return all;
}

bool CategoryResult::isEmpty() const {
    if (!grouped) {
        return items.empty();
    }
    for (const auto& g : groups) {
        if (!g.items.empty()) {
            return false;
        }
    }
    return true;
}

const ItemGroup* CategoryResult::group(const std::string& itemID) const {
    if (!grouped) {
        return nullptr;
    }
    for (const auto& g : groups) {
        for (const auto& item : g.items) {
            if (item.id == itemID) {
                return &g;
            }
        }
    }
    return nullptr;
}

CategoryResult CategoryResult::removing(const std::set<std::string>& ids) const {
    CategoryResult out;
    out.category = category;
    out.grouped = grouped;
    for (const auto& item : items) {
        if (!ids.contains(item.id)) {
            out.items.push_back(item);
        }
    }
    for (const auto& g : groups) {
        std::vector<MediaItem> members;
        for (const auto& item : g.items) {
            if (!ids.contains(item.id)) {
                members.push_back(item);
            }
        }
        std::set<std::string> keep;
        std::set<std::string> locked;
        for (const auto& item : members) {
            if (g.keep.contains(item.id)) {
                keep.insert(item.id);
            }
            if (g.locked.contains(item.id)) {
                locked.insert(item.id);
            }
        }
        // A group of only locked members has nothing left to decide.
        if (members.size() < 2 || locked.size() == members.size()) {
            continue;
        }
        if (keep.empty()) {
            // Locked members stay the candidates while there are any.
            std::vector<MediaItem> candidates;
            for (const auto& item : members) {
                if (locked.empty() || locked.contains(item.id)) {
                    candidates.push_back(item);
                }
            }
            if (auto best = BestPicker::best(candidates, category)) {
                keep.insert(*best);
            }
        }
        out.groups.push_back(
            ItemGroup{g.id, std::move(members), std::move(keep), std::move(locked)});
    }
    return out;
}

} // namespace quillaby
