#include "ScanSettings.hpp"

#include "SettingsStore.hpp"

#include <algorithm>
#include <limits>

namespace quillaby {

namespace {

int toInt(std::int64_t v) {
    return static_cast<int>(std::clamp<std::int64_t>(v, std::numeric_limits<int>::min(),
                                                     std::numeric_limits<int>::max()));
}

} // namespace

ScanSettings ScanSettings::load(const SettingsStore& store) {
    ScanSettings s;
    if (auto v = store.integer(kSimilarityKey)) {
        s.similarity = toInt(*v);
    }
    if (auto v = store.integer(kBlurKey)) {
        s.blur = toInt(*v);
    }
    if (auto v = store.integer(kLargeVideoKey)) {
        s.largeVideoMB = std::max(1, toInt(*v));
    }
    return s;
}

void ScanSettings::store(SettingsStore& store) const {
    store.setInteger(kSimilarityKey, similarity);
    store.setInteger(kBlurKey, blur);
    store.setInteger(kLargeVideoKey, largeVideoMB);
}

} // namespace quillaby
