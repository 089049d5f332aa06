#include "Fixtures.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <libheif/heif.h>
#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageIOHandler>
#include <QImageWriter>
#include <random>
#include <stdexcept>
#include <unistd.h>

namespace quillaby::test {

namespace {

void put(Bytes& b, std::string_view s) {
    b.insert(b.end(), s.begin(), s.end());
}
void putLE32(Bytes& b, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    }
}
void putLE24(Bytes& b, std::uint32_t v) {
    for (int i = 0; i < 3; ++i) {
        b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    }
}

// A big-endian TIFF block whose IFD0 holds only the orientation tag.
Bytes exifTiff(int orientation) {
    return {'M',  'M',
            0,    42,
            0,    0,
            0,    8, // header, IFD0 at 8
            0,    1, // one entry
            0x01, 0x12,
            0,    3,
            0,    0,
            0,    1, // orientation, SHORT, count 1
            0,    static_cast<std::uint8_t>(orientation),
            0,    0, // value
            0,    0,
            0,    0}; // no next IFD
}

std::uint32_t crc32(const std::uint8_t* data, std::size_t n) {
    std::uint32_t c = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < n; ++i) {
        c ^= data[i];
        for (int k = 0; k < 8; ++k) {
            c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
        }
    }
    return ~c;
}

QImage toQImage(const Picture& p) {
    const Picture c = rgba(p);
    QImage image(c.width, c.height, QImage::Format_RGBA8888);
    for (int y = 0; y < c.height; ++y) {
        std::memcpy(image.scanLine(y), c.pixels.data() + static_cast<std::size_t>(y) * c.width * 4,
                    static_cast<std::size_t>(c.width) * 4);
    }
    return image;
}

// GIF has no writer in Qt: a minimal encoder with an 8-bit palette whose LZW
// stream sends a clear code often enough that codes stay 9 bits wide.
Bytes encodeGif(const Picture& p) {
    const Picture c = rgba(p);
    std::vector<std::array<std::uint8_t, 3>> palette;
    std::vector<std::uint8_t> indices;
    for (std::size_t i = 0; i < c.pixels.size(); i += 4) {
        const std::array<std::uint8_t, 3> rgb{c.pixels[i], c.pixels[i + 1], c.pixels[i + 2]};
        auto it = std::find(palette.begin(), palette.end(), rgb);
        if (it == palette.end()) {
            if (palette.size() == 256) {
                throw std::runtime_error("too many colours for the GIF fixture");
            }
            palette.push_back(rgb);
            it = palette.end() - 1;
        }
        indices.push_back(static_cast<std::uint8_t>(it - palette.begin()));
    }
    Bytes b;
    put(b, "GIF89a");
    b.push_back(static_cast<std::uint8_t>(c.width));
    b.push_back(static_cast<std::uint8_t>(c.width >> 8));
    b.push_back(static_cast<std::uint8_t>(c.height));
    b.push_back(static_cast<std::uint8_t>(c.height >> 8));
    b.insert(b.end(), {0xF7, 0, 0}); // global table of 256 colours
    for (std::size_t i = 0; i < 256; ++i) {
        const auto rgb = i < palette.size() ? palette[i] : std::array<std::uint8_t, 3>{0, 0, 0};
        b.insert(b.end(), rgb.begin(), rgb.end());
    }
    b.insert(b.end(), {0x2C, 0, 0, 0, 0});
    b.push_back(static_cast<std::uint8_t>(c.width));
    b.push_back(static_cast<std::uint8_t>(c.width >> 8));
    b.push_back(static_cast<std::uint8_t>(c.height));
    b.push_back(static_cast<std::uint8_t>(c.height >> 8));
    b.push_back(0);
    b.push_back(8); // LZW minimum code size
    Bytes stream;
    std::uint32_t acc = 0;
    int bits = 0;
    const auto sendCode = [&](std::uint32_t code) {
        acc |= code << bits;
        bits += 9;
        while (bits >= 8) {
            stream.push_back(static_cast<std::uint8_t>(acc));
            acc >>= 8;
            bits -= 8;
        }
    };
    for (std::size_t i = 0; i < indices.size(); ++i) {
        if (i % 200 == 0) {
            sendCode(256);
        }
        sendCode(indices[i]);
    }
    sendCode(257);
    if (bits > 0) {
        stream.push_back(static_cast<std::uint8_t>(acc));
    }
    for (std::size_t at = 0; at < stream.size(); at += 255) {
        const std::size_t n = std::min<std::size_t>(255, stream.size() - at);
        b.push_back(static_cast<std::uint8_t>(n));
        b.insert(b.end(), stream.begin() + static_cast<long>(at),
                 stream.begin() + static_cast<long>(at + n));
    }
    b.push_back(0);
    b.push_back(0x3B);
    return b;
}

