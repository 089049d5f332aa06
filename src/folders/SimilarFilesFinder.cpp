#include "SimilarFilesFinder.hpp"

#include "core/grouping/BestPicker.hpp"
#include "core/image/FeatureDistance.hpp"
#include "core/image/FineSignature.hpp"
#include "core/grouping/UnionFind.hpp"

#include <algorithm>

namespace quillaby::SimilarFilesFinder {

std::vector<ItemGroup> groups(const std::vector<Measured>& measured, float threshold,
                              const SkipMap& skip) {
    std::vector<const Measured*> candidates;
    for (const auto& m : measured) {
        const auto it = skip.find(m.item.id);
        if (it == skip.end() || it->second == m.item.id) {
            candidates.push_back(&m);
        }
    }

    UnionFind sets;
    auto detailAgrees = [](const Measured& a, const Measured& b) {
        if (a.fine.size() != FineSignature::kBytes || b.fine.size() != FineSignature::kBytes) {
            return true; // nothing to tell them apart with
        }
        return FineSignature::difference(a.fine, b.fine).detailTail <= kDetailTailLimit;
    };
    auto compare = [&](const Measured& a, const Measured& b) {
        if (featureDistance(a.print, b.print) <= threshold && detailAgrees(a, b)) {
            sets.unite(a.item.id, b.item.id);
        }
    };
    if (candidates.size() <= kAllPairsLimit) {
        for (std::size_t i = 0; i < candidates.size(); ++i) {
            for (std::size_t j = i + 1; j < candidates.size(); ++j) {
                compare(*candidates[i], *candidates[j]);
            }
        }
    } else {
        auto byDate = candidates;
        // An undated image counts as the most distant past.
        std::stable_sort(byDate.begin(), byDate.end(), [](const Measured* a, const Measured* b) {
            if (!a->item.date || !b->item.date) {
                return !a->item.date && b->item.date;
            }
            return *a->item.date < *b->item.date;
        });
        for (std::size_t i = 0; i < byDate.size(); ++i) {
            const std::size_t end = std::min(byDate.size(), i + kWindow);
            for (std::size_t j = i + 1; j < end; ++j) {
                compare(*byDate[i], *byDate[j]);
            }
        }
    }

    std::unordered_map<std::string, const MediaItem*> byID;
    std::vector<std::string> order;
    for (const auto* c : candidates) {
        byID.try_emplace(c->item.id, &c->item); // the first of equal identifiers wins
        order.push_back(c->item.id);
    }
    std::vector<ItemGroup> out;
    for (const auto& ids : sets.groups(order)) {
        std::vector<MediaItem> items;
        for (const auto& id : ids) {
            if (const auto it = byID.find(id); it != byID.end()) {
                items.push_back(*it->second);
            }
        }
        if (items.empty()) {
            continue;
        }
        const auto kept = BestPicker::scored(items);
        if (!kept) {
            continue;
        }
        out.push_back({"fs-" + *kept, std::move(items), {*kept}});
    }
    return out;
}

} // namespace quillaby::SimilarFilesFinder
