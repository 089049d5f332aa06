// readFileBytes: a file's bytes in memory for the decoders, read without
// leaving them in the page cache (a scan reads each photo once).
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

namespace quillaby {

// The largest file a decoder reads into memory (big RAW and TIFF files fit).
inline constexpr std::size_t kMaxFileBytes = std::size_t{768} * 1024 * 1024;

// Reads the first min(size, limit) bytes of a regular file. With
// requireWhole, a file larger than limit gives none. None when the file
// cannot be opened or read.
std::optional<std::vector<std::uint8_t>> readFileBytes(const std::filesystem::path& path,
                                                       std::size_t limit, bool requireWhole);

} // namespace quillaby
