// MediaFileType: which files of a folder are photos, videos or sidecars.
// Photos and videos are recognised by their first bytes, so a file whose
// extension lies is still found; sidecars (.xmp, .aae) by their extension.
// Pure; safe from any thread.
#pragma once

#include "library/index/FileFacts.hpp"

#include <cstdint>
#include <filesystem>
#include <span>

namespace quillaby::MediaFileType {

// Bytes of the head that kindFromHead looks at.
inline constexpr std::size_t kHeadBytes = 64;

// True for the sidecar extensions (.xmp, .aae, any case).
bool isSidecarName(const std::filesystem::path& name);

// The kind of a file from its first bytes; sidecars are told by name.
MediaFileKind kindFromHead(std::span<const std::uint8_t> head, const std::filesystem::path& name);

} // namespace quillaby::MediaFileType