heif_error writeBytes(heif_context*, const void* data, size_t size, void* userdata) {
    auto* out = static_cast<Bytes*>(userdata);
    const auto* d = static_cast<const std::uint8_t*>(data);
    out->insert(out->end(), d, d + size);
    return heif_error{heif_error_Ok, heif_suberror_Unspecified, ""};
}

heif_image* heifImage(const Picture& p) {
    const Picture c = rgba(p);
    heif_image* image = nullptr;
    heif_image_create(c.width, c.height, heif_colorspace_RGB, heif_chroma_interleaved_RGB, &image);
    heif_image_add_plane(image, heif_channel_interleaved, c.width, c.height, 8);
    int stride = 0;
    std::uint8_t* plane = heif_image_get_plane(image, heif_channel_interleaved, &stride);
    for (int y = 0; y < c.height; ++y) {
        for (int x = 0; x < c.width; ++x) {
            const std::size_t s = (static_cast<std::size_t>(y) * c.width + x) * 4;
            std::memcpy(plane + static_cast<std::size_t>(y) * stride +
                            static_cast<std::size_t>(x) * 3,
                        c.pixels.data() + s, 3);
        }
    }
    return image;
}

} // namespace

Picture quadrants(int width, int height) {
    Picture p{width, height, Picture::Format::Rgba8,
              std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height * 4)};
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const bool right = x >= width / 2, bottom = y >= height / 2;
            std::array<std::uint8_t, 4> c{};
            if (!right && !bottom) {
                c = {255, 0, 0, 255};
            } else if (right && !bottom) {
                c = {0, 255, 0, 255};
            } else if (!right) {
                c = {0, 0, 255, 255};
            } else {
                c = {255, 255, 255, 255};
            }
            std::copy(c.begin(), c.end(),
                      p.pixels.begin() + (static_cast<long>(y) * width + x) * 4);
        }
    }
    return p;
}

Picture scene(int width, int height, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> u(0, 1);
    const double sky[3] = {u(rng) * 255, u(rng) * 255, u(rng) * 255};
    const double ground[3] = {u(rng) * 255, u(rng) * 255, u(rng) * 255};
    const double horizon = 0.3 + 0.4 * u(rng);
    struct Shape {
        double cx, cy, r;
        bool round;
        double rgb[3];
    };
    std::vector<Shape> shapes(6);
    for (Shape& s : shapes) {
        s = {u(rng),
             u(rng),
             0.05 + 0.2 * u(rng),
             u(rng) < 0.5,
             {u(rng) * 255, u(rng) * 255, u(rng) * 255}};
    }
    const double stripes = 4 + 40 * u(rng);
    Picture p{width, height, Picture::Format::Rgba8,
              std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height * 4)};
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const double fx = static_cast<double>(x) / width, fy = static_cast<double>(y) / height;
            double c[3];
            for (int k = 0; k < 3; ++k) {
                c[k] = fy < horizon
                           ? sky[k] * (0.6 + 0.4 * fy / horizon)
                           : ground[k] * (0.8 + 0.2 * std::sin(fx * stripes * 6.28 + fy * 9));
            }
            for (const Shape& s : shapes) {
                const double dx = fx - s.cx, dy = fy - s.cy;
                const bool inside = s.round ? dx * dx + dy * dy < s.r * s.r
                                            : std::abs(dx) < s.r && std::abs(dy) < s.r * 0.6;
                if (inside) {
                    std::copy(s.rgb, s.rgb + 3, c);
                }
            }
            std::uint8_t* px = p.pixels.data() + (static_cast<std::size_t>(y) * width + x) * 4;
            for (int k = 0; k < 3; ++k) {
                px[k] = static_cast<std::uint8_t>(std::clamp(c[k], 0.0, 255.0));
            }
            px[3] = 255;
        }
    }
    return p;
}

