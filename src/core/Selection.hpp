// Selection: the identifiers marked for deletion in one category result.
// Edits keep at least one member of every group unmarked, and never mark a
// group's locked members.
#pragma once

#include "CategoryResult.hpp"

#include <cstdint>
#include <set>
#include <string>

namespace quillaby {

struct Selection {
    std::set<std::string> marked;

    // Grouped: every member not kept. Flat: every item when flatAll, else none.
    static Selection suggested(const CategoryResult& result, bool flatAll);

    // Marks the item unless it is the last unmarked member of its group or
    // locked. Returns whether the item is marked afterwards.
    bool mark(const std::string& id, const CategoryResult& in);
    void unmark(const std::string& id) { marked.erase(id); }
    bool isMarked(const std::string& id) const { return marked.contains(id); }
    // Unmarks the item and marks every other member of its group (but the
    // locked ones).
    void keepOnly(const std::string& id, const CategoryResult& in);
    // Unmarks the group's kept members and marks the rest.
    void keepBest(const ItemGroup& group);
    // Replaces the marks by the suggestion with every flat item.
    void selectAll(const CategoryResult& result);
    // True when the item is a locked member of its group.
    static bool isLocked(const std::string& id, const CategoryResult& in);
    // Entries of allItems whose identifier is marked.
    int count(const CategoryResult& result) const;
    // Bytes of the marked items, each identifier counted once.
    std::int64_t bytes(const CategoryResult& result) const;

    bool operator==(const Selection&) const = default;
};

} // namespace quillaby
