#include "core/ImageMath.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace quillaby::ImageMath {

namespace {

constexpr int kMaxSurfaceSide = 4096;
constexpr int kSignatureSide = 16;

// Rec. 601 luma weights.
constexpr double kRed = 0.299;
constexpr double kGreen = 0.587;
constexpr double kBlue = 0.114;

// One output sample of a 1-D resampling: a run of source samples starting at
// `first` with their weights (summing to 1).
struct Tap {
    int first = 0;
    std::vector<double> weights;
};

// Area averaging when shrinking (each output sample averages the source
// interval it covers, partial samples weighted by their covered fraction);
// bilinear with aligned pixel centres when enlarging.
std::vector<Tap> taps(int from, int to) {
    std::vector<Tap> out(static_cast<std::size_t>(to));
    if (from >= to) {
        const double scale = static_cast<double>(from) / to;
        for (int o = 0; o < to; ++o) {
            const double start = o * scale;
            const double end = std::min<double>(from, (o + 1) * scale);
            const int first = static_cast<int>(std::floor(start));
            const int last = std::min(from - 1, static_cast<int>(std::ceil(end)) - 1);
            Tap& t = out[static_cast<std::size_t>(o)];
            t.first = first;
            double total = 0;
            for (int i = first; i <= last; ++i) {
                const double w = std::min<double>(end, i + 1) - std::max<double>(start, i);
                t.weights.push_back(std::max(0.0, w));
                total += t.weights.back();
            }
            for (double& w : t.weights) {
                w /= total;
            }
        }
        return out;
    }
    for (int o = 0; o < to; ++o) {
        double s = (o + 0.5) * from / to - 0.5;
        s = std::clamp(s, 0.0, static_cast<double>(from - 1));
        const int i0 = static_cast<int>(std::floor(s));
        const double f = s - i0;
        Tap& t = out[static_cast<std::size_t>(o)];
        t.first = i0;
        if (i0 + 1 < from && f > 0) {
            t.weights = {1 - f, f};
        } else {
            t.weights = {1};
        }
    }
    return out;
}

// One row of the picture as the chosen channel, alpha composited over white
// (which is neutral: its colour differences are 0, i.e. 128).
void channelRow(const Picture& p, Channel channel, double gain, int y, double* out) {
    const std::size_t w = static_cast<std::size_t>(p.width);
    if (p.format == Picture::Format::Grey8) {
        const std::uint8_t* px = p.pixels.data() + static_cast<std::size_t>(y) * w;
        for (std::size_t x = 0; x < w; ++x) {
            out[x] = channel == Channel::luma ? px[x] : 128.0;
        }
        return;
    }
    // Rec. 601 colour differences, centred on 128.
    double r = kRed, g = kGreen, b = kBlue, white = 255.0, offset = 0.0;
    if (channel == Channel::blueDifference) {
        r = -0.168736 * gain, g = -0.331264 * gain, b = 0.5 * gain, white = 128.0, offset = 128.0;
    } else if (channel == Channel::redDifference) {
        r = 0.5 * gain, g = -0.418688 * gain, b = -0.081312 * gain, white = 128.0, offset = 128.0;
    }
    const std::uint8_t* px = p.pixels.data() + static_cast<std::size_t>(y) * w * 4;
    for (std::size_t x = 0; x < w; ++x, px += 4) {
        const double v = r * px[0] + g * px[1] + b * px[2] + offset;
        const double a = px[3] / 255.0;
        out[x] = v * a + white * (1 - a);
    }
}

} // namespace

std::optional<Grey> grey(const Picture& p, int w, int h) {
    return drawn(p, w, h, Channel::luma);
}

