// VdirJournal: the journal of a vdir save, the hidden file that says which
// contact files one save touches, so that the next opener can roll back a
// save whose writer died. For each file it records what the file was before
// the save (size, modification time and a digest of its bytes) and, for a
// kept contact, what its new text is; the rollback puts a backup back only
// over a file that is still one of those two, so an edit made since is never
// overwritten. Journals of older builds (one kept contact first, no digests;
// the oldest without stamps) are still read. A plain value.
#pragma once

#include "contacts/stores/SafeFile.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillaby {

struct VdirJournal {
    // Hidden names in the folder; vdir readers skip them.
    static constexpr std::string_view kPrefix = ".quillaby-merge.";
    static constexpr const char* kFile = ".quillaby-merge.journal";
    static constexpr const char* kTemp = ".quillaby-merge.journal.tmp";

    // One version of a file: its stamp and the digest of its bytes (empty in
    // journals of older builds).
    struct Version {
        SafeFile::Stamp stamp;
        std::string digest;

        // Whether a file with this stamp and these bytes is this version;
        // `bytes` is read only when a digest is recorded.
        template <class Bytes> bool is(const SafeFile::Stamp& now, Bytes bytes) const {
            return now == stamp && (digest.empty() || SafeFile::digest(bytes()) == digest);
        }
    };

    struct Entry {
        std::string name;
        std::optional<Version> before; // none in the oldest journals
        bool kept = false;             // its new text is staged as staged(k)
        std::optional<Version> after;  // the new text, for a kept file
    };
    std::vector<Entry> entries;
    bool legacy = false; // an older build's journal: one staged file, kStagedV2

    // The backup of entry `k`: a copy of the file before the save.
    static std::string backup(std::size_t k);
    // Where the new text of entry `k` waits to be installed.
    std::string staged(std::size_t k) const;

    std::string text() const;
    // False for a damaged or unknown journal.
    bool parse(const std::string& text);
};

} // namespace quillaby
