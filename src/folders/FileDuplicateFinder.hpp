// FileDuplicateFinder: lists the files of folders the user chose and finds
// the files with identical contents. Stateless operations that only read the
// disk; each may run on any thread. Long operations take a cancel check and an
// optional progress sink; both may be called from several threads at once
// (never concurrently for progress) and must be thread-safe.
#pragma once

#include "core/Date.hpp"
#include "core/image/Picture.hpp"
#include "core/Progress.hpp"
#include "core/SkippedFile.hpp"
#include "media/ImageFile.hpp"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace quillaby::FileDuplicateFinder {

// One listed file.
struct Entry {
    // Absolute, as the walk reached it. A plain string: a std::filesystem::path
    // splits itself into parts, costing a few hundred bytes and allocations
    // for every one of the thousands of files listed.
    std::string url;
    std::int64_t bytes = 0; // file size; 0 when it could not be read
    OptionalDate date;      // content modification date
    // The file's further names (hard links) met in the listing, in walk
    // order. Trashing the file frees its space only with all of them.
    std::vector<std::string> otherNames = {};
    // Names the file has on disk (its link count); more than 1 + otherNames
    // when some lie outside the listed folders or are hidden.
    std::uint32_t links = 1;

    // True when every name of the file on disk was listed, so that trashing
    // them all frees its space.
    bool allNamesListed() const { return links <= 1 + otherNames.size(); }

    bool operator==(const Entry&) const = default;
};

// At least two entries of equal size and equal SHA-256 digest.
using Group = std::vector<Entry>;

using Cancelled = std::function<bool()>;

// The first look at a file covers at most this many leading bytes (one page):
// files that share a size but not their start are told apart without reading
// further, and files of at most this size are read once.
inline constexpr std::int64_t kPrefixBytes = 4096;
// The largest single read, so memory stays small for large files.
inline constexpr std::size_t kReadChunk = 1048576;

// Every regular file under the folders, each file once however often it is
// reached (nested choices, hard links: one inode is one file, its first name
// met standing for it and the others in otherNames). Hidden items
// and symbolic links are skipped and hidden folders not entered; folders and
// items that cannot be read are passed over silently. Folders are walked in
// the given order, each folder's items in byte order of their names. Stops at
// once when cancelled, returning what was listed so far.
// Folders that cannot be listed and files that cannot be read are added to
// skipped when it is given. Special files (FIFOs, sockets, devices) are never
// listed nor opened.
std::vector<Entry> listFiles(const std::vector<std::filesystem::path>& in,
                             const Cancelled& cancelled,
                             std::vector<SkippedFile>* skipped = nullptr);

// The groups of files with identical contents: compared by size, then by a
// digest of the first kPrefixBytes, then by their whole contents (side by
// side for a few files, by SHA-256 digests for many). Empty
// files are never duplicates. A file that cannot be opened, or whose size is
// no longer the listed one, takes no part. Two entries naming one inode count
// once. Each group is ordered oldest first (undated last, ties by path); the
// groups by waste, largest first. progress gets the comparing stage (done,
// total) once for every file that shares its size with another, ending at
// (total, total) unless cancelled. When cancelled, the groups completed so far are returned
// unordered. Files are read by a few threads at once.
std::vector<Group> duplicateGroups(const std::vector<Entry>& entries, const ProgressSink& progress,
                                   const Cancelled& cancelled);

// listFiles and duplicateGroups in one: the first look at the files that
// share a size starts on other threads while the listing goes on. The same
// entries (into entries) and groups as the two calls one after the other;
// listed, when given, is called once the listing is complete.
std::vector<Group> listAndFindDuplicates(const std::vector<std::filesystem::path>& in,
                                         const Cancelled& cancelled, const ProgressSink& progress,
                                         std::vector<SkippedFile>* skipped,
                                         std::vector<Entry>& entries,
                                         const std::function<void(std::int64_t files)>& listed);

// SHA-256 of the file's first limit bytes (the whole file without a limit),
// as 64 lowercase hexadecimal characters; nothing when the file cannot be
// opened. A read error part-way yields the digest of the bytes read before it.
std::optional<std::string> hash(const std::filesystem::path& url,
                                std::optional<std::int64_t> limit = std::nullopt);

// Bytes freed by trashing every copy but the first (with all their names; a
// copy with names outside the listing frees nothing); 0 below two entries.
std::int64_t waste(const Group& group);

// Image-file helpers shared with the thumbnail loader.
bool isImage(const std::filesystem::path& url);
std::optional<Picture> thumbnail(const std::filesystem::path& url, int max);
ImageFile::PixelSize pixelSize(const std::filesystem::path& url);

// Parts of the above, shared inside the folders layer.
namespace detail {

// Where a listed file lies: its folder, when kept open (else -1), and where
// its name starts in its path.
struct Place {
    int folder = -1;
    std::uint32_t nameAt = 0;
};
// listFiles into a deque, telling listed each entry as it is added (on the
// listing thread, with its index and place); entries stay at their
// addresses. With keep, folders are kept open there (as many as the
// process's descriptor limit comfortably allows) for the caller to close.
using Listed = std::function<void(std::size_t index, const Entry& entry, Place place)>;
std::deque<Entry> listFiles(const std::vector<std::filesystem::path>& in,
                            const Cancelled& cancelled, std::vector<SkippedFile>* skipped,
                            const Listed& listed, std::vector<int>* keep);

} // namespace detail

} // namespace quillaby::FileDuplicateFinder
