// PNG, GIF (first frame), WebP, TIFF and BMP through Qt's image plugins.
// Qt reports decoder trouble through its message handler; a filter installed
// once drops those messages on threads that are decoding, so bad files stay
// silent without hiding the application's own messages.
#include "media/Decoders.hpp"
#include "media/PictureTransform.hpp"

#include <cstdarg>
#include <dlfcn.h>
#include <mutex>
#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>
#include <QString>
#include <QtGlobal>

namespace quillaby::detail {

namespace {

thread_local int tSilenced = 0;
QtMessageHandler gPrevious = nullptr;
std::once_flag gInstallOnce;

void filterMessages(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (tSilenced > 0 && type != QtFatalMsg) {
        return;
    }
    if (gPrevious) {
        gPrevious(type, context, message);
    }
}

// HACK: Qt 6.4's TIFF plugin (qt6-image-formats-plugins) leaves libtiff's
// default handlers in place, which print every warning ("Unknown field with
// tag ...") to stderr; the plugin has no switch for it and we know of no Qt
// bug report. We do not build against libtiff, so the handlers are switched
// off through the library the plugin loads. Nothing else in the process uses
// libtiff. To remove: when the plugin sets handlers of its own (or TIFF is
// decoded without it), drop this function and its call; the decoder tests
// that capture stderr for TIFF files show whether the lines come back.
void quietLibtiff() {
    using Handler = void (*)(const char*, const char*, va_list);
    using SetHandler = Handler (*)(Handler);
    void* tiff = dlopen("libtiff.so.6", RTLD_LAZY | RTLD_LOCAL);
    if (!tiff) {
        return; // then Qt has no TIFF plugin either
    }
    for (const char* name : {"TIFFSetWarningHandler", "TIFFSetErrorHandler"}) {
        if (auto set = reinterpret_cast<SetHandler>(dlsym(tiff, name))) {
            set(nullptr);
        }
    }
    // The library stays loaded for the rest of the run, handlers and all.
}

class Silence {
public:
    Silence() {
        std::call_once(gInstallOnce, [] {
            gPrevious = qInstallMessageHandler(filterMessages);
            quietLibtiff();
        });
        ++tSilenced;
    }
    ~Silence() { --tSilenced; }
    Silence(const Silence&) = delete;
    Silence& operator=(const Silence&) = delete;
};

const char* qtFormatName(ImageFormat format) {
    switch (format) {
    case ImageFormat::png:
        return "png";
    case ImageFormat::gif:
        return "gif";
    case ImageFormat::webp:
        return "webp";
    case ImageFormat::tiff:
        return "tiff";
    case ImageFormat::bmp:
        return "bmp";
    case ImageFormat::jpeg:
        return "jpeg";
    default:
        return nullptr;
    }
}

Picture toPicture(const QImage& image) {
    const bool grey = image.format() == QImage::Format_Grayscale8 ||
                      image.format() == QImage::Format_Mono ||
                      (image.format() == QImage::Format_Indexed8 && image.isGrayscale() &&
                       !image.hasAlphaChannel());
    const QImage converted =
        image.convertToFormat(grey ? QImage::Format_Grayscale8 : QImage::Format_RGBA8888);
    const int w = converted.width(), h = converted.height();
    const std::size_t row = static_cast<std::size_t>(w) * (grey ? 1 : 4);
    // Appended row by row: a zero-filled buffer would be written twice.
    std::vector<std::uint8_t> pixels;
    pixels.reserve(row * static_cast<std::size_t>(h));
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* line = converted.constScanLine(y);
        pixels.insert(pixels.end(), line, line + row);
    }
    return Picture{w, h, grey ? Picture::Format::Grey8 : Picture::Format::Rgba8, std::move(pixels)};
}

} // namespace

std::optional<Picture> decodeWithQt(std::span<const std::uint8_t> bytes, ImageFormat format,
                                    int orientation, int maxSide) {
    const char* name = qtFormatName(format);
    if (!name || bytes.empty() ||
        bytes.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
        return std::nullopt;
    }
    Silence silence;
    QByteArray data = QByteArray::fromRawData(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<qsizetype>(bytes.size()));
    QBuffer buffer(&data);
    if (!buffer.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    QImageReader reader(&buffer, name);
    reader.setDecideFormatFromContent(false);
    reader.setAutoTransform(false); // orientation is applied below, once, for every format
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty() ||
        static_cast<std::int64_t>(size.width()) * size.height() > kMaxFullPixels) {
        return std::nullopt;
    }
    if (maxSide > 0) {
        // Qt resamples while reading (a decoder that can, else its integer
        // area filter): far cheaper than our float filter over a full-size
        // copy, and alike in what the measurements see.
        const auto to = PictureTransform::fitting(size.width(), size.height(), maxSide);
        if (to.width < size.width() || to.height < size.height()) {
            reader.setScaledSize(QSize(to.width, to.height));
        }
    }
    QImage image;
    if (!reader.read(&image) || image.isNull()) {
        return std::nullopt;
    }
    Picture p = PictureTransform::fitInside(toPicture(image), maxSide);
    return PictureTransform::orient(std::move(p), orientation);
}

} // namespace quillaby::detail
