#include "media/ImageHeader.hpp"

#include "media/Decoders.hpp"
#include "media/FileBytes.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <string_view>

namespace quillaby {

using namespace std::string_view_literals;

namespace {

// Enough for the headers of every format parsed here, and for the JPEG
// markers before the frame header in nearly every camera file.
constexpr std::size_t kHeadBytes = 256 * 1024;
// JPEG metadata segments are at most 64 KiB each; no real file puts this much
// of them before its frame header.
constexpr std::size_t kMaxJpegHeadBytes = std::size_t{16} * 1024 * 1024;

// A bounds-checked view; reads past the end give 0 and clear ok.
class Reader {
public:
    explicit Reader(std::span<const std::uint8_t> b, bool littleEndian = false)
        : b_(b), le_(littleEndian) {}
    bool ok() const { return ok_; }
    std::size_t size() const { return b_.size(); }
    std::uint8_t u8(std::size_t at) {
        if (at >= b_.size()) {
            ok_ = false;
            return 0;
        }
        return b_[at];
    }
    std::uint32_t u16(std::size_t at) {
        const std::uint32_t a = u8(at), b = u8(at + 1);
        return le_ ? (a | b << 8) : (a << 8 | b);
    }
    std::uint32_t u32(std::size_t at) {
        const std::uint32_t a = u16(at), b = u16(at + 2);
        return le_ ? (a | b << 16) : (a << 16 | b);
    }
    bool matches(std::size_t at, std::string_view s) const {
        return at + s.size() <= b_.size() && std::memcmp(b_.data() + at, s.data(), s.size()) == 0;
    }
    std::span<const std::uint8_t> from(std::size_t at) const {
        return at < b_.size() ? b_.subspan(at) : std::span<const std::uint8_t>{};
    }

private:
    std::span<const std::uint8_t> b_;
    bool le_;
    bool ok_ = true;
};

std::string lowerExtension(const std::filesystem::path& name) {
    std::string ext = name.extension().string();
    for (char& c : ext) {
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    }
    return ext;
}

// Camera RAW extensions whose files begin like a TIFF.
bool isTiffRawExtension(const std::string& ext) {
    static constexpr std::array<std::string_view, 14> raws{".dng", ".cr2", ".nef", ".nrw", ".arw",
                                                           ".srf", ".sr2", ".pef", ".srw", ".3fr",
                                                           ".erf", ".kdc", ".iiq", ".mos"};
    return std::find(raws.begin(), raws.end(), ext) != raws.end();
}

struct TiffTags {
    int width = 0;
    int height = 0;
    int orientation = 1;
    bool dng = false;
};

// Reads IFD0 of a TIFF structure.
TiffTags tiffTags(std::span<const std::uint8_t> tiff) {
    TiffTags t;
    if (tiff.size() < 8) {
        return t;
    }
    const bool le = tiff[0] == 'I' && tiff[1] == 'I';
    if (!le && !(tiff[0] == 'M' && tiff[1] == 'M')) {
        return t;
    }
    Reader r(tiff, le);
    const std::uint32_t ifd = r.u32(4);
    const std::uint32_t count = r.u16(ifd);
    if (!r.ok() || count > 1000) {
        return t;
    }
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::size_t e = ifd + 2 + static_cast<std::size_t>(i) * 12;
        const std::uint32_t tag = r.u16(e);
        const std::uint32_t type = r.u16(e + 2);
        const std::uint32_t value = type == 3 ? r.u16(e + 8) : r.u32(e + 8);
        if (!r.ok()) {
            break;
        }
        if (tag == 256) {
            t.width = static_cast<int>(std::min<std::uint32_t>(value, 1u << 30));
        } else if (tag == 257) {
            t.height = static_cast<int>(std::min<std::uint32_t>(value, 1u << 30));
        } else if (tag == 274 && type == 3) {
            t.orientation = value >= 1 && value <= 8 ? static_cast<int>(value) : 1;
        } else if (tag == 0xC612) {
            t.dng = true;
        }
    }
    return t;
}

std::optional<ImageHeader> jpegHeader(Reader& r) {
    ImageHeader h{ImageFormat::jpeg};
    std::size_t at = 2;
    while (at + 4 <= r.size()) {
        if (r.u8(at) != 0xFF) {
            return std::nullopt;
        }
        const std::uint8_t marker = r.u8(at + 1);
        if (marker == 0xFF) { // fill byte
            ++at;
            continue;
        }
        const std::size_t length = r.u16(at + 2);
        if (length < 2) {
            return std::nullopt;
        }
        const bool sof =
            marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (sof) {
            h.height = static_cast<int>(r.u16(at + 5));
            h.width = static_cast<int>(r.u16(at + 7));
            h.progressive = marker == 0xC2 || marker == 0xC6 || marker == 0xCA || marker == 0xCE;
            if (!r.ok()) {
                return std::nullopt;
            }
            return h;
        }
        if (marker == 0xE1 && r.matches(at + 4, "Exif\0\0"sv)) {
            const auto block = r.from(at + 10).first(std::min(length - 8, r.from(at + 10).size()));
            h.orientation = exifOrientation(block);
        }
        if (marker == 0xDA || marker == 0xD9) { // scan or end before a frame header
            return std::nullopt;
        }
        at += 2 + length;
    }
    return std::nullopt;
}

std::optional<ImageHeader> pngHeader(Reader& r) {
    ImageHeader h{ImageFormat::png, static_cast<int>(r.u32(16)), static_cast<int>(r.u32(20))};
    if (!r.ok() || !r.matches(12, "IHDR"sv)) {
        return std::nullopt;
    }
    // An eXIf chunk must come before the image data; look for it there.
    std::size_t at = 8;
    while (at + 8 <= r.size()) {
        const std::uint32_t length = r.u32(at);
        if (r.matches(at + 4, "IDAT"sv) || length > r.size()) {
            break;
        }
        if (r.matches(at + 4, "eXIf"sv)) {
            h.orientation = exifOrientation(
                r.from(at + 8).first(std::min<std::size_t>(length, r.from(at + 8).size())));
            break;
        }
        at += 12 + static_cast<std::size_t>(length);
    }
    return h;
}

std::optional<ImageHeader> webpHeader(Reader& r) {
    ImageHeader h{ImageFormat::webp};
    Reader le(r.from(0), true);
    if (le.matches(12, "VP8 "sv)) {
        h.width = static_cast<int>(le.u16(26) & 0x3FFF);
        h.height = static_cast<int>(le.u16(28) & 0x3FFF);
    } else if (le.matches(12, "VP8L"sv)) {
        const std::uint32_t bits = le.u32(21);
        h.width = static_cast<int>((bits & 0x3FFF) + 1);
        h.height = static_cast<int>(((bits >> 14) & 0x3FFF) + 1);
    } else if (le.matches(12, "VP8X"sv)) {
        h.width = static_cast<int>((le.u32(24) & 0xFFFFFF) + 1);
        h.height = static_cast<int>((le.u32(27) & 0xFFFFFF) + 1);
        std::size_t at = 12;
        while (at + 8 <= le.size()) {
            const std::uint32_t length = le.u32(at + 4);
            if (le.matches(at, "EXIF"sv)) {
                auto block =
                    le.from(at + 8).first(std::min<std::size_t>(length, le.from(at + 8).size()));
                if (block.size() >= 6 && std::memcmp(block.data(), "Exif\0\0", 6) == 0) {
                    block = block.subspan(6);
                }
                h.orientation = exifOrientation(block);
                break;
            }
            at += 8 + static_cast<std::size_t>(length) + (length & 1);
        }
    } else {
        return std::nullopt;
    }
    if (!le.ok()) {
        return std::nullopt;
    }
    return h;
}

std::uint32_t crc32(std::span<const std::uint8_t> data) {
    static const auto table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            for (int k = 0; k < 8; ++k) {
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            }
            t[n] = c;
        }
        return t;
    }();
    std::uint32_t c = 0xFFFFFFFFu;
    for (const std::uint8_t b : data) {
        c = table[(c ^ b) & 0xFF] ^ (c >> 8);
    }
    return ~c;
}

