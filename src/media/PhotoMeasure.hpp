// PhotoMeasure: the per-photo figures the scanner keeps: the 16 x 16 grey
// signature, the fine signature (core/FineSignature.hpp), sharpness and contrast of the 256 px grey
// drawing, and the optional feature print. -1 marks a figure that could not be measured.
#pragma once

#include "core/image/Picture.hpp"

#include <cstdint>
#include <optional>
#include <vector>

namespace quillaby {

struct PhotoMeasure {
    std::optional<std::vector<std::uint8_t>> sig;
    double sharpness = -1;
    double contrast = -1;
    std::optional<std::vector<float>> print;
    std::optional<std::vector<std::uint8_t>> fine;

    static PhotoMeasure measure(const Picture& picture, bool makePrint);

    bool operator==(const PhotoMeasure&) const = default;
};

} // namespace quillaby
