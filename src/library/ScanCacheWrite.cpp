// The JSON codec of the scan cache file. Writing goes through nlohmann::json
// for exact control of numbers and keys; reading through simdjson. Any
// surprise in the text (a wrong type, a number out of range, bad Base64)
// makes the whole file unreadable rather than half-read.
#include "library/IdentifierText.hpp"
#include "library/ScanCache.hpp"

#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <fcntl.h>
#include <limits>
#include <nlohmann/json.hpp>
#include <simdjson.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quillaby {

namespace {

using json = nlohmann::json;

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::string base64(const std::vector<std::uint8_t>& bytes) {
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::size_t n = std::min<std::size_t>(3, bytes.size() - i);
        std::uint32_t v = std::uint32_t(bytes[i]) << 16;
        if (n > 1) {
            v |= std::uint32_t(bytes[i + 1]) << 8;
        }
        if (n > 2) {
            v |= bytes[i + 2];
        }
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += n > 1 ? kAlphabet[(v >> 6) & 63] : '=';
        out += n > 2 ? kAlphabet[v & 63] : '=';
    }
    return out;
}

// Standard alphabet with padding, nothing else: any other form is a corrupt file.
std::optional<std::vector<std::uint8_t>> unbase64(std::string_view text) {
    static const std::array<int, 256> value = [] {
        std::array<int, 256> t{};
        t.fill(-1);
        for (int i = 0; i < 64; ++i) {
            t[static_cast<unsigned char>(kAlphabet[i])] = i;
        }
        return t;
    }();
    if (text.size() % 4 != 0) {
        return std::nullopt;
    }
    std::vector<std::uint8_t> out;
    out.reserve(text.size() / 4 * 3);
    for (std::size_t i = 0; i < text.size(); i += 4) {
        const bool last = i + 4 == text.size();
        int pad = 0;
        std::uint32_t v = 0;
        for (std::size_t k = 0; k < 4; ++k) {
            const unsigned char c = static_cast<unsigned char>(text[i + k]);
            if (c == '=' && last && k >= 2) {
                ++pad;
                v <<= 6;
                continue;
            }
            if (pad > 0 || value[c] < 0) {
                return std::nullopt;
            }
            v = (v << 6) | static_cast<std::uint32_t>(value[c]);
        }
        out.push_back(static_cast<std::uint8_t>(v >> 16));
        if (pad < 2) {
            out.push_back(static_cast<std::uint8_t>(v >> 8));
        }
        if (pad < 1) {
            out.push_back(static_cast<std::uint8_t>(v));
        }
    }
    return out;
}

// The double whose shortest text is the shortest text of f, so that the file
// reads "0.1" for 0.1f and any reader gets exactly f back.
double floatForText(float f) {
    std::array<char, 32> buf{};
    const auto res = std::to_chars(buf.data(), buf.data() + buf.size() - 1, f);
    *res.ptr = '\0';
    const double d = std::strtod(buf.data(), nullptr);
    return static_cast<float>(d) == f ? d : static_cast<double>(f);
}

std::optional<json> recordJSON(const AssetRecord& r) {
    if (!std::isfinite(r.mod) || !std::isfinite(r.sharp) || !std::isfinite(r.contrast)) {
        return std::nullopt;
    }
    json j = json::object();
    j["mod"] = r.mod;
    j["bytes"] = r.bytes;
    j["sharp"] = r.sharp;
    j["contrast"] = r.contrast;
    if (r.sig) {
        j["sig"] = base64(*r.sig);
    }
    if (r.near) {
        json near = json::object();
        for (const auto& [other, distance] : *r.near) {
            if (!std::isfinite(distance)) {
                return std::nullopt;
            }
            near[IdentifierText::escape(other)] = floatForText(distance);
        }
        j["near"] = std::move(near);
    }
    if (r.est) {
        j["est"] = *r.est;
    }
    return j;
}

} // namespace

std::optional<std::string> ScanCache::File::encode(bool complete, Date date,
                                                   const Records& records) {
    const double seconds = secondsSince2001(date);
    if (!std::isfinite(seconds)) {
        return std::nullopt;
    }
    std::string out = "{\"version\":" + std::to_string(kVersion) +
                      ",\"complete\":" + (complete ? "true" : "false") +
                      ",\"date\":" + json(seconds).dump() + ",\"records\":{";
    out.reserve(out.size() + records.size() * 512);
    bool first = true;
    for (const auto& [id, record] : records) {
        auto j = recordJSON(record);
        if (!j) {
            return std::nullopt;
        }
        if (!first) {
            out += ',';
        }
        first = false;
        out += json(IdentifierText::escape(id)).dump();
        out += ':';
        out += j->dump();
    }
    out += "}}";
    return out;
}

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
    case od::json_type::object: {
        od::object object;
        if (v.get_object().get(object) != simdjson::SUCCESS) {
            return false;
        }
        for (auto field : object) {
            od::value inner;
            if (field.value().get(inner) != simdjson::SUCCESS || !skip(inner, depth + 1)) {
                return false;
            }
        }
        return true;
    }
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
            return unbase64(inside);
        }
    }
    std::string_view text;
    if (v.get_string().get(text) != simdjson::SUCCESS) {
        return std::nullopt;
    }
    return unbase64(text);
}

