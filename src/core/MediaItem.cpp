#include "MediaItem.hpp"

#include <functional>

namespace quillaby {

namespace {

void combine(std::size_t& seed, std::size_t h) {
    seed ^= h + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
}

template <typename T> void add(std::size_t& seed, const T& v) {
    combine(seed, std::hash<T>{}(v));
}

template <typename T> void add(std::size_t& seed, const std::optional<T>& v) {
    add(seed, v.has_value());
    if (v) {
        add(seed, *v);
    }
}

void add(std::size_t& seed, const OptionalDate& d) {
    add(seed, d.has_value());
    if (d) {
        add(seed, secondsSince1970(*d));
    }
}

} // namespace

std::size_t hashValue(const MediaItem& i) {
    std::size_t seed = 0;
    add(seed, i.id);
    add(seed, static_cast<int>(i.kind));
    add(seed, i.bytes);
    add(seed, i.date);
    add(seed, i.pixelWidth);
    add(seed, i.pixelHeight);
    add(seed, i.duration);
    add(seed, i.favorite);
    add(seed, i.sharpness);
    add(seed, i.contrast);
    add(seed, i.isScreenshot);
    add(seed, i.isScreenRecording);
    add(seed, i.isLive);
    add(seed, i.burstID);
    add(seed, i.burstPick);
    add(seed, i.fileURL);
    add(seed, i.sizeKnown);
    add(seed, i.burstKey);
    add(seed, i.otherNames.size());
    for (const auto& name : i.otherNames) {
        add(seed, name);
    }
    add(seed, i.namedElsewhere);
    return seed;
}

} // namespace quillaby
