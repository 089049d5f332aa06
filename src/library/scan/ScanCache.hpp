// ScanCache: every asset's measurements, kept in one JSON file so that a
// later scan measures only new or changed assets and a stopped scan carries
// on where it stopped.
//
// The in-memory fields have no lock: the scanner fills them from its worker
// thread while a scan runs, the app removes and forgets from the GUI thread
// only when no scan runs. All file access (the load at creation, saves,
// removals, the deletion of the file) happens on the shared SerialQueue::io(),
// one at a time and in request order. Failures are silent: a damaged file
// keeps its good records (and reads as not complete; the file is kept as
// <name>.unreadable at the first write), an unreadable or other-version file
// gives an empty cache (an unreadable or later-version one is kept as
// <name>.unreadable at the first write), a failed write keeps the previous
// file.
//
// File format (version 5): one JSON object {"version": 5, "complete": bool,
// "date": seconds since 2001-01-01 UTC, "records": {id: record}}, a record being
// {"mod", "bytes", "sharp", "contrast"} plus the optional "sig", "fine" and
// "clip" (Base64; a video's clip descriptor, empty when it could not be
// decoded), "near" ({id: distance}) and "est" (true). The object's first line
// ends with "records":{, each record is a line of its own and the last line
// is }}, so that one damaged record costs only its own line. Version 4 is the
// same without "clip" and version 3 the same object without the line breaks;
// both are read as they stand (their videos, having no clip, are measured
// again once). Version 2 had
// no "fine": its records would pass edits as copies, so such a file is
// measured again. Identifiers pass through IdentifierText so that any file
// name survives.
//
// An unchanged rescan writes nothing: the cache's date is the later of the
// date in the file and the file's modification time, which such a rescan
// sets to now.
#pragma once

#include "core/Date.hpp"
#include "library/index/AssetRecord.hpp"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace quillaby {

class ScanCache {
public:
    using Records = std::unordered_map<std::string, AssetRecord>;

    // The content of the cache file.
    struct File {
        static constexpr int kVersion = 5;
        // The oldest version whose records are used as they stand.
        static constexpr int kOldestCurrent = 3;
        static constexpr bool current(int version) {
            return version >= kOldestCurrent && version <= kVersion;
        }
        int version = kVersion;
        bool complete = false;
        Date date{};
        Records records;
        // Read only: whether the text was damaged (records may be missing),
        // and how many records were skipped because they could not be read.
        bool damaged = false;
        int skipped = 0;

        // Takes the text piece by piece; false stops the encoding.
        using Sink = std::function<bool(std::string_view)>;
        // JSON text; nothing when a value cannot be written (a non-finite number).
        static std::optional<std::string> encode(bool complete, Date date, const Records& records);
        // The same text handed to sink in pieces of about a megabyte; false
        // when a value cannot be written or the sink refused a piece.
        static bool encodeTo(bool complete, Date date, const Records& records, const Sink& sink);
        // The text before the first record: {"version":…,"records":{
        static std::optional<std::string> header(bool complete, Date date);
        std::optional<std::string> encode() const { return encode(complete, date, records); }
        // Nothing when the text is not a well-formed file of any version
        // (a missing required key, a wrong type, a number out of range, bad Base64).
        static std::optional<File> decode(std::string_view text);
        // The file at url decoded; nothing when it cannot be read, is larger
        // than maxBytes or does not decode.
        static std::optional<File> read(const std::filesystem::path& url, std::uintmax_t maxBytes);

        bool operator==(const File&) const = default;
    };

    // Opens the cache on that file and loads it synchronously.
    explicit ScanCache(std::filesystem::path url);
    ScanCache(const ScanCache&) = delete;
    ScanCache& operator=(const ScanCache&) = delete;

    // $XDG_DATA_HOME (else ~/.local/share) /Quillaby/scan-cache.json, or the
    // temporary directory when there is no home. Creates the folder; a
    // failure to do so is ignored (the writes then fail silently).
    static std::filesystem::path defaultURL();

    Records& records() { return records_; }
    const Records& records() const { return records_; }
    bool complete() const { return complete_; }
    const OptionalDate& date() const { return date_; }
    // Whether the file read at creation was damaged, and how many of its
    // records could not be read (a file that breaks off may lose more).
    bool damaged() const { return damaged_; }
    int skippedRecords() const { return skipped_; }
    const std::filesystem::path& url() const { return url_; }

    // Sets complete and the date, encodes here and writes the file
    // atomically; returns once written (true) or failed (false, the previous
    // file kept; writeError() tells why).
    bool save(bool complete);
    // For a scan that changed no record: when the file holds exactly these
    // records with the same completeness, nothing is written but the file's
    // modification time (the cache's date); otherwise as save. Either way
    // the date is now.
    bool saveUnchanged(bool complete);
    // Queues a write of a snapshot of the records (not complete) and returns
    // at once, so that measuring goes on while the file is encoded and
    // written. Skipped while an earlier one has not been written yet: the
    // next save covers its records too.
    void saveInBackground();
    // The errno of the last save that failed; 0 when the last save succeeded.
    int writeError() const { return writeError_; }
    // Drops the records of those identifiers, dates the cache now and queues
    // an atomic rewrite of the file with a snapshot; returns at once.
    void remove(const std::set<std::string>& ids);
    // Empties the cache and queues the deletion of its file; returns at once.
    void forget();
    // Keeps only the records of these identifiers. Writes nothing by itself.
    void prune(const std::unordered_set<std::string>& keep);

    // Returns when every file operation queued so far by any cache has run.
    static void flush();

private:
    // The file as this cache last read or wrote it: another file in its
    // place (or one changed since) is never taken to hold these records.
    struct FileStamp {
        std::uint64_t device = 0;
        std::uint64_t inode = 0;
        std::int64_t size = -1;
        std::int64_t modifiedNs = 0;
        bool operator==(const FileStamp&) const = default;
    };

    std::filesystem::path url_;
    FileStamp stamp_;
    Records records_;
    bool complete_ = false;
    OptionalDate date_;
    int writeError_ = 0;
    bool damaged_ = false;
    int skipped_ = 0;
    bool keepAside_ = false; // the file on disk could not be read: keep it at the first write
    bool inSync_ = false;    // the file holds exactly records_ (as loaded or last saved)
    std::shared_ptr<std::atomic<bool>> backgroundSave_ = std::make_shared<std::atomic<bool>>(false);
};

} // namespace quillaby
