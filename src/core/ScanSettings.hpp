// ScanSettings: the user's three grouping thresholds.
#pragma once

#include <cstdint>

namespace quillaby {

class SettingsStore;

struct ScanSettings {
    int similarity = 1;    // 0 near-identical … 2 loosely alike; clamped by the builder
    int blur = 1;          // 0 very blurry … 2 slightly soft; clamped by the builder
    int largeVideoMB = 50; // decimal megabytes; at least 1

    static constexpr const char* kSimilarityKey = "similarity";
    static constexpr const char* kBlurKey = "blur";
    static constexpr const char* kLargeVideoKey = "largeVideoMB";

    // Stored values where present, else the defaults; largeVideoMB below 1 reads as 1.
    static ScanSettings load(const SettingsStore& store);
    void store(SettingsStore& store) const;

    bool operator==(const ScanSettings&) const = default;
};

} // namespace quillaby
