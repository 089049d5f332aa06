// The JSON codec of the scan cache file. Reading goes through a SAX handler
// so that a large library never builds a whole document tree, and any
// surprise in the text (a wrong type, a number out of range, bad Base64)
// makes the whole file unreadable rather than half-read.
#include "library/IdentifierText.hpp"
#include "library/ScanCache.hpp"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <nlohmann/json.hpp>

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

// Reads the file as a stream of events; any event out of place stops it.
class Reader final : public nlohmann::json_sax<json> {
public:
    ScanCache::File file;
    bool finished() const { return where_ == Where::done; }

    bool null() override { return scalar(Value{Kind::null}); }
    bool boolean(bool b) override { return scalar(Value{Kind::boolean, 0, 0, b}); }
    bool number_integer(number_integer_t v) override {
        return scalar(Value{Kind::number, static_cast<double>(v), v, false, true});
    }
    bool number_unsigned(number_unsigned_t v) override {
        const bool fits =
            v <= static_cast<number_unsigned_t>(std::numeric_limits<std::int64_t>::max());
        return scalar(Value{Kind::number, static_cast<double>(v),
                            fits ? static_cast<std::int64_t>(v) : 0, false, fits});
    }
    bool number_float(number_float_t v, const string_t&) override {
        // Integral values in range count as integers, as a plain decoder reads them.
        const bool integral = std::isfinite(v) && std::trunc(v) == v && v >= -9.2233720368547e18 &&
                              v <= 9.2233720368547e18;
        return scalar(
            Value{Kind::number, v, integral ? static_cast<std::int64_t>(v) : 0, false, integral});
    }
    bool string(string_t& s) override { return scalar(Value{Kind::text, 0, 0, false, false, &s}); }
    bool binary(binary_t&) override { return false; }
    bool start_array(std::size_t) override {
        if (skip_ > 0 || unknownKey()) {
            ++skip_;
            return true;
        }
        return false;
    }
    bool end_array() override { return skip_ > 0 && --skip_ >= 0; }
    bool start_object(std::size_t) override;
    bool end_object() override;
    bool key(string_t& k) override;
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
        return false;
    }

private:
    enum class Where { start, top, records, record, near, done };
    enum class Kind { null, boolean, number, text };
    struct Value {
        Kind kind;
        double number = 0;
        std::int64_t integer = 0;
        bool flag = false;
        bool isInteger = false;
        const std::string* text = nullptr;
    };

    bool scalar(const Value& v);
    bool topValue(const Value& v);
    bool recordValue(const Value& v);
    // A member that the format does not know, whose value is skipped.
    bool unknownKey() const;

    Where where_ = Where::start;
    int skip_ = 0;
    std::string key_;
    std::string recordID_;
    AssetRecord record_;
    unsigned seen_ = 0; // bits of the required members met in the current object
    bool hasVersion_ = false, hasComplete_ = false, hasDate_ = false, hasRecords_ = false;
};

enum : unsigned { kMod = 1, kBytes = 2, kSharp = 4, kContrast = 8, kAllRequired = 15 };

bool Reader::unknownKey() const {
    if (where_ == Where::top) {
        return key_ != "version" && key_ != "complete" && key_ != "date" && key_ != "records";
    }
    if (where_ == Where::record) {
        return key_ != "mod" && key_ != "bytes" && key_ != "sharp" && key_ != "contrast" &&
               key_ != "sig" && key_ != "near" && key_ != "est";
    }
    return false;
}

bool Reader::key(string_t& k) {
    if (skip_ == 0) {
        key_ = k;
    }
    return true;
}

bool Reader::start_object(std::size_t) {
    if (skip_ > 0 || unknownKey()) {
        ++skip_;
        return true;
    }
    switch (where_) {
    case Where::start:
        where_ = Where::top;
        return true;
    case Where::top:
        if (key_ != "records" || hasRecords_) {
            return false;
        }
        where_ = Where::records;
        return true;
    case Where::records:
        recordID_ = IdentifierText::unescape(key_);
        record_ = AssetRecord{};
        seen_ = 0;
        where_ = Where::record;
        return true;
    case Where::record:
        if (key_ != "near") {
            return false;
        }
        record_.near.emplace();
        where_ = Where::near;
        return true;
    default:
        return false;
    }
}