std::optional<Grey> drawn(const Picture& p, int w, int h, Channel channel, double gain) {
    if (w < 1 || h < 1 || w > kMaxSurfaceSide || h > kMaxSurfaceSide || !p.isValid()) {
        return std::nullopt;
    }
    const std::vector<Tap> across = taps(p.width, w);
    const std::vector<Tap> down = taps(p.height, h);

    // Horizontal pass into a w x H buffer, then the vertical pass.
    const std::size_t srcW = static_cast<std::size_t>(p.width);
    std::vector<double> rows(static_cast<std::size_t>(w) * static_cast<std::size_t>(p.height));
    std::vector<double> line(srcW);
    for (int y = 0; y < p.height; ++y) {
        channelRow(p, channel, gain, y, line.data());
        const double* src = line.data();
        double* dst = rows.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(w);
        for (int x = 0; x < w; ++x) {
            const Tap& t = across[static_cast<std::size_t>(x)];
            double sum = 0;
            for (std::size_t k = 0; k < t.weights.size(); ++k) {
                sum += src[static_cast<std::size_t>(t.first) + k] * t.weights[k];
            }
            dst[x] = sum;
        }
    }
    Grey out{w, h,
             std::vector<std::uint8_t>(static_cast<std::size_t>(w) * static_cast<std::size_t>(h))};
    for (int y = 0; y < h; ++y) {
        const Tap& t = down[static_cast<std::size_t>(y)];
        for (int x = 0; x < w; ++x) {
            double sum = 0;
            for (std::size_t k = 0; k < t.weights.size(); ++k) {
                const std::size_t row = static_cast<std::size_t>(t.first) + k;
                sum += rows[row * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)] *
                       t.weights[k];
            }
            out.bytes[static_cast<std::size_t>(y) * static_cast<std::size_t>(w) +
                      static_cast<std::size_t>(x)] =
                static_cast<std::uint8_t>(std::clamp(std::lround(sum), 0L, 255L));
        }
    }
    return out;
}

std::optional<Grey> greyFitting(const Picture& p, int maxSide) {
    if (maxSide <= 0 || p.width <= 0 || p.height <= 0) {
        return std::nullopt;
    }
    const double scale = std::min(1.0, static_cast<double>(maxSide) / std::max(p.width, p.height));
    const int w = std::max(1, static_cast<int>(std::round(p.width * scale)));
    const int h = std::max(1, static_cast<int>(std::round(p.height * scale)));
    return grey(p, w, h);
}

double laplacianVariance(int w, int h, std::span<const std::uint8_t> grey) {
    if (w < 3 || h < 3 || grey.size() < static_cast<std::size_t>(w) * static_cast<std::size_t>(h)) {
        return 0;
    }
    const auto at = [&](int x, int y) {
        return static_cast<double>(grey[static_cast<std::size_t>(y) * static_cast<std::size_t>(w) +
                                        static_cast<std::size_t>(x)]);
    };
    double sum = 0;
    double sumSquares = 0;
    for (int y = 1; y < h - 1; ++y) {
        for (int x = 1; x < w - 1; ++x) {
            const double l =
                4 * at(x, y) - at(x + 1, y) - at(x - 1, y) - at(x, y - 1) - at(x, y + 1);
            sum += l;
            sumSquares += l * l;
        }
    }
    const double n = static_cast<double>(w - 2) * static_cast<double>(h - 2);
    const double mean = sum / n;
    return std::max(0.0, sumSquares / n - mean * mean);
}

double contrast(std::span<const std::uint8_t> grey) {
    if (grey.empty()) {
        return 0;
    }
    double sum = 0;
    double sumSquares = 0;
    for (const std::uint8_t v : grey) {
        sum += v;
        sumSquares += static_cast<double>(v) * v;
    }
    const double n = static_cast<double>(grey.size());
    const double mean = sum / n;
    return std::sqrt(std::max(0.0, sumSquares / n - mean * mean));
}

std::optional<std::vector<std::uint8_t>> signature(const Picture& p) {
    auto g = grey(p, kSignatureSide, kSignatureSide);
    if (!g) {
        return std::nullopt;
    }
    return std::move(g->bytes);
}

} // namespace quillaby::ImageMath
