#include "library/index/MetadataReader.hpp"

#include "library/index/DateText.hpp"
#include "media/FileBytes.hpp"
#include "media/ImageHeader.hpp"

#include <array>
#include <exiv2/exiv2.hpp>
#include <map>
#include <mutex>
#include <vector>

namespace quillaby::MetadataReader {

namespace {

std::mutex xmpMutex;

void xmpLock(void* data, bool lock) {
    auto* m = static_cast<std::mutex*>(data);
    lock ? m->lock() : m->unlock();
}

// The keys the rules read; every other key is ignored.
constexpr std::array<std::string_view, 17> kWantedKeys = {
    "Exif.Photo.DateTimeOriginal",
    "Exif.Photo.SubSecTimeOriginal",
    "Exif.Photo.OffsetTimeOriginal",
    "Exif.Image.Orientation",
    "Exif.Image.Rating",
    "Exif.Image.Software",
    "Xmp.exif.DateTimeOriginal",
    "Xmp.photoshop.DateCreated",
    "Xmp.xmp.CreateDate",
    "Xmp.xmp.Rating",
    "Xmp.exif.UserComment",
    "Xmp.GCamera.BurstID",
    "Xmp.GCamera.BurstPrimary",
    "Xmp.GCamera.MotionPhoto",
    "Xmp.GCamera.MicroVideo",
    "Xmp.digiKam.PickLabel",
    "Exif.Photo.UserComment",
};

bool wanted(const std::string& key) {
    for (auto k : kWantedKeys) {
        if (key == k) {
            return true;
        }
    }
    return false;
}

std::optional<int> integerOf(const std::map<std::string, std::string>& values,
                             const std::string& key) {
    auto it = values.find(key);
    if (it == values.end()) {
        return std::nullopt;
    }
    try {
        std::size_t used = 0;
        const int v = std::stoi(it->second, &used);
        return v;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::string textOf(const std::map<std::string, std::string>& values, const std::string& key) {
    auto it = values.find(key);
    return it == values.end() ? std::string() : it->second;
}

// XMP language alternatives print as 'lang="x-default" text'.
std::string withoutLanguage(std::string text) {
    if (text.rfind("lang=", 0) == 0) {
        const auto space = text.find(' ');
        return space == std::string::npos ? std::string() : text.substr(space + 1);
    }
    return text;
}

struct Reader {
    const std::uint8_t* data;
    std::size_t size;
    bool bigEndian;
    bool ok = true;

    std::uint32_t u16(std::size_t at) {
        if (at + 2 > size) {
            ok = false;
            return 0;
        }
        return bigEndian ? (data[at] << 8 | data[at + 1]) : (data[at + 1] << 8 | data[at]);
    }
    std::uint32_t u32(std::size_t at) {
        const std::uint32_t a = u16(at);
        const std::uint32_t b = u16(at + 2);
        return bigEndian ? (a << 16 | b) : (b << 16 | a);
    }
};

// Exiv2 on a file's path, or on bytes in memory when bytes is not empty.
Exiv2::Image::AutoPtr openExiv2(const std::filesystem::path& path,
                                std::span<const std::uint8_t> bytes) {
    if (!bytes.empty()) {
        return Exiv2::ImageFactory::open(bytes.data(), static_cast<long>(bytes.size()));
    }
    return Exiv2::ImageFactory::open(path.string());
}

void readExiv2(const std::filesystem::path& path, std::span<const std::uint8_t> bytes,
               FileFacts& facts, int& orientation) {
    std::map<std::string, std::string> values;
    std::vector<std::uint8_t> makerNote;
    try {
        auto image = openExiv2(path, bytes);
        if (image.get() == nullptr) {
            return;
        }
        try {
            image->readMetadata();
        } catch (const std::exception&) {
            // Cut short (a damaged file, or only its head in memory): what
            // was read before the failure is still there.
        }
        for (const auto& datum : image->exifData()) {
            const std::string key = datum.key();
            if (key == "Exif.Photo.MakerNote") {
                makerNote.resize(datum.size());
                datum.copy(makerNote.data(), Exiv2::invalidByteOrder);
            } else if (key == "Exif.Photo.UserComment") {
                if (auto* comment = dynamic_cast<const Exiv2::CommentValue*>(&datum.value())) {
                    values[key] = comment->comment();
                }
            } else if (wanted(key)) {
                values[key] = datum.toString();
            }
        }
        for (const auto& datum : image->xmpData()) {
            const std::string key = datum.key();
            if (wanted(key)) {
                values[key] = withoutLanguage(datum.toString());
            }
        }
        if (facts.pixelWidth <= 0 || facts.pixelHeight <= 0) {
            facts.pixelWidth = image->pixelWidth();
            facts.pixelHeight = image->pixelHeight();
        }
    } catch (const std::exception&) {
        // A damaged file: keep whatever was gathered before the failure.
    }

    facts.created = DateText::fromExif(textOf(values, "Exif.Photo.DateTimeOriginal"),
                                       textOf(values, "Exif.Photo.SubSecTimeOriginal"),
                                       textOf(values, "Exif.Photo.OffsetTimeOriginal"));
    for (const char* key :
         {"Xmp.exif.DateTimeOriginal", "Xmp.photoshop.DateCreated", "Xmp.xmp.CreateDate"}) {
        if (!facts.created) {
            facts.created = DateText::fromIso(textOf(values, key));
        }
    }
    facts.rating = integerOf(values, "Xmp.xmp.Rating");
    if (!facts.rating) {
        facts.rating = integerOf(values, "Exif.Image.Rating");
    }
    facts.userComment = textOf(values, "Exif.Photo.UserComment");
    if (facts.userComment.find_first_not_of(" \0", 0, 2) == std::string::npos) {
        facts.userComment = textOf(values, "Xmp.exif.UserComment");
    }
    facts.software = textOf(values, "Exif.Image.Software");
    if (auto o = integerOf(values, "Exif.Image.Orientation")) {
        orientation = *o;
    }
    facts.burstId = appleMakerNoteText(makerNote, 0x000b);
    facts.appleBurst = !facts.burstId.empty();
    if (facts.burstId.empty()) {
        facts.burstId = textOf(values, "Xmp.GCamera.BurstID");
    }
    facts.contentId = appleMakerNoteText(makerNote, 0x0011);
    facts.burstPrimary = integerOf(values, "Xmp.GCamera.BurstPrimary") == 1;
    facts.pickLabel = integerOf(values, "Xmp.digiKam.PickLabel");
    facts.motionPhoto = integerOf(values, "Xmp.GCamera.MotionPhoto") == 1 ||
                        integerOf(values, "Xmp.GCamera.MicroVideo") == 1;
}

// JPEG keeps its metadata in segments before the pixels, and PNG writers put
// their text chunks before the image data: for these only the file's head is
// read, so a huge or damaged file costs no more than a small one.
bool headFormat(ImageFormat format) {
    return format == ImageFormat::jpeg || format == ImageFormat::png;
}

// The facts from the file at path, or from bytes when they are not empty.
FileFacts gather(const std::filesystem::path& path, std::span<const std::uint8_t> bytes,
                 const std::optional<ImageHeader>& header) {
    prepareExiv2();
    FileFacts facts;
    facts.kind = MediaFileKind::image;
    int orientation = 1;
    if (header) {
        facts.pixelWidth = header->width;
        facts.pixelHeight = header->height;
    }
    readExiv2(path, bytes, facts, orientation);
    // HEIF headers give the stored size; phones repeat the rotation in EXIF.
    if (header && header->orientation != 1) {
        orientation = header->orientation;
    }
    if (orientation >= 5 && orientation <= 8) {
        std::swap(facts.pixelWidth, facts.pixelHeight);
    }
    if (header && header->format == ImageFormat::png && !bytes.empty()) {
        facts.software = pngText(bytes, "Software").value_or(facts.software);
        if (!facts.created) {
            facts.created = DateText::fromIso(pngText(bytes, "Creation Time").value_or(""));
        }
    }
    return facts;
}

} // namespace

void prepareExiv2() {
    static std::once_flag once;
    std::call_once(once, [] {
        Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
        Exiv2::XmpParser::initialize(xmpLock, &xmpMutex);
#ifdef EXV_ENABLE_BMFF
        Exiv2::enableBMFF(true);
#endif
        try {
            Exiv2::XmpProperties::registerNs("http://ns.google.com/photos/1.0/camera/", "GCamera");
        } catch (const std::exception&) {
            // Already known under this prefix.
        }
    });
}

std::string appleMakerNoteText(std::span<const std::uint8_t> block, std::uint16_t tag) {
    static constexpr std::string_view kSignature{"Apple iOS\0", 10};
    if (block.size() < 16 ||
        !std::equal(kSignature.begin(), kSignature.end(), block.begin(),
                    [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; })) {
        return {};
    }
    const bool big = block[12] == 'M' && block[13] == 'M';
    if (!big && !(block[12] == 'I' && block[13] == 'I')) {
        return {};
    }
    Reader r{block.data(), block.size(), big};
    const std::uint32_t count = r.u16(14);
    for (std::uint32_t i = 0; i < count && r.ok; ++i) {
        const std::size_t entry = 16 + 12 * static_cast<std::size_t>(i);
        if (r.u16(entry) != tag || r.u16(entry + 2) != 2) { // ASCII only
            continue;
        }
        const std::uint32_t length = r.u32(entry + 4);
        const std::size_t at = length <= 4 ? entry + 8 : r.u32(entry + 8);
        if (!r.ok || length == 0 || at > block.size() || length > block.size() - at) {
            return {};
        }
        std::string text(reinterpret_cast<const char*>(block.data() + at), length);
        text.resize(text.find('\0') == std::string::npos ? text.size() : text.find('\0'));
        return text;
    }
    return {};
}

std::optional<std::string> pngText(std::span<const std::uint8_t> bytes, std::string_view keyword) {
    static constexpr std::string_view kSignature{"\x89PNG\r\n\x1A\n", 8};
    if (bytes.size() < 8 ||
        !std::equal(kSignature.begin(), kSignature.end(), bytes.begin(),
                    [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; })) {
        return std::nullopt;
    }
    constexpr int kMaxChunks = 4096;
    std::size_t at = 8;
    for (int n = 0; n < kMaxChunks && bytes.size() - at >= 8; ++n) {
        const std::uint8_t* head = bytes.data() + at;
        const std::uint32_t length = std::uint32_t(head[0]) << 24 | std::uint32_t(head[1]) << 16 |
                                     std::uint32_t(head[2]) << 8 | head[3];
        const std::string_view type(reinterpret_cast<const char*>(head + 4), 4);
        at += 8;
        if (type == "IEND" || length > bytes.size() - at) {
            return std::nullopt;
        }
        const std::string_view data(reinterpret_cast<const char*>(bytes.data() + at), length);
        at += length;
        at += std::min<std::size_t>(4, bytes.size() - at); // CRC
        if (type != "tEXt" && type != "iTXt") {
            continue;
        }
        const auto nul = data.find('\0');
        if (nul == std::string_view::npos || data.substr(0, nul) != keyword) {
            continue;
        }
        if (type == "tEXt") {
            return std::string(data.substr(nul + 1));
        }
        // iTXt: compression flag, method, language\0, translated keyword\0, text.
        if (nul + 2 >= data.size() || data[nul + 1] != 0) {
            return std::nullopt; // compressed text is not read
        }
        const auto language = data.find('\0', nul + 3);
        const auto translated =
            language == std::string_view::npos ? language : data.find('\0', language + 1);
        if (translated == std::string_view::npos) {
            return std::nullopt;
        }
        return std::string(data.substr(translated + 1));
    }
    return std::nullopt;
}

std::optional<std::string> pngText(const std::filesystem::path& path, std::string_view keyword) {
    const auto file = ReadOnlyFile::open(path);
    if (!file) {
        return std::nullopt;
    }
    return pngText(file->read(kMetadataHeadBytes), keyword);
}

FileFacts readImage(const std::filesystem::path& path) {
    FileFacts facts;
    facts.kind = MediaFileKind::image;
    const auto file = ReadOnlyFile::open(path);
    if (!file) {
        return facts;
    }
    const auto header = readImageHeader(file->path());
    // Decided by the first bytes when the header is damaged too, and a file
    // of no known format gets its head only: Exiv2 would otherwise look for
    // JPEG markers a byte at a time through the whole file.
    bool head = header && headFormat(header->format);
    if (!header) {
        const auto format = sniffImageFormat(file->read(64), path);
        head = format == ImageFormat::unknown || headFormat(format);
    }
    if (head) {
        return gather({}, file->read(kMetadataHeadBytes), header);
    }
    return gather(file->path(), {}, header);
}

FileFacts readImageBytes(std::span<const std::uint8_t> bytes) {
    auto header = parseImageHeader(bytes);
    if (!header && !bytes.empty()) {
        header = ImageHeader{sniffImageFormat(bytes)};
    }
    return gather({}, bytes.subspan(0, std::min(bytes.size(), kMetadataHeadBytes)), header);
}

} // namespace quillaby::MetadataReader