bool Reader::end_object() {
    if (skip_ > 0) {
        --skip_;
        return true;
    }
    switch (where_) {
    case Where::top:
        if (!hasVersion_ || !hasComplete_ || !hasDate_ || !hasRecords_) {
            return false;
        }
        where_ = Where::done;
        return true;
    case Where::records:
        hasRecords_ = true;
        where_ = Where::top;
        return true;
    case Where::record:
        if (seen_ != kAllRequired) {
            return false;
        }
        file.records.insert_or_assign(std::move(recordID_), std::move(record_));
        where_ = Where::records;
        return true;
    case Where::near:
        where_ = Where::record;
        return true;
    default:
        return false;
    }
}

bool Reader::scalar(const Value& v) {
    if (skip_ > 0) {
        return true;
    }
    switch (where_) {
    case Where::top:
        return topValue(v);
    case Where::record:
        return recordValue(v);
    case Where::near: {
        const double d = v.number;
        if (v.kind != Kind::number || !(std::fabs(d) <= std::numeric_limits<float>::max())) {
            return false;
        }
        (*record_.near)[IdentifierText::unescape(key_)] = static_cast<float>(d);
        return true;
    }
    default:
        return false; // a bare value, or a record that is not an object
    }
}

bool Reader::topValue(const Value& v) {
    if (key_ == "version") {
        if (v.kind != Kind::number || !v.isInteger) {
            return false;
        }
        // Any other integer is a readable file of another version.
        file.version = v.integer == ScanCache::File::kVersion ? ScanCache::File::kVersion : -1;
        hasVersion_ = true;
    } else if (key_ == "complete") {
        if (v.kind != Kind::boolean) {
            return false;
        }
        file.complete = v.flag;
        hasComplete_ = true;
    } else if (key_ == "date") {
        if (v.kind != Kind::number || !std::isfinite(v.number)) {
            return false;
        }
        file.date = dateFromSecondsSince2001(v.number);
        hasDate_ = true;
    } else if (key_ == "records") {
        return false;
    }
    return true;
}

bool Reader::recordValue(const Value& v) {
    const auto number = [&](double& out, unsigned bit) {
        if (v.kind != Kind::number || !std::isfinite(v.number)) {
            return false;
        }
        out = v.number;
        seen_ |= bit;
        return true;
    };
    if (key_ == "mod") {
        return number(record_.mod, kMod);
    }
    if (key_ == "sharp") {
        return number(record_.sharp, kSharp);
    }
    if (key_ == "contrast") {
        return number(record_.contrast, kContrast);
    }
    if (key_ == "bytes") {
        if (v.kind != Kind::number || !v.isInteger) {
            return false;
        }
        record_.bytes = v.integer;
        seen_ |= kBytes;
        return true;
    }
    if (key_ == "sig") {
        if (v.kind == Kind::null) {
            record_.sig.reset();
            return true;
        }
        if (v.kind != Kind::text) {
            return false;
        }
        record_.sig = unbase64(*v.text);
        return record_.sig.has_value();
    }
    if (key_ == "est") {
        if (v.kind == Kind::null) {
            record_.est.reset();
            return true;
        }
        if (v.kind != Kind::boolean) {
            return false;
        }
        record_.est = v.flag;
        return true;
    }
    if (key_ == "near") {
        if (v.kind != Kind::null) {
            return false;
        }
        record_.near.reset();
    }
    return true; // an unknown member's plain value
}

} // namespace

std::optional<ScanCache::File> ScanCache::File::decode(std::string_view text) {
    Reader reader;
    bool ok = false;
    try {
        ok = json::sax_parse(text.begin(), text.end(), &reader, json::input_format_t::json, true);
    } catch (...) {
        ok = false;
    }
    if (!ok || !reader.finished()) {
        return std::nullopt;
    }
    return std::move(reader.file);
}

} // namespace quillaby
