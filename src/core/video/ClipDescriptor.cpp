#include "core/video/ClipDescriptor.hpp"

#include <bit>
#include <cmath>
#include <cstring>

namespace quillaby {

namespace {

// "clp1", then duration (f64), aspect (f32), frame count (u16), then per
// frame: anchor (u8), offset (f32), kCells grey bytes. Little-endian.
constexpr std::array<std::uint8_t, 4> kMagic = {'c', 'l', 'p', '1'};
constexpr std::size_t kHeader = 4 + 8 + 4 + 2;
constexpr std::size_t kFrameBytes = 1 + 4 + ClipDescriptor::kCells;
constexpr std::size_t kMaxFrames = 2 * ClipDescriptor::kPerAnchor;

template <typename T> void put(std::vector<std::uint8_t>& out, T value) {
    static_assert(std::endian::native == std::endian::little);
    std::uint8_t raw[sizeof(T)];
    std::memcpy(raw, &value, sizeof(T));
    out.insert(out.end(), raw, raw + sizeof(T));
}

template <typename T> T get(std::span<const std::uint8_t> bytes, std::size_t at) {
    T value;
    std::memcpy(&value, bytes.data() + at, sizeof(T));
    return value;
}

} // namespace

double ClipDescriptor::step(double duration) {
    double s = kShortestStep;
    while (s * 2 * (kPerAnchor + 1) <= duration) {
        s *= 2;
    }
    return s;
}

std::vector<ClipDescriptor::Sample> ClipDescriptor::plan(double duration) {
    std::vector<Sample> out;
    if (!(duration > 0) || !std::isfinite(duration)) {
        return out;
    }
    const double s = step(duration);
    for (auto anchor : {Anchor::start, Anchor::end}) {
        for (int k = 1; k <= kPerAnchor && k * s < duration; ++k) {
            out.push_back({anchor, k * s});
        }
    }
    return out;
}

std::vector<std::uint8_t> ClipDescriptor::encode() const {
    std::vector<std::uint8_t> out(kMagic.begin(), kMagic.end());
    const std::size_t n = std::min(frames.size(), kMaxFrames);
    out.reserve(kHeader + n * kFrameBytes);
    put(out, duration);
    put(out, aspect);
    put(out, static_cast<std::uint16_t>(n));
    for (std::size_t i = 0; i < n; ++i) {
        out.push_back(static_cast<std::uint8_t>(frames[i].anchor));
        put(out, frames[i].offset);
        out.insert(out.end(), frames[i].grey.begin(), frames[i].grey.end());
    }
    return out;
}

std::optional<ClipDescriptor> ClipDescriptor::decode(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < kHeader || !std::equal(kMagic.begin(), kMagic.end(), bytes.begin())) {
        return std::nullopt;
    }
    ClipDescriptor d;
    d.duration = get<double>(bytes, 4);
    d.aspect = get<float>(bytes, 12);
    const std::size_t n = get<std::uint16_t>(bytes, 16);
    if (n > kMaxFrames || bytes.size() != kHeader + n * kFrameBytes || !std::isfinite(d.duration) ||
        !std::isfinite(d.aspect)) {
        return std::nullopt;
    }
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t at = kHeader + i * kFrameBytes;
        if (bytes[at] > static_cast<std::uint8_t>(Anchor::end)) {
            return std::nullopt;
        }
        Frame f;
        f.anchor = static_cast<Anchor>(bytes[at]);
        f.offset = get<float>(bytes, at + 1);
        if (!std::isfinite(f.offset)) {
            return std::nullopt;
        }
        std::memcpy(f.grey.data(), bytes.data() + at + 5, kCells);
        d.frames.push_back(f);
    }
    return d;
}

} // namespace quillaby
