// SafeFile: the few POSIX file operations the address-book stores build
// their all-or-nothing saves from. Paths inside a folder are always a folder
// plus a checked leaf name, and no operation follows a symbolic link at the
// leaf. Thread-safe (no shared state).
#pragma once

#include "core/Status.hpp"

#include <string>
#include <string_view>
#include <sys/types.h>

namespace quillaby::SafeFile {

// A name that stays inside its folder: not empty, not "." or "..", no "/"
// and no NUL byte.
bool isLeafName(std::string_view name);

std::string join(const std::string& folder, std::string_view leaf);

// Reads a regular file (not through a symbolic link) into `out`.
Status read(const std::string& path, std::string& out);

// Creates `path` (which must not exist) with `bytes` and mode `mode`, and
// flushes it to disk before returning.
Status writeNew(const std::string& path, std::string_view bytes, mode_t mode);

// Flushes a folder's entries (renames, creations, removals) to disk.
Status syncFolder(const std::string& folder);

Status rename(const std::string& from, const std::string& to);
// Removes a file; a file already gone is not an error.
Status remove(const std::string& path);

// Permission bits of a regular file, or `fallback` when it cannot be read.
mode_t modeOf(const std::string& path, mode_t fallback);

bool exists(const std::string& path);
bool isRegularFile(const std::string& path); // without following a final symlink

} // namespace quillaby::SafeFile
