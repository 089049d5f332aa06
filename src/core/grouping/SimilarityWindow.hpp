// SimilarityWindow: compares each photo with the photos shortly before it in
// date order and reports near pairs. Feature vectors are made lazily through
// a fill callback, only when a comparison needs one. Owned by one scan run;
// not thread-safe.
#pragma once

#include "core/Date.hpp"

#include <cstddef>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quillaby {

class SimilarityWindow {
public:
    struct Entry {
        std::string id;
        OptionalDate date;
        std::optional<std::vector<float>> print; // absent until known
        bool isNew = false;                      // measured in this scan, not taken from the cache
        std::size_t ref = 0;                     // position in the scanner's asset list
    };
    using Fill = std::function<std::optional<std::vector<float>>(const Entry&)>;
    using Pair = std::pair<std::string, float>;

    // The scanner's values: 24 entries, 20 minutes, pairs up to 0.6.
    SimilarityWindow(std::size_t maxCount = 24, double maxSeconds = 1200, float recordBelow = 0.6f)
        : maxCount_(maxCount), maxSeconds_(maxSeconds), recordBelow_(recordBelow) {}

    // Adds the entry and returns (earlier id, distance) for each earlier entry
    // within recordBelow, in window order.
    std::vector<Pair> add(Entry entry, const Fill& fill);

    const std::deque<Entry>& entries() const { return entries_; }

private:
    std::size_t maxCount_;
    double maxSeconds_;
    float recordBelow_;
    std::deque<Entry> entries_;
};

} // namespace quillaby