Bytes encodeQt(const Picture& p, const char* format, int quality, int tiffOrientation) {
    if (std::string_view(format) == "gif") {
        return encodeGif(p);
    }
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setQuality(quality);
    if (tiffOrientation != 1) {
        // Qt's names for the EXIF orientations 1...8.
        static const QImageIOHandler::Transformations byExif[] = {
            QImageIOHandler::TransformationNone,
            QImageIOHandler::TransformationNone,
            QImageIOHandler::TransformationMirror,
            QImageIOHandler::TransformationRotate180,
            QImageIOHandler::TransformationFlip,
            QImageIOHandler::TransformationFlipAndRotate90,
            QImageIOHandler::TransformationRotate90,
            QImageIOHandler::TransformationMirrorAndRotate90,
            QImageIOHandler::TransformationRotate270};
        writer.setTransformation(byExif[tiffOrientation]);
    }
    if (!writer.write(toQImage(p))) {
        throw std::runtime_error("could not encode the fixture as " + std::string(format));
    }
    return Bytes(data.begin(), data.end());
}

Bytes encodeHeic(const Picture& p, int orientation, int exifOrientation, const Picture& thumbnail,
                 int thumbnailSide) {
    heif_context* ctx = heif_context_alloc();
    heif_encoder* encoder = nullptr;
    heif_context_get_encoder_for_format(ctx, heif_compression_HEVC, &encoder);
    heif_encoder_set_lossy_quality(encoder, 90);
    heif_encoding_options* options = heif_encoding_options_alloc();
    options->image_orientation = static_cast<heif_orientation>(orientation);
    heif_image* image = heifImage(p);
    heif_image_handle* handle = nullptr;
    heif_error e = heif_context_encode_image(ctx, image, encoder, options, &handle);
    if (e.code != heif_error_Ok) {
        throw std::runtime_error(std::string("HEIC fixture: ") + e.message);
    }
    if (exifOrientation != 0) {
        Bytes exif;
        put(exif, std::string_view("Exif\0\0", 6));
        const Bytes tiff = exifTiff(exifOrientation);
        exif.insert(exif.end(), tiff.begin(), tiff.end());
        heif_context_add_exif_metadata(ctx, handle, exif.data(), static_cast<int>(exif.size()));
    }
    if (thumbnail.isValid()) {
        heif_image* thumb = heifImage(thumbnail);
        heif_image_handle* thumbHandle = nullptr;
        heif_context_encode_thumbnail(ctx, thumb, handle, encoder, options, thumbnailSide,
                                      &thumbHandle);
        heif_image_handle_release(thumbHandle);
        heif_image_release(thumb);
    }
    Bytes out;
    heif_writer writer{1, writeBytes};
    heif_context_write(ctx, &writer, &out);
    heif_image_handle_release(handle);
    heif_image_release(image);
    heif_encoding_options_free(options);
    heif_encoder_release(encoder);
    heif_context_free(ctx);
    return out;
}

Bytes withExifOrientation(const Bytes& jpeg, int orientation) {
    const Bytes tiff = exifTiff(orientation);
    Bytes app1{0xFF, 0xE1};
    const std::size_t length = 2 + 6 + tiff.size();
    app1.push_back(static_cast<std::uint8_t>(length >> 8));
    app1.push_back(static_cast<std::uint8_t>(length));
    put(app1, std::string_view("Exif\0\0", 6));
    app1.insert(app1.end(), tiff.begin(), tiff.end());
    Bytes out(jpeg.begin(), jpeg.begin() + 2);
    out.insert(out.end(), app1.begin(), app1.end());
    out.insert(out.end(), jpeg.begin() + 2, jpeg.end());
    return out;
}

