// SafeFile: the few POSIX file operations the address-book stores build
// their all-or-nothing saves from. Paths inside a folder are always a folder
// plus a checked leaf name, and no operation follows a symbolic link at the
// leaf. Thread-safe (no shared state).
#pragma once

#include "core/Status.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace quillaby::SafeFile {

// What tells one version of a file from another without reading it: its
// size and modification time (nanoseconds). An edit by another program
// changes it; a copy made with writeNew(…, like) keeps it.
struct Stamp {
    long long size = -1;
    long long mtimeNs = 0;

    bool operator==(const Stamp&) const = default;
};

// A name that stays inside its folder: not empty, not "." or "..", no "/"
// and no NUL byte.
bool isLeafName(std::string_view name);

std::string join(const std::string& folder, std::string_view leaf);

// Reads a regular file (not through a symbolic link) into `out`.
Status read(const std::string& path, std::string& out, Stamp* stamp = nullptr);
// The same for the file `leaf` of the open folder `folderFd` (reading many
// files of one folder then skips looking up the folder's path each time);
// `folder` is its path, for messages.
Status readAt(int folderFd, const std::string& folder, const std::string& leaf, std::string& out);

// Reading at most `limit` bytes: a larger file is not read; it gives
// Code::invalid with `tooLarge` set.
struct Limit {
    long long bytes;
    bool tooLarge = false;
};
Status read(const std::string& path, std::string& out, Limit& limit);
Status readAt(int folderFd, const std::string& folder, const std::string& leaf, std::string& out,
              Limit& limit);

// The stamp of a regular file (not through a symbolic link); nullopt when
// there is none.
std::optional<Stamp> stamp(const std::string& path);

// A digest of a file's bytes (128 bits, as hexadecimal), recorded to tell
// an edit that kept the size and modification time from the file it was.
std::string digest(std::string_view bytes);

// Whether a write is flushed to disk before it returns (now), or by a later
// syncFileSystem (later: many files written at once cost one flush).
enum class Flush { now, later };

// Creates `path` (which must not exist) with `bytes` and mode `mode`.
Status writeNew(const std::string& path, std::string_view bytes, mode_t mode,
                Flush flush = Flush::now);
// The same, and gives the new file the modification time of `like`, so a
// copy put back later reads as the file it was copied from.
Status writeCopy(const std::string& path, std::string_view bytes, mode_t mode, const Stamp& like,
                 Flush flush = Flush::now);

// Flushes everything written to the filesystem holding `folder` to disk.
Status syncFileSystem(const std::string& folder);

// Flushes a folder's entries (renames, creations, removals) to disk.
Status syncFolder(const std::string& folder);

Status rename(const std::string& from, const std::string& to);
// Gives the file `from` the second name `to` (which must not exist); fails
// where the filesystem has no hard links.
Status link(const std::string& from, const std::string& to);
// Removes a file; a file already gone is not an error.
Status remove(const std::string& path);

// Permission bits of a regular file, or `fallback` when it cannot be read.
mode_t modeOf(const std::string& path, mode_t fallback);

bool exists(const std::string& path);
bool isRegularFile(const std::string& path); // without following a final symlink
bool isRegularFileAt(int folderFd, const std::string& leaf);

} // namespace quillaby::SafeFile
