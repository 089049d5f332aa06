// ThumbCache: the loader's memory cache of pictures, bounded by count and by
// total cost; the least recently used entries go first when either bound is
// passed. A picture costs side × side × 4 (a square of that side with four
// channels), whatever its real size. Safe to use from several threads.
#pragma once

#include <cstdint>
#include <list>
#include <mutex>
#include <QImage>
#include <string>
#include <unordered_map>

namespace quillaby {

class ThumbCache {
public:
    ThumbCache(std::size_t maxCount, std::int64_t maxCost);
    ThumbCache(const ThumbCache&) = delete;
    ThumbCache& operator=(const ThumbCache&) = delete;

    static std::int64_t costOf(int side) { return std::int64_t{side} * side * 4; }

    // The picture under key (now the most recently used); null when absent.
    QImage find(const std::string& key);
    // Stores a picture (a later store replaces an earlier one), then evicts
    // down to both bounds. A null picture is never stored; an entry dearer
    // than the whole budget is not kept.
    void insert(const std::string& key, const QImage& image, int side);

    bool contains(const std::string& key) const;
    std::size_t count() const;
    std::int64_t totalCost() const;

private:
    struct Entry {
        std::string key;
        QImage image;
        std::int64_t cost = 0;
    };
    void evict(); // with mutex_ held

    const std::size_t maxCount_;
    const std::int64_t maxCost_;
    mutable std::mutex mutex_;
    std::list<Entry> order_; // most recently used first
    std::unordered_map<std::string, std::list<Entry>::iterator> index_;
    std::int64_t cost_ = 0;
};

} // namespace quillaby
