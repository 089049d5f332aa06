#include "media/ImageDecoder.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <QImage>
#include <QImageReader>
#include <QString>

namespace quillaby {

std::optional<Picture> decodeImage(const std::filesystem::path& path, int maxSide, DecodeOptions) {
    if (maxSide <= 0) {
        return std::nullopt;
    }
    QImageReader reader(QString::fromStdString(path.string()));
    reader.setAutoTransform(true);
    QImage image = reader.read();
    if (image.isNull()) {
        return std::nullopt;
    }
    const double scale =
        std::min(1.0, static_cast<double>(maxSide) / std::max(image.width(), image.height()));
    const int w = std::max(1, static_cast<int>(std::round(image.width() * scale)));
    const int h = std::max(1, static_cast<int>(std::round(image.height() * scale)));
    image = image.scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                .convertToFormat(QImage::Format_RGBA8888);
    Picture p{w, h, Picture::Format::Rgba8,
              std::vector<std::uint8_t>(static_cast<std::size_t>(w) * h * 4)};
    for (int y = 0; y < h; ++y) {
        std::memcpy(p.pixels.data() + static_cast<std::size_t>(y) * w * 4, image.constScanLine(y),
                    static_cast<std::size_t>(w) * 4);
    }
    return p;
}

} // namespace quillaby
