// FolderDecisions: what the user decided about the files of the folder
// search, applied to its groups. Folders whose files are always kept
// (reference folders): their files are never marked nor suggested, one of
// them is the kept copy of any group they are in, and a group of only such
// files is left out. Files said to be "not the same": remembered by a
// content key, they never share a group again. Stateless; contentKey reads
// the file, the rest is pure. Safe from any thread.
#pragma once

#include "core/Category.hpp"
#include "core/grouping/ItemGroup.hpp"
#include "core/grouping/KeptApart.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace quillaby::FolderDecisions {

struct Decisions {
    // Folders whose files are always kept.
    std::vector<std::filesystem::path> referenceFolders;
    // Groups of content keys the user said are not the same (one key per
    // file of the group when it was remembered).
    std::vector<std::vector<std::string>> keptApart;

    bool operator==(const Decisions&) const = default;
};

// Bytes read from each end of a file for its content key.
inline constexpr std::int64_t kKeySampleBytes = 65536;

// A file's content key: its size with digests of its first and last
// kKeySampleBytes, so a rename or a move keeps it and reading it stays
// cheap for a large file. Nothing when the file cannot be read.
std::optional<std::string> contentKey(const std::filesystem::path& file);

// The reference folders as the listing spells paths (resolved, without
// links); those that cannot be resolved are left out.
std::vector<std::filesystem::path> resolved(const std::vector<std::filesystem::path>& folders);

// True when the file, or another name of it, lies below one of the
// (resolved) folders.
bool inReference(const MediaItem& item, const std::vector<std::filesystem::path>& folders);

// The groups with the decisions applied, in their order. A group holding a
// pair kept apart (apart, by identifier) is split, each item
// joining the first part it may share (in group order); parts of one file
// are dropped. Then each group's kept copy is picked again (duplicates: the
// oldest; similar: the best-scoring), among its reference files when it has
// any, which are all locked; a group of only reference files is dropped.
// Group identifiers are prefix + the kept identifier.
std::vector<ItemGroup> apply(std::vector<ItemGroup> groups, Category category,
                             const std::string& prefix,
                             const std::vector<std::filesystem::path>& referenceFolders,
                             const KeptApart::IdPairs& apart);

// The pairs to keep apart among the groups' items (their content keys read
// only for files whose size is one of the remembered keys').
KeptApart::IdPairs pairsIn(const std::vector<ItemGroup>& groups,
                           const std::vector<std::vector<std::string>>& keptApart);

} // namespace quillaby::FolderDecisions
