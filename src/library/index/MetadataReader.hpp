// MetadataReader: the facts of a photo file read from its metadata (EXIF,
// XMP, the Apple MakerNote, PNG text chunks) and its header; the pixels are
// never decoded. Safe to call from several threads at once. Never throws:
// a file that cannot be read, or only in part, gives what could be read.
#pragma once

#include "library/index/FileFacts.hpp"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace quillaby::MetadataReader {

// JPEG and PNG metadata is read from at most this many leading bytes.
inline constexpr std::size_t kMetadataHeadBytes = std::size_t{8} * 1024 * 1024;

// The facts of a photo file (kind image). created stays empty when the
// metadata holds no date; the caller falls back to the file's time. Only a
// regular file is read.
FileFacts readImage(const std::filesystem::path& path);

// The same from a file's bytes in memory (its head, for JPEG and PNG).
FileFacts readImageBytes(std::span<const std::uint8_t> bytes);

// The ASCII value of one tag of an Apple iOS MakerNote block ("Apple iOS\0",
// version, byte order, IFD; offsets from the block's start): 0x000b is the
// burst id, 0x0011 the content identifier. Empty when absent or malformed.
std::string appleMakerNoteText(std::span<const std::uint8_t> block, std::uint16_t tag);

// The text of a PNG tEXt or iTXt chunk with this keyword among the chunks
// in the file's first kMetadataHeadBytes; none when absent.
std::optional<std::string> pngText(const std::filesystem::path& path, std::string_view keyword);
std::optional<std::string> pngText(std::span<const std::uint8_t> bytes, std::string_view keyword);

// Registers the XMP namespaces the rules read (GCamera) with exiv2 and sets
// exiv2 up for use from several threads. Called by readImage; tests that
// write such XMP call it first.
void prepareExiv2();

} // namespace quillaby::MetadataReader
