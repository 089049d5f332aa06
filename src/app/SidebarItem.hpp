// SidebarItem: one entry of the window's sidebar, the value the navigation
// selects. Plain value; safe to copy between threads.
#pragma once

#include "core/Category.hpp"

#include <cstddef>
#include <optional>
#include <string>

namespace quillaby {

struct SidebarItem {
    // Declaration order; the position takes part in the hash.
    enum class Kind { overview, category, contacts, folders, settings };

    Kind kind = Kind::overview;
    Category category = Category::duplicates; // meaningful for Kind::category only

    static SidebarItem overview() { return {Kind::overview}; }
    static SidebarItem ofCategory(Category c) { return {Kind::category, c}; }
    static SidebarItem contacts() { return {Kind::contacts}; }
    static SidebarItem folders() { return {Kind::folders}; }
    static SidebarItem settings() { return {Kind::settings}; }

    // "overview", "category:<raw value>", "contacts", "folders", "settings":
    // the text form QML and tests use.
    std::string key() const;
    static std::optional<SidebarItem> fromKey(const std::string& key);

    // Same case and, for a category, the same category.
    friend bool operator==(const SidebarItem& a, const SidebarItem& b) {
        return a.kind == b.kind && (a.kind != Kind::category || a.category == b.category);
    }
};

struct SidebarItemHash {
    std::size_t operator()(const SidebarItem& item) const;
};

} // namespace quillaby
