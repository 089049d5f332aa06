#include "core/image/ImageMath.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <memory>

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
        const auto covers = boxCovers(from, to);
        for (int o = 0; o < to; ++o) {
            const BoxCover& c = covers[static_cast<std::size_t>(o)];
            Tap& t = out[static_cast<std::size_t>(o)];
            t.first = c.first;
            double total = 0;
            for (int i = c.first; i <= c.last; ++i) {
                t.weights.push_back(c.coverage(i));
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

// The taps of one pass with every output's weights padded with zeros to a
// common span, so that neighbouring outputs can be summed side by side.
// Adding a zero term leaves a sum as it was.
struct PaddedTaps {
    std::size_t span = 0;
    std::vector<std::size_t> first;
    std::vector<std::size_t> count; // weights before the padding
    std::vector<double> weights;    // span per output
};

PaddedTaps padded(const std::vector<Tap>& taps) {
    PaddedTaps out;
    for (const Tap& t : taps) {
        out.span = std::max(out.span, t.weights.size());
    }
    out.weights.assign(taps.size() * out.span, 0.0);
    for (std::size_t o = 0; o < taps.size(); ++o) {
        out.first.push_back(static_cast<std::size_t>(taps[o].first));
        out.count.push_back(taps[o].weights.size());
        std::copy(taps[o].weights.begin(), taps[o].weights.end(),
                  out.weights.begin() + static_cast<std::ptrdiff_t>(o * out.span));
    }
    return out;
}

// Reads rows of a picture as one channel, alpha composited over white (which
// is neutral: its colour differences are 0, i.e. 128).
class ChannelReader {
public:
    ChannelReader(const Picture& p, Channel channel, double gain) : p_(p), channel_(channel) {
        // Rec. 601 colour differences, centred on 128.
        double r = kRed, g = kGreen, b = kBlue;
        if (channel == Channel::blueDifference) {
            r = -0.168736 * gain, g = -0.331264 * gain, b = 0.5 * gain, white_ = 128.0,
            offset_ = 128.0;
        } else if (channel == Channel::redDifference) {
            r = 0.5 * gain, g = -0.418688 * gain, b = -0.081312 * gain, white_ = 128.0,
            offset_ = 128.0;
        }
        // The products by table: the same values as multiplying each pixel.
        for (std::size_t i = 0; i < 256; ++i) {
            rs_[i] = r * static_cast<double>(i);
            gs_[i] = g * static_cast<double>(i);
            bs_[i] = b * static_cast<double>(i);
        }
    }

    void row(int y, double* out) const {
        const std::size_t w = static_cast<std::size_t>(p_.width);
        if (p_.format == Picture::Format::Grey8) {
            const std::uint8_t* px = p_.pixels.data() + static_cast<std::size_t>(y) * w;
            for (std::size_t x = 0; x < w; ++x) {
                out[x] = channel_ == Channel::luma ? px[x] : 128.0;
            }
            return;
        }
        const std::uint8_t* px = p_.pixels.data() + static_cast<std::size_t>(y) * w * 4;
        for (std::size_t x = 0; x < w; ++x, px += 4) {
            const double v = rs_[px[0]] + gs_[px[1]] + bs_[px[2]] + offset_;
            if (px[3] == 255) {
                out[x] = v; // what compositing gives for an opaque pixel, exactly
                continue;
            }
            const double a = px[3] / 255.0;
            out[x] = v * a + white_ * (1 - a);
        }
    }

private:
    const Picture& p_;
    Channel channel_;
    double white_ = 255.0;
    double offset_ = 0.0;
    std::array<double, 256> rs_{}, gs_{}, bs_{};
};

} // namespace

double BoxCover::coverage(int i) const {
    return std::max(0.0, std::min<double>(end, i + 1) - std::max<double>(start, i));
}

std::vector<BoxCover> boxCovers(int from, int to) {
    std::vector<BoxCover> out(static_cast<std::size_t>(std::max(to, 0)));
    const double scale = static_cast<double>(from) / to;
    for (int o = 0; o < to; ++o) {
        BoxCover& c = out[static_cast<std::size_t>(o)];
        c.start = o * scale;
        c.end = std::min<double>(from, (o + 1) * scale);
        c.first = static_cast<int>(std::floor(c.start));
        c.last = std::min(from - 1, static_cast<int>(std::ceil(c.end)) - 1);
    }
    return out;
}

std::optional<Grey> grey(const Picture& p, int w, int h) {
    return drawn(p, w, h, Channel::luma);
}

std::optional<Grey> drawn(const Picture& p, int w, int h, Channel channel, double gain) {
    if (w < 1 || h < 1 || w > kMaxSurfaceSide || h > kMaxSurfaceSide || !p.isValid()) {
        return std::nullopt;
    }
    const PaddedTaps across = padded(taps(p.width, w));
    const std::vector<Tap> down = taps(p.height, h);
    const std::size_t W = static_cast<std::size_t>(w);
    const std::size_t span = across.span;

    // Horizontal pass into a w x H buffer, then the vertical pass. Each sum
    // is taken in the order of its taps, so the result does not depend on
    // how outputs are grouped.
    const std::size_t srcW = static_cast<std::size_t>(p.width);
    // Every value is written before it is read: no need to clear it first.
    const auto rows =
        std::make_unique_for_overwrite<double[]>(W * static_cast<std::size_t>(p.height));
    std::vector<double> line(srcW + span, 0.0); // zeros under the padding
    const ChannelReader reader(p, channel, gain);
    for (int y = 0; y < p.height; ++y) {
        reader.row(y, line.data());
        double* dst = rows.get() + static_cast<std::size_t>(y) * W;
        std::size_t x = 0;
        // Four outputs at a time: four independent sums keep the adder busy.
        for (; x + 4 <= W; x += 4) {
            const double* s0 = line.data() + across.first[x];
            const double* s1 = line.data() + across.first[x + 1];
            const double* s2 = line.data() + across.first[x + 2];
            const double* s3 = line.data() + across.first[x + 3];
            const double* w0 = across.weights.data() + x * span;
            const double* w1 = w0 + span;
            const double* w2 = w1 + span;
            const double* w3 = w2 + span;
            double a0 = 0, a1 = 0, a2 = 0, a3 = 0;
            for (std::size_t k = 0; k < span; ++k) {
                a0 += s0[k] * w0[k];
                a1 += s1[k] * w1[k];
                a2 += s2[k] * w2[k];
                a3 += s3[k] * w3[k];
            }
            dst[x] = a0;
            dst[x + 1] = a1;
            dst[x + 2] = a2;
            dst[x + 3] = a3;
        }
        for (; x < W; ++x) {
            const double* s = line.data() + across.first[x];
            const double* wt = across.weights.data() + x * span;
            double sum = 0;
            for (std::size_t k = 0; k < across.count[x]; ++k) {
                sum += s[k] * wt[k];
            }
            dst[x] = sum;
        }
    }
    Grey out{w, h, std::vector<std::uint8_t>(W * static_cast<std::size_t>(h))};
    std::vector<double> sums(W);
    for (int y = 0; y < h; ++y) {
        const Tap& t = down[static_cast<std::size_t>(y)];
        std::fill(sums.begin(), sums.end(), 0.0);
        for (std::size_t k = 0; k < t.weights.size(); ++k) {
            const double* row = rows.get() + (static_cast<std::size_t>(t.first) + k) * W;
            const double wt = t.weights[k];
            for (std::size_t x = 0; x < W; ++x) {
                sums[x] += row[x] * wt;
            }
        }
        std::uint8_t* dst = out.bytes.data() + static_cast<std::size_t>(y) * W;
        for (std::size_t x = 0; x < W; ++x) {
            dst[x] = roundedByte(sums[x]);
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
