#include "Selection.hpp"

#include <unordered_set>

namespace quillaby {

Selection Selection::suggested(const CategoryResult& result, bool flatAll) {
    Selection s;
    if (result.grouped) {
        for (const auto& g : result.groups) {
            for (const auto& item : g.items) {
                if (!g.keep.contains(item.id) && !g.locked.contains(item.id)) {
                    s.marked.insert(item.id);
                }
            }
        }
    } else if (flatAll) {
        for (const auto& item : result.items) {
            s.marked.insert(item.id);
        }
    }
    return s;
}

bool Selection::mark(const std::string& id, const CategoryResult& in) {
    if (marked.contains(id)) {
        return true;
    }
    if (in.grouped) {
        if (const ItemGroup* g = in.group(id)) {
            if (g->locked.contains(id)) {
                return false;
            }
            bool otherUnmarked = false;
            for (const auto& item : g->items) {
                if (item.id != id && !marked.contains(item.id)) {
                    otherUnmarked = true;
                    break;
                }
            }
            if (!otherUnmarked) {
                return false;
            }
        }
    }
    marked.insert(id);
    return true;
}

void Selection::keepOnly(const std::string& id, const CategoryResult& in) {
    if (const ItemGroup* g = in.group(id)) {
        for (const auto& item : g->items) {
            if (item.id != id && !g->locked.contains(item.id)) {
                marked.insert(item.id);
            }
        }
    }
    marked.erase(id);
}

void Selection::keepBest(const ItemGroup& group) {
    for (const auto& item : group.items) {
        if (group.keep.contains(item.id) || group.locked.contains(item.id)) {
            marked.erase(item.id);
        } else {
            marked.insert(item.id);
        }
    }
}

void Selection::selectAll(const CategoryResult& result) {
    *this = suggested(result, true);
}

bool Selection::isLocked(const std::string& id, const CategoryResult& in) {
    const ItemGroup* g = in.grouped ? in.group(id) : nullptr;
    return g != nullptr && g->locked.contains(id);
}

int Selection::count(const CategoryResult& result) const {
    int n = 0;
    for (const auto& item : result.allItems()) {
        if (marked.contains(item.id)) {
            ++n;
        }
    }
    return n;
}

std::int64_t Selection::bytes(const CategoryResult& result) const {
    std::unordered_set<std::string> counted;
    std::int64_t total = 0;
    for (const auto& item : result.allItems()) {
        if (marked.contains(item.id) && counted.insert(item.id).second) {
            total += item.freeableBytes();
        }
    }
    return total;
}

} // namespace quillaby
