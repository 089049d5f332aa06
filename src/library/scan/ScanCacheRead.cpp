// Reading the scan cache file. A record with any surprise in it (a wrong
// type, a number out of range, bad Base64) is left out and the others kept.
// The writer puts every record on a line of its own, so a file that does not
// parse as a whole (a stray byte, a NUL, cut short) is read again line by
// line: each line that does not parse costs its own record only. A file
// without that layout (an older writer's) keeps the records before the
// break. Either way a damaged file reads as not complete. Only a text that
// is not a cache file at all (no object, no version, no records) is
// unreadable.
#include "library/Base64.hpp"
#include "library/IdentifierText.hpp"
#include "library/scan/ScanCache.hpp"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <fcntl.h>
#include <limits>
#include <simdjson.h>
#include <string>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace quillaby {

namespace {

namespace od = simdjson::ondemand;

// A number as the format reads it: finite, and an integer when it is one.
struct Number {
    double value = 0;
    std::optional<std::int64_t> integer;
};

std::optional<Number> number(od::value v) {
    od::number n;
    if (v.get_number().get(n) != simdjson::SUCCESS) {
        return std::nullopt; // not a number, or an integer beyond 64 bits
    }
    switch (n.get_number_type()) {
    case od::number_type::signed_integer:
        return Number{static_cast<double>(n.get_int64()), n.get_int64()};
    case od::number_type::unsigned_integer: // only those beyond int64's range
        return Number{static_cast<double>(n.get_uint64()), std::nullopt};
    case od::number_type::floating_point_number: {
        const double d = n.get_double();
        if (!std::isfinite(d)) {
            return std::nullopt;
        }
        // Integral values in range count as integers, as a plain decoder reads them.
        const bool integral =
            std::trunc(d) == d && d >= -9.2233720368547e18 && d <= 9.2233720368547e18;
        return Number{d, integral ? std::optional<std::int64_t>(static_cast<std::int64_t>(d))
                                  : std::nullopt};
    }
    }
    return std::nullopt;
}

bool isNull(od::value v) {
    bool null = false;
    return v.is_null().get(null) == simdjson::SUCCESS && null;
}

// Calls visit(key, value) for each member of an object, in order; false when
// v is not an object, a member cannot be read, or visit returns false.
template <typename Visit> bool eachMember(od::value v, Visit&& visit) {
    od::object object;
    if (v.get_object().get(object) != simdjson::SUCCESS) {
        return false;
    }
    for (auto field : object) {
        std::string_view key;
        od::value value;
        if (field.unescaped_key().get(key) != simdjson::SUCCESS ||
            field.value().get(value) != simdjson::SUCCESS || !visit(key, value)) {
            return false;
        }
    }
    return true;
}

// Deeper than anything we write; bounds the recursion of skip().
constexpr int kMaxDepth = 64;

// Reads a value the format does not know all the way through, so that a
// fault inside it still makes the file unreadable.
bool skip(od::value v, int depth = 0) {
    od::json_type type;
    if (depth > kMaxDepth || v.type().get(type) != simdjson::SUCCESS) {
        return false;
    }
    switch (type) {
    case od::json_type::object:
        return eachMember(
            v, [&](std::string_view, od::value inner) { return skip(inner, depth + 1); });
    case od::json_type::array: {
        od::array array;
        if (v.get_array().get(array) != simdjson::SUCCESS) {
            return false;
        }
        for (auto element : array) {
            od::value inner;
            if (element.get(inner) != simdjson::SUCCESS || !skip(inner, depth + 1)) {
                return false;
            }
        }
        return true;
    }
    case od::json_type::number:
        return number(v).has_value();
    case od::json_type::string: {
        std::string_view text;
        return v.get_string().get(text) == simdjson::SUCCESS;
    }
    case od::json_type::boolean: {
        bool flag = false;
        return v.get_bool().get(flag) == simdjson::SUCCESS;
    }
    case od::json_type::null:
        return isNull(v);
    }
    return false;
}

// The signature's Base64, read in place when it holds no escape (it never
// does when we wrote it): copying every signature once more costs start-up time.
std::optional<std::vector<std::uint8_t>> signature(od::value v) {
    od::json_type type;
    if (v.type().get(type) != simdjson::SUCCESS || type != od::json_type::string) {
        return std::nullopt;
    }
    const std::string_view token = v.raw_json_token();
    const std::size_t close = token.find_last_of('"');
    if (token.size() >= 2 && token.front() == '"' && close > 0) {
        const std::string_view inside = token.substr(1, close - 1);
        if (inside.find('\\') == std::string_view::npos) {
            return Base64::decode(inside);
        }
    }
    std::string_view text;
    if (v.get_string().get(text) != simdjson::SUCCESS) {
        return std::nullopt;
    }
    return Base64::decode(text);
}

std::optional<std::unordered_map<std::string, float>> nearPairs(od::value v) {
    std::unordered_map<std::string, float> near;
    const bool ok = eachMember(v, [&](std::string_view key, od::value value) {
        const auto n = number(value);
        if (!n || !(std::fabs(n->value) <= std::numeric_limits<float>::max())) {
            return false;
        }
        near.insert_or_assign(IdentifierText::unescape(key), static_cast<float>(n->value));
        return true;
    });
    return ok ? std::optional(std::move(near)) : std::nullopt;
}

enum : unsigned { kMod = 1, kBytes = 2, kSharp = 4, kContrast = 8, kAllRequired = 15 };

// One record; a later duplicate member wins, as members are read in order.
std::optional<AssetRecord> record(od::value v) {
    AssetRecord r;
    unsigned seen = 0;
    const bool ok = eachMember(v, [&](std::string_view key, od::value value) {
        const auto measure = [&](double& out, unsigned bit) {
            const auto n = number(value);
            if (n) {
                out = n->value;
                seen |= bit;
            }
            return n.has_value();
        };
        if (key == "mod") {
            return measure(r.mod, kMod);
        }
        if (key == "sharp") {
            return measure(r.sharp, kSharp);
        }
        if (key == "contrast") {
            return measure(r.contrast, kContrast);
        }
        if (key == "bytes") {
            const auto n = number(value);
            if (!n || !n->integer) {
                return false;
            }
            r.bytes = *n->integer;
            seen |= kBytes;
            return true;
        }
        if (key == "sig") {
            const bool null = isNull(value);
            r.sig = null ? std::nullopt : signature(value);
            return null || r.sig.has_value();
        }
        if (key == "fine") {
            const bool null = isNull(value);
            r.fine = null ? std::nullopt : signature(value);
            return null || r.fine.has_value();
        }
        if (key == "clip") {
            const bool null = isNull(value);
            r.clip = null ? std::nullopt : signature(value);
            return null || r.clip.has_value();
        }
        if (key == "est") {
            bool flag = false;
            if (isNull(value)) {
                r.est.reset();
            } else if (value.get_bool().get(flag) == simdjson::SUCCESS) {
                r.est = flag;
            } else {
                return false;
            }
            return true;
        }
        if (key == "near") {
            const bool null = isNull(value);
            r.near = null ? std::nullopt : nearPairs(value);
            return null || r.near.has_value();
        }
        return skip(value); // a later version's addition
    });
    if (!ok || seen != kAllRequired) {
        return std::nullopt;
    }
    return r;
}

// simdjson's on-demand reader: it checks the text (UTF-8, strings, structure)
// as it goes and builds no document tree, so reading 100,000 records
// touches little memory beyond the records themselves.
std::optional<ScanCache::File> decodePadded(simdjson::padded_string_view text) {
    od::parser parser;
    od::document document;
    od::value top;
    if (parser.iterate(text).get(document) != simdjson::SUCCESS ||
        document.get_value().get(top) != simdjson::SUCCESS) {
        return std::nullopt;
    }
    ScanCache::File file;
    bool hasVersion = false, hasComplete = false, hasDate = false, hasRecords = false;
    bool damaged = false;
    const bool ok = eachMember(top, [&](std::string_view key, od::value value) {
        if (key == "version") {
            const auto n = number(value);
            if (!n || !n->integer) {
                return false;
            }
            // Any other integer is a readable file of another version; the
            // cache uses only its own.
            file.version = static_cast<int>(std::clamp<std::int64_t>(
                *n->integer, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
            hasVersion = true;
            return true;
        }
        if (key == "complete") {
            hasComplete = value.get_bool().get(file.complete) == simdjson::SUCCESS;
            return hasComplete;
        }
        if (key == "date") {
            const auto n = number(value);
            if (n) {
                file.date = dateFromSecondsSince2001(n->value);
            }
            hasDate = n.has_value();
            return hasDate;
        }
        if (key == "records") {
            if (hasRecords) {
                return false;
            }
            hasRecords = true;
            return eachMember(value, [&](std::string_view id, od::value recordValue) {
                if (auto r = record(recordValue)) {
                    file.records.insert_or_assign(IdentifierText::unescape(id), std::move(*r));
                } else {
                    damaged = true; // this record only; the parser skips the rest of it
                    ++file.skipped;
                }
                return true;
            });
        }
        return skip(value);
    });
    // Nothing may follow the object.
    if (!ok || document.current_location().error() != simdjson::OUT_OF_BOUNDS) {
        damaged = true;
    }
    if (!hasVersion || !hasRecords || (!damaged && (!hasComplete || !hasDate))) {
        return std::nullopt;
    }
    if (damaged) {
        file.complete = false; // what is missing must be measured again
        file.damaged = true;
    }
    return file;
}

// simdjson reads up to a padding beyond the text: a copy in a reused buffer.
class PaddedBuffer {
public:
    simdjson::padded_string_view of(std::string_view a, std::string_view b = {},
                                    std::string_view c = {}) {
        const std::size_t size = a.size() + b.size() + c.size();
        if (bytes_.size() < size + simdjson::SIMDJSON_PADDING) {
            bytes_.resize(size + simdjson::SIMDJSON_PADDING);
        }
        char* out = bytes_.data();
        out = std::copy(a.begin(), a.end(), out);
        out = std::copy(b.begin(), b.end(), out);
        std::copy(c.begin(), c.end(), out);
        return simdjson::padded_string_view(bytes_.data(), size, bytes_.size());
    }

private:
    std::vector<char> bytes_;
};

constexpr std::string_view kRecordsOpen = "\"records\":{";

// Whether the text has the writer's layout: a first line that opens the records.
bool hasRecordLines(std::string_view text) {
    const std::size_t eol = text.find('\n');
    return eol != std::string_view::npos && text.substr(0, eol).ends_with(kRecordsOpen);
}

// One line of the records: "id":{record} with or without its comma; the
// record read into out. False when the line is anything else.
bool recordLine(od::parser& parser, PaddedBuffer& buffer, std::string_view line, std::string& id,
                AssetRecord& out) {
    if (line.ends_with(',')) {
        line.remove_suffix(1);
    }
    od::document document;
    od::value top;
    if (parser.iterate(buffer.of("{", line, "}")).get(document) != simdjson::SUCCESS ||
        document.get_value().get(top) != simdjson::SUCCESS) {
        return false;
    }
    int members = 0;
    const bool ok = eachMember(top, [&](std::string_view key, od::value value) {
        auto r = record(value);
        if (!r || ++members > 1) {
            return false;
        }
        id = IdentifierText::unescape(key);
        out = std::move(*r);
        return true;
    });
    return ok && members == 1 && document.current_location().error() == simdjson::OUT_OF_BOUNDS;
}

// Reads a file of the writer's layout line by line: the first line (the
// header) must parse; every record line that does not is skipped and counted.
std::optional<ScanCache::File> decodeLines(std::string_view text) {
    const std::size_t eol = text.find('\n');
    PaddedBuffer buffer;
    auto file = decodePadded(buffer.of(text.substr(0, eol), "}}"));
    if (!file || file->damaged || !ScanCache::File::current(file->version)) {
        return file; // the header alone says which file this is
    }
    od::parser parser;
    bool closed = false;
    std::string id;
    for (std::size_t at = eol + 1; at < text.size();) {
        const std::size_t end = std::min(text.find('\n', at), text.size());
        const std::string_view line = text.substr(at, end - at);
        at = end + 1;
        if (closed) {
            // Only white space may follow the end of the records.
            if (line.find_first_not_of(" \t\r") != std::string_view::npos) {
                closed = false;
                break;
            }
            continue;
        }
        if (line == "}}") {
            closed = true;
            continue;
        }
        AssetRecord r;
        if (recordLine(parser, buffer, line, id, r)) {
            file->records.insert_or_assign(id, std::move(r));
        } else {
            ++file->skipped;
        }
    }
    if (!closed || file->skipped > 0) {
        file->complete = false;
        file->damaged = true;
    }
    return file;
}

// A file cut inside a string or a number cannot be read from its start at
// all; cut once more after its last closing brace it keeps the records
// before the break.
std::optional<ScanCache::File> decodeDamaged(simdjson::padded_string_view text) {
    auto whole = decodePadded(text);
    const std::string_view view(text.data(), text.size());
    if (whole && !whole->damaged) {
        return whole;
    }
    if (hasRecordLines(view)) {
        return decodeLines(view);
    }
    if (whole) {
        return whole;
    }
    const auto brace = view.find_last_of('}');
    if (brace == std::string_view::npos || brace + 1 == view.size()) {
        return std::nullopt;
    }
    auto file = decodePadded(simdjson::padded_string_view(text.data(), brace + 1, text.capacity()));
    if (file) {
        file->complete = false;
        file->damaged = true;
    }
    return file;
}

// Editors that save "UTF-8 with BOM" put these three bytes first.
std::size_t byteOrderMark(std::string_view text) {
    return text.starts_with("\xEF\xBB\xBF") ? 3 : 0;
}

// The whole file in zeroed memory with simdjson's padding after it. Large
// files get transparent huge pages where the system offers them: touching a
// 40 MB text page by page is a noticeable part of the app's start.
class FileText {
public:
    explicit FileText(std::size_t size) : size_(size) {
        mapped_ = roundUp(size + simdjson::SIMDJSON_PADDING, kHugePage);
        void* p =
            ::mmap(nullptr, mapped_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED) {
            mapped_ = 0;
            return;
        }
        data_ = static_cast<char*>(p);
        if (size >= kHugePage) {
            ::madvise(p, mapped_, MADV_HUGEPAGE); // advice only; fine if refused
        }
    }
    ~FileText() {
        if (data_ != nullptr) {
            ::munmap(data_, mapped_);
        }
    }
    FileText(const FileText&) = delete;
    FileText& operator=(const FileText&) = delete;

    char* data() const { return data_; }
    // The text from byte `from` on.
    simdjson::padded_string_view view(std::size_t from = 0) const {
        return simdjson::padded_string_view(data_ + from, size_ - from, mapped_ - from);
    }

private:
    static constexpr std::size_t kHugePage = std::size_t(2) << 20;
    static std::size_t roundUp(std::size_t n, std::size_t step) {
        return (n + step - 1) / step * step;
    }

    std::size_t size_ = 0;
    std::size_t mapped_ = 0;
    char* data_ = nullptr;
};

bool readAll(int fd, char* out, std::size_t size) {
    std::size_t got = 0;
    while (got < size) {
        const ssize_t n = ::read(fd, out + got, size - got);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        got += static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace

std::optional<ScanCache::File> ScanCache::File::decode(std::string_view text) {
    text.remove_prefix(byteOrderMark(text));
    const simdjson::padded_string padded(text.data(), text.size());
    if (padded.data() == nullptr) {
        return std::nullopt;
    }
    return decodeDamaged(padded);
}

std::optional<ScanCache::File> ScanCache::File::read(const std::filesystem::path& url,
                                                     std::uintmax_t maxBytes) {
    // Without blocking, so that a FIFO at the cache's place cannot hang the
    // start; only a regular file is read (checked below).
    const int fd = ::open(url.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        return std::nullopt;
    }
    struct stat info {};
    std::optional<File> file;
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
        static_cast<std::uintmax_t>(info.st_size) <= maxBytes) {
        const FileText text(static_cast<std::size_t>(info.st_size));
        if (text.data() != nullptr &&
            readAll(fd, text.data(), static_cast<std::size_t>(info.st_size))) {
            const auto size = static_cast<std::size_t>(info.st_size);
            file = decodeDamaged(text.view(byteOrderMark({text.data(), size})));
        }
    }
    ::close(fd);
    return file;
}

} // namespace quillaby
