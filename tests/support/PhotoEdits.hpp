// PhotoEdits: copies and edits of a real photograph, made at test time for
// the tests of exact duplicates and of the kept copy. Header-only; the user
// links Qt6::Gui. Shapes only (no text), so no QGuiApplication is needed.
#pragma once

#include "core/image/Picture.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <QImage>
#include <QPainter>
#include <vector>

namespace quillaby::testing {

inline QImage toQImage(const Picture& p) {
    QImage image(p.width, p.height,
                 p.format == Picture::Format::Grey8 ? QImage::Format_Grayscale8
                                                    : QImage::Format_RGBA8888);
    const int row = p.width * p.channels();
    for (int y = 0; y < p.height; ++y) {
        std::copy_n(p.pixels.data() + static_cast<std::size_t>(y) * row, row, image.scanLine(y));
    }
    return image.convertToFormat(QImage::Format_RGBA8888);
}

// Saved in the format of the file's extension; quality -1 is the default.
inline bool saveImage(const QImage& image, const std::filesystem::path& path, int quality = -1) {
    const std::string ext = path.extension().string().substr(1);
    return image.save(QString::fromStdString(path.string()), ext.c_str(), quality);
}

namespace edits {

inline std::uint8_t clampByte(double v) {
    return static_cast<std::uint8_t>(std::clamp(std::lround(v), 0L, 255L));
}

template <typename F> QImage mapped(QImage image, F f) {
    image = image.convertToFormat(QImage::Format_RGBA8888);
    for (int y = 0; y < image.height(); ++y) {
        std::uint8_t* px = image.scanLine(y);
        for (int x = 0; x < image.width(); ++x, px += 4) {
            f(px);
        }
    }
    return image;
}

inline QImage grey(const QImage& image) {
    return mapped(image, [](std::uint8_t* p) {
        p[0] = p[1] = p[2] = clampByte(0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2]);
    });
}

inline QImage warmer(const QImage& image) {
    return mapped(image, [](std::uint8_t* p) {
        p[0] = clampByte(p[0] * 1.08);
        p[2] = clampByte(p[2] * 0.90);
    });
}

// Three box blurs each way: close to a Gaussian of that sigma.
inline QImage blurred(const QImage& in, double sigma) {
    QImage image = in.convertToFormat(QImage::Format_RGBA8888);
    const int w = image.width(), h = image.height();
    const int r = std::max(1, static_cast<int>(std::lround(std::sqrt(sigma * sigma * 4 + 1) / 2)));
    std::vector<float> buf(static_cast<std::size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y) {
        std::copy_n(image.constScanLine(y), w * 4,
                    buf.begin() + static_cast<std::ptrdiff_t>(y) * w * 4);
    }
    const auto pass = [&](int count, int stride, int lines, int lineStride) {
        std::vector<float> line(static_cast<std::size_t>(count));
        for (int l = 0; l < lines; ++l) {
            for (int c = 0; c < 3; ++c) {
                float* base = buf.data() + static_cast<std::size_t>(l) * lineStride + c;
                for (int i = 0; i < count; ++i) {
                    line[static_cast<std::size_t>(i)] = base[static_cast<std::size_t>(i) * stride];
                }
                float sum = 0;
                for (int i = -r - 1; i < r; ++i) {
                    sum += line[static_cast<std::size_t>(std::clamp(i, 0, count - 1))];
                }
                for (int i = 0; i < count; ++i) {
                    sum += line[static_cast<std::size_t>(std::min(i + r, count - 1))] -
                           line[static_cast<std::size_t>(std::max(i - r - 1, 0))];
                    base[static_cast<std::size_t>(i) * stride] =
                        sum / static_cast<float>(2 * r + 1);
                }
            }
        }
    };
    for (int k = 0; k < 3; ++k) {
        pass(w, 4, h, w * 4);
        pass(h, w * 4, w, 4);
    }
    for (int y = 0; y < h; ++y) {
        std::uint8_t* px = image.scanLine(y);
        for (int x = 0; x < w * 4; ++x) {
            px[x] = clampByte(buf[static_cast<std::size_t>(y) * w * 4 + x]);
        }
    }
    return image;
}

// Unsharp masking.
inline QImage sharpened(const QImage& in, double sigma, double amount) {
    const QImage image = in.convertToFormat(QImage::Format_RGBA8888);
    const QImage soft = blurred(image, sigma);
    QImage out = image;
    for (int y = 0; y < image.height(); ++y) {
        std::uint8_t* px = out.scanLine(y);
        const std::uint8_t* s = soft.constScanLine(y);
        for (int x = 0; x < image.width() * 4; ++x) {
            if (x % 4 != 3) {
                px[x] = clampByte(px[x] + amount * (px[x] - s[x]));
            }
        }
    }
    return out;
}

// A red ring and stroke, as a user marks a photo.
inline QImage drawnOn(QImage image) {
    image = image.convertToFormat(QImage::Format_RGBA8888);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const double side = std::max(image.width(), image.height());
    painter.setPen(QPen(QColor(230, 30, 30), side / 150.0));
    painter.drawEllipse(QRectF(image.width() * 0.55, image.height() * 0.2, image.width() * 0.3,
                               image.height() * 0.3));
    painter.drawLine(QPointF(image.width() * 0.1, image.height() * 0.8),
                     QPointF(image.width() * 0.5, image.height() * 0.45));
    return image;
}

// The middle (1 - fraction) of the photo, scaled back to its size.
inline QImage cropResizedBack(const QImage& image, double fraction) {
    const int dx = static_cast<int>(image.width() * fraction / 2);
    const int dy = static_cast<int>(image.height() * fraction / 2);
    return image.copy(dx, dy, image.width() - 2 * dx, image.height() - 2 * dy)
        .scaled(image.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

inline QImage scaled(const QImage& image, double factor) {
    return image.scaled(std::max(1, static_cast<int>(image.width() * factor)),
                        std::max(1, static_cast<int>(image.height() * factor)),
                        Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

} // namespace edits
} // namespace quillaby::testing
