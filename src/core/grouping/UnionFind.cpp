#include "core/grouping/UnionFind.hpp"

#include "core/TextOrder.hpp"

namespace quillaby {

std::uint32_t UnionFind::indexOf(std::string_view x) {
    if (auto it = index_.find(x); it != index_.end()) {
        return it->second;
    }
    const auto i = static_cast<std::uint32_t>(names_.size());
    names_.emplace_back(x);
    parent_.push_back(i);
    index_.emplace(names_.back(), i);
    return i;
}

std::uint32_t UnionFind::root(std::uint32_t i) {
    std::uint32_t r = i;
    while (parent_[r] != r) {
        r = parent_[r];
    }
    // Path compression: everything on the walked path points at the root.
    while (parent_[i] != r) {
        const std::uint32_t next = parent_[i];
        parent_[i] = r;
        i = next;
    }
    return r;
}

const std::string& UnionFind::find(std::string_view x) {
    return names_[root(indexOf(x))];
}

bool UnionFind::knows(std::string_view x) const {
    return index_.find(x) != index_.end();
}

void UnionFind::unite(std::string_view a, std::string_view b) {
    const std::uint32_t ra = root(indexOf(a));
    const std::uint32_t rb = root(indexOf(b));
    if (ra == rb) {
        return;
    }
    if (textLess(names_[ra], names_[rb])) {
        parent_[rb] = ra;
    } else {
        parent_[ra] = rb;
    }
}

std::vector<std::vector<std::string>> UnionFind::groups(const std::vector<std::string>& order) {
    std::unordered_map<std::uint32_t, std::size_t> slotOfRoot;
    std::vector<std::vector<std::string>> lists;
    for (const auto& id : order) {
        auto it = index_.find(std::string_view(id));
        if (it == index_.end()) {
            continue;
        }
        const std::uint32_t r = root(it->second);
        auto [slot, inserted] = slotOfRoot.try_emplace(r, lists.size());
        if (inserted) {
            lists.emplace_back();
        }
        lists[slot->second].push_back(id);
    }
    std::vector<std::vector<std::string>> out;
    for (auto& l : lists) {
        if (l.size() >= 2) {
            out.push_back(std::move(l));
        }
    }
    return out;
}

} // namespace quillaby