Bytes webpWithExifOrientation(const Bytes& webp, int width, int height, int orientation) {
    Bytes chunks;
    put(chunks, "VP8X");
    putLE32(chunks, 10);
    chunks.insert(chunks.end(), {0x08, 0, 0, 0}); // EXIF present
    putLE24(chunks, static_cast<std::uint32_t>(width - 1));
    putLE24(chunks, static_cast<std::uint32_t>(height - 1));
    chunks.insert(chunks.end(), webp.begin() + 12, webp.end());
    const Bytes tiff = exifTiff(orientation);
    put(chunks, "EXIF");
    putLE32(chunks, static_cast<std::uint32_t>(tiff.size()));
    chunks.insert(chunks.end(), tiff.begin(), tiff.end());
    Bytes out;
    put(out, "RIFF");
    putLE32(out, static_cast<std::uint32_t>(4 + chunks.size()));
    put(out, "WEBP");
    out.insert(out.end(), chunks.begin(), chunks.end());
    return out;
}

Bytes pngWithSize(const Bytes& png, std::uint32_t width, std::uint32_t height) {
    Bytes out = png;
    for (int i = 0; i < 4; ++i) {
        out[16 + i] = static_cast<std::uint8_t>(width >> (24 - 8 * i));
        out[20 + i] = static_cast<std::uint8_t>(height >> (24 - 8 * i));
    }
    const std::uint32_t crc = crc32(out.data() + 12, 17);
    for (int i = 0; i < 4; ++i) {
        out[29 + i] = static_cast<std::uint8_t>(crc >> (24 - 8 * i));
    }
    return out;
}

Bytes jpegWithSize(const Bytes& jpeg, std::uint16_t width, std::uint16_t height) {
    Bytes out = jpeg;
    for (std::size_t i = 2; i + 9 < out.size(); ++i) {
        if (out[i] == 0xFF && (out[i + 1] == 0xC0 || out[i + 1] == 0xC2)) {
            out[i + 5] = static_cast<std::uint8_t>(height >> 8);
            out[i + 6] = static_cast<std::uint8_t>(height);
            out[i + 7] = static_cast<std::uint8_t>(width >> 8);
            out[i + 8] = static_cast<std::uint8_t>(width);
            return out;
        }
    }
    throw std::runtime_error("no frame header in the JPEG fixture");
}

Picture rgba(const Picture& p) {
    if (p.format == Picture::Format::Rgba8) {
        return p;
    }
    Picture out{p.width, p.height, Picture::Format::Rgba8,
                std::vector<std::uint8_t>(p.pixels.size() * 4)};
    for (std::size_t i = 0; i < p.pixels.size(); ++i) {
        out.pixels[i * 4] = out.pixels[i * 4 + 1] = out.pixels[i * 4 + 2] = p.pixels[i];
        out.pixels[i * 4 + 3] = 255;
    }
    return out;
}

Rgb colourAt(const Picture& p, int x, int y) {
    const std::size_t i = static_cast<std::size_t>(y) * p.width + x;
    if (p.format == Picture::Format::Grey8) {
        return {p.pixels[i], p.pixels[i], p.pixels[i]};
    }
    return {p.pixels[i * 4], p.pixels[i * 4 + 1], p.pixels[i * 4 + 2]};
}

OutputCapture::OutputCapture() {
    std::fflush(stdout);
    std::fflush(stderr);
    file_ = std::tmpfile();
    savedOut_ = ::dup(1);
    savedErr_ = ::dup(2);
    ::dup2(::fileno(file_), 1);
    ::dup2(::fileno(file_), 2);
}

OutputCapture::~OutputCapture() {
    finish();
}

std::string OutputCapture::finish() {
    if (!file_) {
        return {};
    }
    std::fflush(stdout);
    std::fflush(stderr);
    ::dup2(savedOut_, 1);
    ::dup2(savedErr_, 2);
    ::close(savedOut_);
    ::close(savedErr_);
    std::string text;
    std::rewind(file_);
    char buf[512];
    std::size_t n = 0;
    while ((n = std::fread(buf, 1, sizeof buf, file_)) > 0) {
        text.append(buf, n);
    }
    std::fclose(file_);
    file_ = nullptr;
    return text;
}

} // namespace quillaby::test

// The HEVC encoder behind the HEIC fixtures keeps a few global buffers for
// the life of the process; LeakSanitizer (sanitizer builds) should not count
// them as ours. Unused in ordinary builds.
extern "C" const char* __lsan_default_suppressions();
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libx265\n";
}
