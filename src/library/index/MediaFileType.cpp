#include "library/index/MediaFileType.hpp"

#include "core/AsciiCase.hpp"
#include "media/ImageHeader.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>
#include <string_view>

namespace quillaby::MediaFileType {

namespace {

std::string lowerExtension(const std::filesystem::path& name) {
    return asciiLower(name.extension().string());
}

bool startsWith(std::span<const std::uint8_t> head, std::size_t at, std::string_view text) {
    if (head.size() < at + text.size()) {
        return false;
    }
    return std::equal(text.begin(), text.end(), head.begin() + static_cast<std::ptrdiff_t>(at),
                      [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; });
}

// QuickTime files may start with any of these atoms instead of "ftyp".
constexpr std::array<std::string_view, 6> kQuickTimeAtoms = {"moov", "mdat", "wide",
                                                             "free", "skip", "pnot"};

bool isVideoHead(std::span<const std::uint8_t> head) {
    if (startsWith(head, 4, "ftyp")) {
        return true; // ISO media that is not a still image (checked first)
    }
    for (auto atom : kQuickTimeAtoms) {
        if (startsWith(head, 4, atom)) {
            return true;
        }
    }
    if (startsWith(head, 0, "\x1A\x45\xDF\xA3")) {
        return true; // Matroska, WebM
    }
    if (startsWith(head, 0, "RIFF") && startsWith(head, 8, "AVI ")) {
        return true;
    }
    return false;
}

} // namespace

bool isSidecarName(const std::filesystem::path& name) {
    const auto ext = lowerExtension(name);
    return ext == ".xmp" || ext == ".aae";
}

MediaFileKind kindFromHead(std::span<const std::uint8_t> head, const std::filesystem::path& name) {
    if (isSidecarName(name)) {
        return MediaFileKind::sidecar;
    }
    if (sniffImageFormat(head, name) != ImageFormat::unknown) {
        return MediaFileKind::image;
    }
    if (isVideoHead(head)) {
        return MediaFileKind::video;
    }
    return MediaFileKind::other;
}

} // namespace quillaby::MediaFileType
