// ScanResults: one CategoryResult per category, from one build.
#pragma once

#include "CategoryResult.hpp"
#include "Date.hpp"

#include <cstdint>
#include <map>
#include <set>
#include <string>

namespace quillaby {

struct ScanResults {
    std::map<Category, CategoryResult> categories;
    int checked = 0; // items the scan produced
    Date date{};     // when the results were built

    // The stored result, or an empty one of that category.
    CategoryResult result(Category c) const;
    // Same checked and date; every stored result without those items.
    ScanResults removing(const std::set<std::string>& ids) const;
    // Bytes that the suggestions of every category counted in the suggestion
    // (all but large videos and Live Photos) would free, each item counted once.
    std::int64_t suggestedBytes() const;

    bool operator==(const ScanResults&) const = default;
};

} // namespace quillaby
