// AtomicFile: replaces a small file as one step. Safe to call from any
// thread for different files; two writers of one file must take turns.
#pragma once

#include <filesystem>
#include <functional>
#include <string_view>

namespace quillaby::AtomicFile {

// Writes a temporary file beside the target, makes it durable, then renames
// it over the target: a reader sees the old file or the new one, never a
// part, and a crash at any moment leaves one of the two. The rename replaces
// a symbolic link at the target rather than writing through it. Returns 0 or
// the errno of the failure (the target is then unchanged).
int write(const std::filesystem::path& target, std::string_view bytes);

// The same with the contents written by `fill` into the open temporary file
// `temp` (beside the target), for a writer that streams its text or sets
// the file's times; fill returns 0 or an errno.
int writeThrough(const std::filesystem::path& target, const std::filesystem::path& temp,
                 const std::function<int(int fd)>& fill);

// Writes every byte to fd, retrying interrupted writes; false on failure.
bool writeAll(int fd, std::string_view bytes);

// The temporary name write uses for the target in this process.
std::filesystem::path tempPath(const std::filesystem::path& target);

} // namespace quillaby::AtomicFile
