#include "library/index/LibraryIndex.hpp"

#include <cstdlib>
#include <memory>
#include <optional>
#include <sqlite3.h>

namespace quillaby {

namespace {

namespace fs = std::filesystem;

// Raise when the stored facts change shape; an older index is then rebuilt.
constexpr int kSchemaVersion = 2;

struct Finalizer {
    void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};
using Statement = std::unique_ptr<sqlite3_stmt, Finalizer>;

Statement prepare(sqlite3* db, const char* sql) {
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &s, nullptr) != SQLITE_OK) {
        sqlite3_finalize(s);
        return nullptr;
    }
    return Statement(s);
}

bool exec(sqlite3* db, const char* sql) {
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

void bindBlob(sqlite3_stmt* s, int at, const std::string& bytes) {
    sqlite3_bind_blob64(s, at, bytes.data(), bytes.size(), SQLITE_TRANSIENT);
}

std::string columnBlob(sqlite3_stmt* s, int at) {
    const auto* data = static_cast<const char*>(sqlite3_column_blob(s, at));
    const int size = sqlite3_column_bytes(s, at);
    return data == nullptr ? std::string() : std::string(data, static_cast<std::size_t>(size));
}

// The facts as columns, in this order after path, size and mtime. Texts are
// blobs: metadata need not be UTF-8 and must come back byte for byte.
constexpr const char* kFactColumns =
    "kind INTEGER NOT NULL, width INTEGER NOT NULL, height INTEGER NOT NULL, created REAL, "
    "duration REAL NOT NULL, rating INTEGER, comment BLOB NOT NULL, software BLOB NOT NULL, "
    "encoder BLOB NOT NULL, title BLOB NOT NULL, burst BLOB NOT NULL, "
    "apple_burst INTEGER NOT NULL, burst_primary INTEGER NOT NULL, pick_label INTEGER, "
    "motion_photo INTEGER NOT NULL, content_id BLOB NOT NULL";
constexpr int kFirstFactColumn = 4; // as bound (from 1); read back as column 3 (from 0)

void bindOptionalInt(sqlite3_stmt* s, int at, const std::optional<int>& value) {
    if (value) {
        sqlite3_bind_int(s, at, *value);
    } else {
        sqlite3_bind_null(s, at);
    }
}

std::optional<int> columnOptionalInt(sqlite3_stmt* s, int at) {
    if (sqlite3_column_type(s, at) == SQLITE_NULL) {
        return std::nullopt;
    }
    return sqlite3_column_int(s, at);
}

void bindFacts(sqlite3_stmt* s, const FileFacts& f) {
    int at = kFirstFactColumn;
    sqlite3_bind_int(s, at++, static_cast<int>(f.kind));
    sqlite3_bind_int(s, at++, f.pixelWidth);
    sqlite3_bind_int(s, at++, f.pixelHeight);
    if (f.created) {
        sqlite3_bind_double(s, at++, secondsSince1970(*f.created));
    } else {
        sqlite3_bind_null(s, at++);
    }
    sqlite3_bind_double(s, at++, f.duration);
    bindOptionalInt(s, at++, f.rating);
    for (const std::string* text :
         {&f.userComment, &f.software, &f.encoder, &f.title, &f.burstId}) {
        bindBlob(s, at++, *text);
    }
    sqlite3_bind_int(s, at++, f.appleBurst ? 1 : 0);
    sqlite3_bind_int(s, at++, f.burstPrimary ? 1 : 0);
    bindOptionalInt(s, at++, f.pickLabel);
    sqlite3_bind_int(s, at++, f.motionPhoto ? 1 : 0);
    bindBlob(s, at, f.contentId);
}

std::optional<FileFacts> columnFacts(sqlite3_stmt* s) {
    int at = kFirstFactColumn - 1;
    FileFacts f;
    const int kind = sqlite3_column_int(s, at++);
    if (kind < 0 || kind > static_cast<int>(MediaFileKind::sidecar)) {
        return std::nullopt;
    }
    f.kind = static_cast<MediaFileKind>(kind);
    f.pixelWidth = sqlite3_column_int(s, at++);
    f.pixelHeight = sqlite3_column_int(s, at++);
    if (sqlite3_column_type(s, at) != SQLITE_NULL) {
        f.created = dateFromSecondsSince1970(sqlite3_column_double(s, at));
    }
    ++at;
    f.duration = sqlite3_column_double(s, at++);
    f.rating = columnOptionalInt(s, at++);
    for (std::string* text : {&f.userComment, &f.software, &f.encoder, &f.title, &f.burstId}) {
        *text = columnBlob(s, at++);
    }
    f.appleBurst = sqlite3_column_int(s, at++) != 0;
    f.burstPrimary = sqlite3_column_int(s, at++) != 0;
    f.pickLabel = columnOptionalInt(s, at++);
    f.motionPhoto = sqlite3_column_int(s, at++) != 0;
    f.contentId = columnBlob(s, at);
    return f;
}

} // namespace

fs::path LibraryIndex::defaultPath() {
    const char* cache = std::getenv("XDG_CACHE_HOME");
    fs::path base;
    if (cache != nullptr && cache[0] == '/') {
        base = cache;
    } else {
        const char* home = std::getenv("HOME");
        base = fs::path(home != nullptr ? home : "/tmp") / ".cache";
    }
    return base / "Quillaby" / "library-index.sqlite";
}

LibraryIndex::LibraryIndex(const fs::path& file) : file_(file) {
    if (file_.empty() || !open(file_.string())) {
        rebuild();
    }
}

LibraryIndex::~LibraryIndex() {
    close();
}

