#include "PerceptualHash.hpp"

#include "core/image/ImageMath.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <numbers>

namespace quillaby::bench {

std::optional<std::uint64_t> perceptualHash(const Picture& p) {
    constexpr int n = 32;
    const auto grey = ImageMath::grey(p, n, n);
    if (!grey) {
        return std::nullopt;
    }
    std::array<double, n * n> cosines{};
    for (int k = 0; k < n; ++k) {
        for (int i = 0; i < n; ++i) {
            cosines[k * n + i] = std::cos(std::numbers::pi * (2 * i + 1) * k / (2.0 * n));
        }
    }
    std::array<double, 64> low{};
    for (int u = 1; u <= 8; ++u) {
        for (int v = 1; v <= 8; ++v) {
            double sum = 0;
            for (int y = 0; y < n; ++y) {
                for (int x = 0; x < n; ++x) {
                    sum += grey->bytes[static_cast<std::size_t>(y * n + x)] * cosines[u * n + y] *
                           cosines[v * n + x];
                }
            }
            low[static_cast<std::size_t>((u - 1) * 8 + (v - 1))] = sum;
        }
    }
    std::array<double, 64> sorted = low;
    std::nth_element(sorted.begin(), sorted.begin() + 32, sorted.end());
    const double median = sorted[32];
    std::uint64_t hash = 0;
    for (std::size_t i = 0; i < 64; ++i) {
        if (low[i] > median) {
            hash |= std::uint64_t{1} << i;
        }
    }
    return hash;
}

int hammingDistance(std::uint64_t a, std::uint64_t b) {
    return std::popcount(a ^ b);
}

} // namespace quillaby::bench