bool pngComplete(std::span<const std::uint8_t> bytes) {
    Reader r(bytes);
    std::size_t at = 8;
    bool first = true;
    while (at + 12 <= bytes.size()) {
        const std::size_t length = r.u32(at);
        if (length > bytes.size() - at - 12) {
            return false;
        }
        if (first && !r.matches(at + 4, "IHDR"sv)) {
            return false;
        }
        first = false;
        if (crc32(bytes.subspan(at + 4, length + 4)) != r.u32(at + 8 + length)) {
            return false;
        }
        if (r.matches(at + 4, "IEND"sv)) {
            return true;
        }
        at += 12 + length;
    }
    return false;
}

// Skips GIF data sub-blocks starting at `at`; the position after the
// terminator, or 0 when the blocks run past the end.
std::size_t skipSubBlocks(Reader& r, std::size_t at) {
    while (at < r.size()) {
        const std::size_t n = r.u8(at);
        if (n == 0) {
            return at + 1;
        }
        at += 1 + n;
    }
    return 0;
}

// Walks the LZW codes of a GIF frame without producing pixels: every code
// must name an entry that exists, and the codes must cover every pixel of
// the frame. Qt's reader paints garbage or leaves holes instead of failing.
bool lzwComplete(Reader& r, std::size_t at, std::uint64_t pixels) {
    const int minSize = r.u8(at);
    if (minSize < 2 || minSize > 8) {
        return false;
    }
    const std::uint32_t clear = 1u << minSize, end = clear + 1;
    std::array<std::uint32_t, 4096> length{};
    std::uint32_t next = clear + 2;
    std::uint32_t previous = 0;
    int width = minSize + 1;
    bool afterClear = true;
    std::uint64_t produced = 0;
    std::uint32_t acc = 0;
    int bits = 0;
    std::size_t block = at + 1;
    while (block < r.size()) {
        const std::size_t n = r.u8(block);
        if (n == 0) {
            return produced >= pixels; // no end code: readers accept that
        }
        if (block + n >= r.size()) {
            return false;
        }
        for (std::size_t i = 1; i <= n; ++i) {
            acc |= static_cast<std::uint32_t>(r.u8(block + i)) << bits;
            bits += 8;
            while (bits >= width) {
                const std::uint32_t code = acc & ((1u << width) - 1);
                acc >>= width;
                bits -= width;
                if (code == clear) {
                    next = clear + 2;
                    width = minSize + 1;
                    afterClear = true;
                    continue;
                }
                if (code == end) {
                    return produced >= pixels;
                }
                if (afterClear) {
                    if (code >= clear) {
                        return false;
                    }
                    length[code] = 1;
                } else {
                    if (code > next || (code > end && code < next && length[code] == 0)) {
                        return false;
                    }
                    if (code < clear) {
                        length[code] = 1;
                    }
                    if (next < 4096) {
                        length[next] = length[previous] + 1;
                        ++next;
                        if (next == (1u << width) && width < 12) {
                            ++width;
                        }
                    }
                }
                produced += length[code];
                previous = code;
                afterClear = false;
            }
        }
        block += 1 + n;
    }
    return false;
}