void LibraryIndex::close() {
    if (db_ != nullptr) {
        sqlite3_close_v2(db_);
        db_ = nullptr;
    }
}

bool LibraryIndex::open(const std::string& location) {
    close();
    if (location != ":memory:") {
        std::error_code ec;
        fs::create_directories(fs::path(location).parent_path(), ec);
        // SQLite writes through a link in place of the index or its journals,
        // into whatever it points at: the link goes and a fresh index is made.
        for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
            const fs::path file = location + suffix;
            if (fs::is_symlink(file, ec)) {
                fs::remove(file, ec);
            }
        }
    }
    if (sqlite3_open_v2(location.c_str(), &db_,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK) {
        close();
        return false;
    }
    sqlite3_busy_timeout(db_, 2000);
    exec(db_, "PRAGMA journal_mode=WAL");
    exec(db_, "PRAGMA synchronous=NORMAL");
    if (!exec(db_, "CREATE TABLE IF NOT EXISTS meta(key TEXT PRIMARY KEY, value INTEGER)")) {
        close();
        return false;
    }
    auto version = prepare(db_, "SELECT value FROM meta WHERE key = 'version'");
    if (!version) {
        close();
        return false;
    }
    const int step = sqlite3_step(version.get());
    if (step == SQLITE_ROW && sqlite3_column_int(version.get(), 0) == kSchemaVersion) {
        return true;
    }
    if (step != SQLITE_ROW && step != SQLITE_DONE) {
        close();
        return false;
    }
    version.reset();
    // New or older index: start it afresh, in the current shape.
    const std::string create = std::string("CREATE TABLE files(path BLOB PRIMARY KEY, size "
                                           "INTEGER NOT NULL, mtime INTEGER NOT NULL, ") +
                               kFactColumns + ")";
    auto set = prepare(db_, "INSERT OR REPLACE INTO meta(key, value) VALUES('version', ?)");
    if (!exec(db_, "DROP TABLE IF EXISTS files") || !exec(db_, create.c_str()) || !set) {
        close();
        return false;
    }
    sqlite3_bind_int(set.get(), 1, kSchemaVersion);
    if (sqlite3_step(set.get()) != SQLITE_DONE) {
        close();
        return false;
    }
    return true;
}

// Throws the damaged file away and starts again; memory when even that fails.
void LibraryIndex::rebuild() {
    close();
    if (!file_.empty()) {
        std::error_code ec;
        for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
            fs::remove(fs::path(file_.string() + suffix), ec);
        }
        if (open(file_.string())) {
            return;
        }
    }
    open(":memory:");
}

std::unordered_map<std::string, LibraryIndex::Entry>
LibraryIndex::entriesBelow(const std::string& folder) {
    std::lock_guard lock(mutex_);
    std::unordered_map<std::string, Entry> out;
    for (int attempt = 0; attempt < 2 && db_ != nullptr; ++attempt) {
        // Paths below "folder/" sort between "folder/" and "folder0" ('0' follows '/').
        auto query = prepare(db_, "SELECT * FROM files WHERE path >= ? AND path < ?");
        int step = SQLITE_ERROR;
        if (query) {
            const std::string low = folder.ends_with('/') ? folder : folder + "/";
            bindBlob(query.get(), 1, low);
            bindBlob(query.get(), 2, low.substr(0, low.size() - 1) + "0");
            while ((step = sqlite3_step(query.get())) == SQLITE_ROW) {
                auto facts = columnFacts(query.get());
                if (facts) {
                    out.insert_or_assign(columnBlob(query.get(), 0),
                                         Entry{sqlite3_column_int64(query.get(), 1),
                                               sqlite3_column_int64(query.get(), 2), *facts});
                }
            }
        }
        if (step == SQLITE_DONE) {
            return out;
        }
        out.clear();
        query.reset();
        rebuild();
    }
    return out;
}

void LibraryIndex::update(const std::vector<std::pair<std::string, Entry>>& changed,
                          const std::vector<std::string>& removed) {
    std::lock_guard lock(mutex_);
    if (db_ == nullptr || (changed.empty() && removed.empty())) {
        return;
    }
    bool ok = exec(db_, "BEGIN IMMEDIATE");
    auto put = prepare(db_, "INSERT OR REPLACE INTO files VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
                            "?, ?, ?, ?, ?, ?, ?, ?, ?)");
    auto drop = prepare(db_, "DELETE FROM files WHERE path = ?");
    ok = ok && put && drop;
    for (const auto& [path, entry] : changed) {
        if (!ok) {
            break;
        }
        sqlite3_reset(put.get());
        bindBlob(put.get(), 1, path);
        sqlite3_bind_int64(put.get(), 2, entry.size);
        sqlite3_bind_int64(put.get(), 3, entry.mtimeNs);
        bindFacts(put.get(), entry.facts);
        ok = sqlite3_step(put.get()) == SQLITE_DONE;
    }
    for (const auto& path : removed) {
        if (!ok) {
            break;
        }
        sqlite3_reset(drop.get());
        bindBlob(drop.get(), 1, path);
        ok = sqlite3_step(drop.get()) == SQLITE_DONE;
    }
    put.reset();
    drop.reset();
    if (ok && exec(db_, "COMMIT")) {
        return;
    }
    exec(db_, "ROLLBACK");
    // A write that fails leaves the index as it was; a damaged one starts over.
    if (sqlite3_errcode(db_) == SQLITE_CORRUPT || sqlite3_errcode(db_) == SQLITE_NOTADB) {
        rebuild();
    }
}

} // namespace quillaby
