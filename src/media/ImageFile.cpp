// The name and header helpers. thumbnail() lives in ImageThumbnail.cpp, so
// that a program that only asks for names and sizes links no decoder.
#include "media/ImageFile.hpp"

#include "media/ImageHeader.hpp"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>

namespace quillaby::ImageFile {

namespace {

// Picture extensions we count as images (lower case, without the dot). SVG
// and ICO are left out on purpose: they are drawings and icons, not photos.
constexpr std::array<std::string_view, 32> kImageExtensions{
    "jpg",  "jpeg", "jpe",  "jfif", "png", "gif", "webp", "tif", "tiff", "bmp", "heic",
    "heif", "hif",  "avif", "dng",  "cr2", "cr3", "nef",  "nrw", "arw",  "srf", "sr2",
    "orf",  "rw2",  "raf",  "pef",  "srw", "x3f", "3fr",  "erf", "kdc",  "mrw"};

} // namespace

bool isImage(const std::filesystem::path& p) {
    std::string ext = p.extension().string();
    if (ext.size() < 2) {
        return false;
    }
    ext.erase(0, 1);
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) {
        return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    });
    return std::find(kImageExtensions.begin(), kImageExtensions.end(), ext) !=
           kImageExtensions.end();
}

PixelSize pixelSize(const std::filesystem::path& p) {
    const auto size = readImageHeader(p);
    if (!size) {
        return {};
    }
    return {size->width, size->height};
}

} // namespace quillaby::ImageFile
