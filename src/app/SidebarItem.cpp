#include "app/SidebarItem.hpp"

#include <functional>
#include <string_view>

namespace quillaby {

namespace {
constexpr std::string_view kCategoryPrefix = "category:";
}

std::string SidebarItem::key() const {
    switch (kind) {
    case Kind::overview:
        return "overview";
    case Kind::category:
        return std::string(kCategoryPrefix) + std::string(rawValue(category));
    case Kind::contacts:
        return "contacts";
    case Kind::folders:
        return "folders";
    case Kind::settings:
        return "settings";
    }
    return "overview";
}

std::optional<SidebarItem> SidebarItem::fromKey(const std::string& key) {
    if (key == "overview")
        return overview();
    if (key == "contacts")
        return contacts();
    if (key == "folders")
        return folders();
    if (key == "settings")
        return settings();
    if (std::string_view(key).starts_with(kCategoryPrefix)) {
        if (const auto c = categoryFromRaw(std::string_view(key).substr(kCategoryPrefix.size())))
            return ofCategory(*c);
    }
    return std::nullopt;
}

std::size_t SidebarItemHash::operator()(const SidebarItem& item) const {
    std::size_t h = std::hash<int>{}(static_cast<int>(item.kind));
    if (item.kind == SidebarItem::Kind::category)
        h ^= std::hash<std::string_view>{}(rawValue(item.category)) + 0x9e3779b97f4a7c15ULL +
             (h << 6) + (h >> 2);
    return h;
}

} // namespace quillaby
