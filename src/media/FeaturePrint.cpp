#include "media/FeaturePrint.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

// The descriptor is a classical edge + colour signature standing in for a
// learned feature print. Layout of the vector (256 floats):
//
//   [0, 80)    edge histogram: 4 x 4 regions, row by row; per region the five
//              edge kinds vertical, horizontal, 45 deg, 135 deg, non-directional.
//              Each bin is sqrt(blocks of that kind / blocks in the region),
//              times kEdgeWeight * kScale.
//   [80, 208)  HSV colour histogram: hue 8 x saturation 4 x value 4, index
//              (h * 4 + s) * 4 + v. Each bin is sqrt(pixels in bin / pixels),
//              times kColourWeight * kScale. Pixels are shared between
//              neighbouring bins (soft binning).
//   [208, 256) colour layout: 4 x 4 regions, row by row; per region the mean
//              lightness relative to the picture's (divided by its spread,
//              so exposure changes cancel), then the mean red-green and
//              yellow-blue opponent colours / 255, times kLayoutWeight * kScale.
//              The histograms say what is in the picture; this says where,
//              which keeps unrelated pictures of similar palette apart.
//
// Square roots make Euclidean distance the Hellinger distance between the
// histograms, which weighs small shifts of mass more evenly than raw counts.
// The weights and kScale are tuned by bench/media (descriptor quality) so
// that the median distance between unrelated photographs is about 1.0.
namespace quillaby::FeaturePrint {

namespace {

constexpr int kGrid = 128;  // the picture is resampled to kGrid x kGrid
constexpr int kRegions = 4; // regions per side for the edge histogram
constexpr int kBlock = 4;   // edge blocks are kBlock x kBlock pixels
constexpr int kEdgeKinds = 5;
constexpr double kEdgeThreshold = 11; // MPEG-7's edge strength threshold (grey 0..255)
constexpr int kHueBins = 8;
constexpr int kSatBins = 4;
constexpr int kValBins = 4;

constexpr float kEdgeWeight = 1.0F;
constexpr float kColourWeight = 1.375F;
constexpr float kLayoutWeight = 0.5F;
constexpr float kScale = 0.342F;

static_assert(kEdgeLength == kRegions * kRegions * kEdgeKinds);
static_assert(kColourLength == kHueBins * kSatBins * kValBins);
static_assert(kLayoutLength == kRegions * kRegions * 3);
// Keeps the lightness spread of flat pictures from dividing by almost nothing.
constexpr float kMinSpread = 10;

struct Rgb {
    float r, g, b;
};

// Area-averaged kGrid x kGrid colour grid, alpha composited over white.
std::vector<Rgb> resample(const Picture& p) {
    std::vector<Rgb> out(static_cast<std::size_t>(kGrid) * kGrid);
    const int ch = p.channels();
    for (int oy = 0; oy < kGrid; ++oy) {
        const int y0 = static_cast<int>(static_cast<long long>(oy) * p.height / kGrid);
        const int y1 =
            std::max(y0 + 1, static_cast<int>(static_cast<long long>(oy + 1) * p.height / kGrid));
        for (int ox = 0; ox < kGrid; ++ox) {
            const int x0 = static_cast<int>(static_cast<long long>(ox) * p.width / kGrid);
            const int x1 = std::max(
                x0 + 1, static_cast<int>(static_cast<long long>(ox + 1) * p.width / kGrid));
            float r = 0, g = 0, b = 0;
            for (int y = y0; y < y1; ++y) {
                const std::uint8_t* px = p.pixels.data() + (static_cast<std::size_t>(y) *
                                                                static_cast<std::size_t>(p.width) +
                                                            static_cast<std::size_t>(x0)) *
                                                               static_cast<std::size_t>(ch);
                for (int x = x0; x < x1; ++x, px += ch) {
                    if (ch == 1) {
                        r += px[0];
                        g += px[0];
                        b += px[0];
                    } else if (px[3] == 255) {
                        // What compositing gives for an opaque pixel, exactly.
                        r += px[0];
                        g += px[1];
                        b += px[2];
                    } else {
                        const float a = px[3] / 255.0F;
                        r += px[0] * a + 255.0F * (1 - a);
                        g += px[1] * a + 255.0F * (1 - a);
                        b += px[2] * a + 255.0F * (1 - a);
                    }
                }
            }
            const float n = static_cast<float>((x1 - x0) * (y1 - y0));
            out[static_cast<std::size_t>(oy) * kGrid + static_cast<std::size_t>(ox)] = {
                r / n, g / n, b / n};
        }
    }
    return out;
}

void edgeHistogram(const std::vector<Rgb>& grid, float weight, float* out) {
    std::array<float, kGrid * kGrid> grey{};
    for (std::size_t i = 0; i < grid.size(); ++i) {
        grey[i] = 0.299F * grid[i].r + 0.587F * grid[i].g + 0.114F * grid[i].b;
    }
    const auto mean = [&](int x0, int y0, int side) {
        float s = 0;
        for (int y = y0; y < y0 + side; ++y) {
            for (int x = x0; x < x0 + side; ++x) {
                s += grey[static_cast<std::size_t>(y) * kGrid + static_cast<std::size_t>(x)];
            }
        }
        return s / static_cast<float>(side * side);
    };
    constexpr int regionSide = kGrid / kRegions;
    constexpr int blocksPerRegion = (regionSide / kBlock) * (regionSide / kBlock);
    constexpr float r2 = 1.41421356F;
    std::array<int, kEdgeLength> counts{};
    for (int by = 0; by < kGrid; by += kBlock) {
        for (int bx = 0; bx < kGrid; bx += kBlock) {
            constexpr int half = kBlock / 2;
            const float a0 = mean(bx, by, half);
            const float a1 = mean(bx + half, by, half);
            const float a2 = mean(bx, by + half, half);
            const float a3 = mean(bx + half, by + half, half);
            const std::array<float, kEdgeKinds> strength{
                std::fabs(a0 - a1 + a2 - a3),                // vertical
                std::fabs(a0 + a1 - a2 - a3),                // horizontal
                std::fabs(r2 * a0 - r2 * a3),                // 45 degrees
                std::fabs(r2 * a1 - r2 * a2),                // 135 degrees
                std::fabs(2 * a0 - 2 * a1 - 2 * a2 + 2 * a3) // non-directional
            };
            const auto best = std::max_element(strength.begin(), strength.end());
            if (*best >= kEdgeThreshold) {
                const int region = (by / regionSide) * kRegions + bx / regionSide;
                ++counts[static_cast<std::size_t>(region * kEdgeKinds + (best - strength.begin()))];
            }
        }
    }
    for (std::size_t i = 0; i < kEdgeLength; ++i) {
        out[i] = std::sqrt(static_cast<float>(counts[i]) / blocksPerRegion) * weight;
    }
}

void colourHistogram(const std::vector<Rgb>& grid, float weight, float* out) {
    std::array<float, kColourLength> counts{};
    for (const Rgb& c : grid) {
        const float mx = std::max({c.r, c.g, c.b});
        const float mn = std::min({c.r, c.g, c.b});
        const float delta = mx - mn;
        float hue = 0; // degrees in [0, 360)
        if (delta > 0) {
            if (mx == c.r) {
                // fmod(x, 6) for x in [5, 7], exactly (x - 6 is exact there).
                const float x = (c.g - c.b) / delta + 6;
                hue = 60 * (x >= 6.0F ? x - 6.0F : x);
            } else if (mx == c.g) {
                hue = 60 * ((c.b - c.r) / delta + 2);
            } else {
                hue = 60 * ((c.r - c.g) / delta + 4);
            }
        }
        const float sat = mx > 0 ? delta / mx : 0;
        const float val = mx / 255.0F;
        // Soft binning: each pixel is shared between the two nearest bins of
        // every axis (hue wraps around), so a small shift of exposure or white
        // balance moves mass gradually instead of flipping whole bins.
        const float ph = hue / 360.0F * kHueBins - 0.5F;
        const float ps = std::clamp(sat * kSatBins - 0.5F, 0.0F, kSatBins - 1.0F);
        const float pv = std::clamp(val * kValBins - 0.5F, 0.0F, kValBins - 1.0F);
        const int h0 = static_cast<int>(std::floor(ph));
        const int s0 = std::min(kSatBins - 2, static_cast<int>(ps));
        const int v0 = std::min(kValBins - 2, static_cast<int>(pv));
        const float fh = ph - static_cast<float>(h0), fs = ps - static_cast<float>(s0),
                    fv = pv - static_cast<float>(v0);
        for (int dh = 0; dh < 2; ++dh) {
            const int h = ((h0 + dh) % kHueBins + kHueBins) % kHueBins;
            const float wh = dh ? fh : 1 - fh;
            for (int ds = 0; ds < 2; ++ds) {
                const float ws = wh * (ds ? fs : 1 - fs);
                for (int dv = 0; dv < 2; ++dv) {
                    const float w = ws * (dv ? fv : 1 - fv);
                    counts[static_cast<std::size_t>(((h * kSatBins) + s0 + ds) * kValBins + v0 +
                                                    dv)] += w;
                }
            }
        }
    }
    const float n = static_cast<float>(grid.size());
    for (std::size_t i = 0; i < kColourLength; ++i) {
        out[i] = std::sqrt(counts[i] / n) * weight;
    }
}

void colourLayout(const std::vector<Rgb>& grid, float weight, float* out) {
    constexpr int regionSide = kGrid / kRegions;
    std::array<float, kRegions * kRegions * 3> sums{};
    float lightSum = 0, lightSquares = 0;
    for (int y = 0; y < kGrid; ++y) {
        for (int x = 0; x < kGrid; ++x) {
            const Rgb& c = grid[static_cast<std::size_t>(y) * kGrid + static_cast<std::size_t>(x)];
            const float light = (c.r + c.g + c.b) / 3;
            lightSum += light;
            lightSquares += light * light;
            const auto r =
                static_cast<std::size_t>((y / regionSide) * kRegions + x / regionSide) * 3;
            sums[r] += light;
            sums[r + 1] += c.r - c.g;
            sums[r + 2] += (c.r + c.g) / 2 - c.b;
        }
    }
    const float n = static_cast<float>(kGrid * kGrid);
    const float mean = lightSum / n;
    const float spread = std::sqrt(std::max(0.0F, lightSquares / n - mean * mean)) + kMinSpread;
    const float perRegion = static_cast<float>(regionSide * regionSide);
    for (std::size_t r = 0; r < sums.size(); r += 3) {
        out[r] = (sums[r] / perRegion - mean) / spread * weight;
        out[r + 1] = sums[r + 1] / perRegion / 255 * weight;
        out[r + 2] = sums[r + 2] / perRegion / 255 * weight;
    }
}

} // namespace

Tuning defaultTuning() {
    return {kEdgeWeight, kColourWeight, kLayoutWeight, kScale};
}

std::optional<std::vector<float>> make(const Picture& p) {
    return make(p, defaultTuning());
}

std::optional<std::vector<float>> make(const Picture& p, const Tuning& tuning) {
    if (!p.isValid()) {
        return std::nullopt;
    }
    const std::vector<Rgb> grid = resample(p);
    std::vector<float> print(kEdgeLength + kColourLength + kLayoutLength);
    edgeHistogram(grid, tuning.edgeWeight * tuning.scale, print.data());
    colourHistogram(grid, tuning.colourWeight * tuning.scale, print.data() + kEdgeLength);
    colourLayout(grid, tuning.layoutWeight * tuning.scale,
                 print.data() + kEdgeLength + kColourLength);
    return print;
}

std::optional<std::vector<float>> floats(std::int64_t count, ElementType type,
                                         std::span<const std::byte> data) {
    if (count < 1) {
        return std::nullopt;
    }
    const auto n = static_cast<std::uint64_t>(count);
    switch (type) {
    case ElementType::float32: {
        if (data.size() / sizeof(float) < n) {
            return std::nullopt;
        }
        std::vector<float> out(n);
        std::memcpy(out.data(), data.data(), n * sizeof(float));
        return out;
    }
    case ElementType::float64: {
        if (data.size() / sizeof(double) < n) {
            return std::nullopt;
        }
        std::vector<float> out(n);
        for (std::uint64_t i = 0; i < n; ++i) {
            double d = 0;
            std::memcpy(&d, data.data() + i * sizeof(double), sizeof(double));
            out[i] = static_cast<float>(d);
        }
        return out;
    }
    case ElementType::other:
        break;
    }
    return std::nullopt;
}

} // namespace quillaby::FeaturePrint
