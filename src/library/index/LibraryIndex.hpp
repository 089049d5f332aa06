// LibraryIndex: the folder library's own index of file facts, keyed by the
// file's absolute path (raw bytes), size and modification time, in an SQLite
// file (by default ~/.cache/Quillaby/library-index.sqlite). When a file's
// size and time are unchanged its facts come from here and the file is not
// read. A missing, corrupt or unreadable index is rebuilt silently; when no
// file can be written the index lives in memory for the session. Every
// statement binds its values (file names are outside input). Safe to call
// from several threads; calls are serialised.
#pragma once

#include "library/index/FileFacts.hpp"

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

struct sqlite3;

namespace quillaby {

class LibraryIndex {
public:
    struct Entry {
        std::int64_t size = 0;
        std::int64_t mtimeNs = 0; // modification time, nanoseconds since 1970
        FileFacts facts;

        bool operator==(const Entry&) const = default;
    };

    // The default file: $XDG_CACHE_HOME/Quillaby/library-index.sqlite
    // (~/.cache when XDG_CACHE_HOME is unset).
    static std::filesystem::path defaultPath();

    // Opens or creates the index file; an empty path keeps it in memory.
    explicit LibraryIndex(const std::filesystem::path& file);
    ~LibraryIndex();
    LibraryIndex(const LibraryIndex&) = delete;
    LibraryIndex& operator=(const LibraryIndex&) = delete;

    // Every entry whose path lies below folder (absolute, raw bytes).
    std::unordered_map<std::string, Entry> entriesBelow(const std::string& folder);
    // Writes these entries and forgets the removed paths, in one transaction.
    void update(const std::vector<std::pair<std::string, Entry>>& changed,
                const std::vector<std::string>& removed);

private:
    bool open(const std::string& location);
    void rebuild();
    void close();

    std::mutex mutex_;
    std::filesystem::path file_;
    sqlite3* db_ = nullptr;
};

} // namespace quillaby
