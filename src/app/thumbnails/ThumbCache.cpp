#include "app/thumbnails/ThumbCache.hpp"

namespace quillaby {

ThumbCache::ThumbCache(std::size_t maxCount, std::int64_t maxCost)
    : maxCount_(maxCount), maxCost_(maxCost) {}

QImage ThumbCache::find(const std::string& key) {
    std::lock_guard lock(mutex_);
    const auto it = index_.find(key);
    if (it == index_.end())
        return {};
    order_.splice(order_.begin(), order_, it->second);
    return it->second->image;
}

void ThumbCache::insert(const std::string& key, const QImage& image, int side) {
    if (image.isNull())
        return;
    const std::int64_t cost = costOf(side);
    std::lock_guard lock(mutex_);
    if (const auto it = index_.find(key); it != index_.end()) {
        cost_ -= it->second->cost;
        order_.erase(it->second);
        index_.erase(it);
    }
    if (cost > maxCost_ || maxCount_ == 0)
        return;
    order_.push_front(Entry{key, image, cost});
    index_.emplace(key, order_.begin());
    cost_ += cost;
    evict();
}

void ThumbCache::evict() {
    while (!order_.empty() && (order_.size() > maxCount_ || cost_ > maxCost_)) {
        cost_ -= order_.back().cost;
        index_.erase(order_.back().key);
        order_.pop_back();
    }
}

bool ThumbCache::contains(const std::string& key) const {
    std::lock_guard lock(mutex_);
    return index_.count(key) != 0;
}

std::size_t ThumbCache::count() const {
    std::lock_guard lock(mutex_);
    return order_.size();
}

std::int64_t ThumbCache::totalCost() const {
    std::lock_guard lock(mutex_);
    return cost_;
}

} // namespace quillaby
