// Feeds arbitrary bytes to the photo metadata reader (EXIF, XMP, the Apple
// MakerNote, PNG text chunks, through Exiv2 and our own parsers): it must
// never crash nor throw, whatever the file says.
#include "library/index/MetadataReader.hpp"

#include <cstdint>
#include <span>

using namespace quillaby;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    (void)MetadataReader::readImageBytes(bytes);
    (void)MetadataReader::appleMakerNoteText(bytes, 0x000b);
    (void)MetadataReader::pngText(bytes, "Software");
    return 0;
}
