// UnionFind: disjoint sets over text identifiers. The root of every set is
// its member that sorts first in text order, so the result never depends on
// the order in which pairs were joined. One instance per grouping run, used
// from one thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace quillaby {

class UnionFind {
public:
    // The root of x's set; registers an unknown x as its own root.
    const std::string& find(std::string_view x);
    // Joins the sets of a and b; the root that sorts first survives.
    void unite(std::string_view a, std::string_view b);
    // True when x has been registered.
    bool knows(std::string_view x) const;
    // Groups of two or more, listed by their first member's position in
    // order, members in order; identifiers never registered are skipped.
    std::vector<std::vector<std::string>> groups(const std::vector<std::string>& order);

private:
    std::uint32_t indexOf(std::string_view x);
    std::uint32_t root(std::uint32_t i);

    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const {
            return std::hash<std::string_view>{}(s);
        }
    };
    std::unordered_map<std::string, std::uint32_t, Hash, std::equal_to<>> index_;
    std::vector<std::string> names_;
    std::vector<std::uint32_t> parent_;
};

} // namespace quillaby
