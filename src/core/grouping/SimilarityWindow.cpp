#include "core/grouping/SimilarityWindow.hpp"

#include "core/image/FeatureDistance.hpp"

#include <algorithm>

namespace quillaby {

std::vector<SimilarityWindow::Pair> SimilarityWindow::add(Entry entry, const Fill& fill) {
    if (entry.date) {
        const Date newest = *entry.date;
        std::erase_if(entries_, [&](const Entry& e) {
            return e.date && (newest - *e.date).count() > maxSeconds_;
        });
    }

    std::vector<Pair> pairs;
    for (Entry& e : entries_) {
        if (!entry.isNew && !e.isNew) {
            continue; // both compared in an earlier scan
        }
        if (!entry.print) {
            entry.print = fill(entry);
            if (!entry.print) {
                break;
            }
        }
        if (!e.print) {
            e.print = fill(e);
            if (!e.print) {
                continue;
            }
        }
        const float d = featureDistance(*entry.print, *e.print);
        if (d <= recordBelow_) {
            pairs.emplace_back(e.id, d);
        }
    }

    entries_.push_back(std::move(entry));
    while (entries_.size() > maxCount_) {
        entries_.pop_front();
    }
    return pairs;
}

} // namespace quillaby