bool gifFirstFrameComplete(std::span<const std::uint8_t> bytes) {
    Reader r(bytes);
    const std::uint8_t flags = r.u8(10);
    std::size_t at = 13 + ((flags & 0x80) ? 3u * (2u << (flags & 7)) : 0u);
    while (at < bytes.size()) {
        const std::uint8_t kind = r.u8(at);
        if (kind == 0x21) {
            at = skipSubBlocks(r, at + 2);
        } else if (kind == 0x2C) {
            const std::uint64_t pixels =
                static_cast<std::uint64_t>(Reader(bytes, true).u16(at + 5)) *
                Reader(bytes, true).u16(at + 7);
            const std::uint8_t local = r.u8(at + 9);
            at += 10 + ((local & 0x80) ? 3u * (2u << (local & 7)) : 0u);
            return r.ok() && lzwComplete(r, at, pixels); // the LZW code size, then the data
        } else {
            return false;
        }
        if (at == 0 || !r.ok()) {
            return false;
        }
    }
    return false;
}

bool bmpComplete(std::span<const std::uint8_t> bytes) {
    Reader le(bytes, true);
    const std::uint32_t offset = le.u32(10);
    const auto width = static_cast<std::int32_t>(le.u32(18));
    const auto height = static_cast<std::int32_t>(le.u32(22));
    const std::uint32_t bpp = le.u16(28);
    const std::uint32_t compression = le.u32(30);
    if (!le.ok() || width <= 0 || height == 0 || height == INT32_MIN || bpp == 0 || bpp > 32) {
        return false;
    }
    if (compression != 0 && compression != 3) {
        return true; // run-length data: the reader finds its own end
    }
    const std::uint64_t stride = (static_cast<std::uint64_t>(width) * bpp + 31) / 32 * 4;
    const std::uint64_t rows =
        static_cast<std::uint64_t>(height < 0 ? -static_cast<std::int64_t>(height) : height);
    return offset + stride * rows <= bytes.size();
}

} // namespace

bool looksComplete(std::span<const std::uint8_t> bytes, ImageFormat format) {
    switch (format) {
    case ImageFormat::png:
        return pngComplete(bytes);
    case ImageFormat::gif:
        return gifFirstFrameComplete(bytes);
    case ImageFormat::bmp:
        return bmpComplete(bytes);
    default:
        return true;
    }
}

int exifOrientation(std::span<const std::uint8_t> tiff) {
    return tiffTags(tiff).orientation;
}

