#include "library/LibraryIndex.hpp"

#include <cstdlib>
#include <memory>
#include <nlohmann/json.hpp>
#include <sqlite3.h>

namespace quillaby {

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Raise when the stored facts change shape; an older index is then rebuilt.
constexpr int kSchemaVersion = 1;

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

std::string encodeFacts(const FileFacts& f) {
    json j;
    j["k"] = static_cast<int>(f.kind);
    j["w"] = f.pixelWidth;
    j["h"] = f.pixelHeight;
    if (f.created) {
        j["c"] = secondsSince1970(*f.created);
    }
    j["d"] = f.duration;
    if (f.rating) {
        j["r"] = *f.rating;
    }
    j["uc"] = f.userComment;
    j["sw"] = f.software;
    j["en"] = f.encoder;
    j["ti"] = f.title;
    j["b"] = f.burstId;
    j["ab"] = f.appleBurst;
    j["bp"] = f.burstPrimary;
    if (f.pickLabel) {
        j["pl"] = *f.pickLabel;
    }
    j["mp"] = f.motionPhoto;
    j["ci"] = f.contentId;
    return j.dump(-1, ' ', false, json::error_handler_t::replace);
}

std::optional<FileFacts> decodeFacts(const std::string& text) {
    const json j = json::parse(text, nullptr, false);
    if (!j.is_object()) {
        return std::nullopt;
    }
    try {
        FileFacts f;
        const int kind = j.at("k").get<int>();
        if (kind < 0 || kind > static_cast<int>(MediaFileKind::sidecar)) {
            return std::nullopt;
        }
        f.kind = static_cast<MediaFileKind>(kind);
        f.pixelWidth = j.at("w").get<int>();
        f.pixelHeight = j.at("h").get<int>();
        if (j.contains("c")) {
            f.created = dateFromSecondsSince1970(j["c"].get<double>());
        }
        f.duration = j.at("d").get<double>();
        if (j.contains("r")) {
            f.rating = j["r"].get<int>();
        }
        f.userComment = j.at("uc").get<std::string>();
        f.software = j.at("sw").get<std::string>();
        f.encoder = j.at("en").get<std::string>();
        f.title = j.at("ti").get<std::string>();
        f.burstId = j.at("b").get<std::string>();
        f.appleBurst = j.at("ab").get<bool>();
        f.burstPrimary = j.at("bp").get<bool>();
        if (j.contains("pl")) {
            f.pickLabel = j["pl"].get<int>();
        }
        f.motionPhoto = j.at("mp").get<bool>();
        f.contentId = j.at("ci").get<std::string>();
        return f;
    } catch (const json::exception&) {
        return std::nullopt;
    }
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
    if (!exec(db_, "CREATE TABLE IF NOT EXISTS meta(key TEXT PRIMARY KEY, value INTEGER)") ||
        !exec(db_, "CREATE TABLE IF NOT EXISTS files(path BLOB PRIMARY KEY, size INTEGER NOT "
                   "NULL, mtime INTEGER NOT NULL, facts TEXT NOT NULL)")) {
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
    // New or older index: start it afresh.
    auto set = prepare(db_, "INSERT OR REPLACE INTO meta(key, value) VALUES('version', ?)");
    if (!exec(db_, "DELETE FROM files") || !set) {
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
        auto query = prepare(db_, "SELECT path, size, mtime, facts FROM files "
                                  "WHERE path >= ? AND path < ?");
        int step = SQLITE_ERROR;
        if (query) {
            const std::string low = folder.ends_with('/') ? folder : folder + "/";
            bindBlob(query.get(), 1, low);
            bindBlob(query.get(), 2, low.substr(0, low.size() - 1) + "0");
            while ((step = sqlite3_step(query.get())) == SQLITE_ROW) {
                const auto* text =
                    reinterpret_cast<const char*>(sqlite3_column_text(query.get(), 3));
                auto facts = decodeFacts(text != nullptr ? text : "");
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
    auto put = prepare(db_, "INSERT OR REPLACE INTO files(path, size, mtime, facts) "
                            "VALUES(?, ?, ?, ?)");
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
        const std::string facts = encodeFacts(entry.facts);
        sqlite3_bind_text(put.get(), 4, facts.c_str(), static_cast<int>(facts.size()),
                          SQLITE_TRANSIENT);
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