std::optional<std::unordered_map<std::string, float>> nearPairs(od::value v) {
    od::object object;
    if (v.get_object().get(object) != simdjson::SUCCESS) {
        return std::nullopt;
    }
    std::unordered_map<std::string, float> near;
    for (auto field : object) {
        std::string_view key;
        od::value value;
        if (field.unescaped_key().get(key) != simdjson::SUCCESS ||
            field.value().get(value) != simdjson::SUCCESS) {
            return std::nullopt;
        }
        const auto n = number(value);
        if (!n || !(std::fabs(n->value) <= std::numeric_limits<float>::max())) {
            return std::nullopt;
        }
        near.insert_or_assign(IdentifierText::unescape(key), static_cast<float>(n->value));
    }
    return near;
}

enum : unsigned { kMod = 1, kBytes = 2, kSharp = 4, kContrast = 8, kAllRequired = 15 };

// One record; a later duplicate member wins, as members are read in order.
std::optional<AssetRecord> record(od::value v) {
    od::object object;
    if (v.get_object().get(object) != simdjson::SUCCESS) {
        return std::nullopt;
    }
    AssetRecord r;
    unsigned seen = 0;
    for (auto field : object) {
        std::string_view key;
        od::value value;
        if (field.unescaped_key().get(key) != simdjson::SUCCESS ||
            field.value().get(value) != simdjson::SUCCESS) {
            return std::nullopt;
        }
        const auto measure = [&](double& out, unsigned bit) {
            const auto n = number(value);
            if (!n) {
                return false;
            }
            out = n->value;
            seen |= bit;
            return true;
        };
        bool ok = true;
        if (key == "mod") {
            ok = measure(r.mod, kMod);
        } else if (key == "sharp") {
            ok = measure(r.sharp, kSharp);
        } else if (key == "contrast") {
            ok = measure(r.contrast, kContrast);
        } else if (key == "bytes") {
            const auto n = number(value);
            ok = n && n->integer;
            if (ok) {
                r.bytes = *n->integer;
                seen |= kBytes;
            }
        } else if (key == "sig") {
            if (isNull(value)) {
                r.sig.reset();
            } else {
                r.sig = signature(value);
                ok = r.sig.has_value();
            }
        } else if (key == "est") {
            bool flag = false;
            if (isNull(value)) {
                r.est.reset();
            } else if (value.get_bool().get(flag) == simdjson::SUCCESS) {
                r.est = flag;
            } else {
                ok = false;
            }
        } else if (key == "near") {
            if (isNull(value)) {
                r.near.reset();
            } else {
                r.near = nearPairs(value);
                ok = r.near.has_value();
            }
        } else {
            ok = skip(value); // a later version's addition
        }
        if (!ok) {
            return std::nullopt;
        }
    }
    if (seen != kAllRequired) {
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
    od::object top;
    if (parser.iterate(text).get(document) != simdjson::SUCCESS ||
        document.get_object().get(top) != simdjson::SUCCESS) {
        return std::nullopt;
    }
    ScanCache::File file;
    bool hasVersion = false, hasComplete = false, hasDate = false, hasRecords = false;
    for (auto field : top) {
        std::string_view key;
        od::value value;
        if (field.unescaped_key().get(key) != simdjson::SUCCESS ||
            field.value().get(value) != simdjson::SUCCESS) {
            return std::nullopt;
        }
        if (key == "version") {
            const auto n = number(value);
            if (!n || !n->integer) {
                return std::nullopt;
            }
            // Any other integer is a readable file of another version.
            file.version =
                *n->integer == ScanCache::File::kVersion ? ScanCache::File::kVersion : -1;
            hasVersion = true;
        } else if (key == "complete") {
            bool flag = false;
            if (value.get_bool().get(flag) != simdjson::SUCCESS) {
                return std::nullopt;
            }
            file.complete = flag;
            hasComplete = true;
        } else if (key == "date") {
            const auto n = number(value);
            if (!n) {
                return std::nullopt;
            }
            file.date = dateFromSecondsSince2001(n->value);
            hasDate = true;
        } else if (key == "records") {
            od::object records;
            if (hasRecords || value.get_object().get(records) != simdjson::SUCCESS) {
                return std::nullopt;
            }
            for (auto entry : records) {
                std::string_view id;
                od::value recordValue;
                if (entry.unescaped_key().get(id) != simdjson::SUCCESS ||
                    entry.value().get(recordValue) != simdjson::SUCCESS) {
                    return std::nullopt;
                }
                std::string identifier = IdentifierText::unescape(id);
                auto r = record(recordValue);
                if (!r) {
                    return std::nullopt;
                }
                file.records.insert_or_assign(std::move(identifier), std::move(*r));
            }
            hasRecords = true;
        } else if (!skip(value)) {
            return std::nullopt;
        }
    }
    // Nothing may follow the object.
    if (document.current_location().error() != simdjson::OUT_OF_BOUNDS) {
        return std::nullopt;
    }
    if (!hasVersion || !hasComplete || !hasDate || !hasRecords) {
        return std::nullopt;
    }
    return file;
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
    simdjson::padded_string_view view() const {
        return simdjson::padded_string_view(data_, size_, mapped_);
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
    const simdjson::padded_string padded(text.data(), text.size());
    if (padded.data() == nullptr) {
        return std::nullopt;
    }
    return decodePadded(padded);
}

std::optional<ScanCache::File> ScanCache::File::read(const std::filesystem::path& url,
                                                     std::uintmax_t maxBytes) {
    const int fd = ::open(url.c_str(), O_RDONLY | O_CLOEXEC);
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
            file = decodePadded(text.view());
        }
    }
    ::close(fd);
    return file;
}

} // namespace quillaby