ImageFormat sniffImageFormat(std::span<const std::uint8_t> head,
                             const std::filesystem::path& name) {
    Reader r(head);
    if (r.matches(0, "\xFF\xD8\xFF"sv)) {
        return ImageFormat::jpeg;
    }
    if (r.matches(0, "\x89PNG\r\n\x1A\n"sv)) {
        return ImageFormat::png;
    }
    if (r.matches(0, "GIF87a"sv) || r.matches(0, "GIF89a"sv)) {
        return ImageFormat::gif;
    }
    if (r.matches(0, "RIFF"sv) && r.matches(8, "WEBP"sv)) {
        return ImageFormat::webp;
    }
    if (r.matches(0, "BM"sv) && head.size() >= 26) {
        return ImageFormat::bmp;
    }
    if (r.matches(4, "ftyp"sv)) {
        const std::uint32_t boxSize = r.u32(0);
        for (std::size_t at = 8; at + 4 <= std::min<std::size_t>(boxSize, head.size()); at += 4) {
            if (at == 12) {
                continue; // minor version
            }
            for (const std::string_view brand : {"crx "sv}) {
                if (r.matches(at, brand)) {
                    return ImageFormat::raw;
                }
            }
            for (const char* brand :
                 {"heic", "heix", "hevc", "hevx", "heim", "heis", "mif1", "msf1", "avif", "avis"}) {
                if (r.matches(at, brand)) {
                    return ImageFormat::heif;
                }
            }
        }
        return ImageFormat::unknown;
    }
    if (r.matches(0, "FUJIFILMCCD-RAW"sv) || r.matches(0, "FOVb"sv) || r.matches(0, "\0MRM"sv) ||
        r.matches(0, "IIRO"sv) || r.matches(0, "IIRS"sv) || r.matches(0, "IIU\0"sv) ||
        r.matches(0, "MMOR"sv)) {
        return ImageFormat::raw;
    }
    if (r.matches(0, "II*\0"sv) || r.matches(0, "MM\0*"sv)) {
        if (r.matches(8, "CR"sv) || isTiffRawExtension(lowerExtension(name)) ||
            tiffTags(head).dng) {
            return ImageFormat::raw;
        }
        return ImageFormat::tiff;
    }
    return ImageFormat::unknown;
}

namespace {

std::optional<ImageHeader> anyHeader(std::span<const std::uint8_t> bytes,
                                     const std::filesystem::path& name) {
    Reader r(bytes);
    switch (sniffImageFormat(bytes, name)) {
    case ImageFormat::jpeg:
        return jpegHeader(r);
    case ImageFormat::png:
        return pngHeader(r);
    case ImageFormat::gif: {
        Reader le(bytes, true);
        ImageHeader h{ImageFormat::gif, static_cast<int>(le.u16(6)), static_cast<int>(le.u16(8))};
        return le.ok() ? std::optional(h) : std::nullopt;
    }
    case ImageFormat::webp:
        return webpHeader(r);
    case ImageFormat::bmp: {
        Reader le(bytes, true);
        const auto w = static_cast<std::int32_t>(le.u32(18));
        const auto h = static_cast<std::int32_t>(le.u32(22));
        if (!le.ok() || w <= 0 || h == 0 || h == INT32_MIN) {
            return std::nullopt;
        }
        return ImageHeader{ImageFormat::bmp, w, h < 0 ? -h : h};
    }
    case ImageFormat::tiff: {
        const TiffTags t = tiffTags(bytes);
        if (t.width <= 0 || t.height <= 0) {
            return std::nullopt;
        }
        return ImageHeader{ImageFormat::tiff, t.width, t.height, t.orientation};
    }
    case ImageFormat::heif:
    case ImageFormat::raw:
    case ImageFormat::unknown:
        break;
    }
    return std::nullopt;
}

} // namespace

// Only a sane header leaves: a 32-bit size read as negative or a zero side
// would make every later size computation wrong.
std::optional<ImageHeader> parseImageHeader(std::span<const std::uint8_t> bytes,
                                            const std::filesystem::path& name) {
    auto h = anyHeader(bytes, name);
    if (h && (h->width <= 0 || h->height <= 0 || h->orientation < 1 || h->orientation > 8)) {
        return std::nullopt;
    }
    return h;
}

std::optional<ImageHeader> readImageHeader(const std::filesystem::path& path) {
    const auto file = ReadOnlyFile::open(path);
    if (!file) {
        return std::nullopt;
    }
    const auto head = file->read(kHeadBytes);
    switch (sniffImageFormat(head, path)) {
    case ImageFormat::heif:
        return detail::heifHeader(file->path());
    case ImageFormat::raw:
        return detail::rawHeader(file->path());
    case ImageFormat::unknown:
        return std::nullopt;
    default:
        break;
    }
    auto header = parseImageHeader(head, path);
    if (!header && head.size() == kHeadBytes) {
        // A JPEG whose frame header sits behind large metadata blocks.
        header = parseImageHeader(file->read(kMaxJpegHeadBytes), path);
    }
    return header;
}

} // namespace quillaby
