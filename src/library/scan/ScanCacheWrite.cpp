// Writing the scan cache file. nlohmann::json gives exact control of the
// numbers and keys written; it escapes every control character, so the only
// line breaks in the file are the ones between records.
#include "library/Base64.hpp"
#include "library/IdentifierText.hpp"
#include "library/scan/ScanCache.hpp"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <nlohmann/json.hpp>

namespace quillaby {

namespace {

using json = nlohmann::json;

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
        j["sig"] = Base64::encode(*r.sig);
    }
    if (r.fine) {
        j["fine"] = Base64::encode(*r.fine);
    }
    if (r.clip) {
        j["clip"] = Base64::encode(*r.clip);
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

std::optional<std::string> ScanCache::File::header(bool complete, Date date) {
    const double seconds = secondsSince2001(date);
    if (!std::isfinite(seconds)) {
        return std::nullopt;
    }
    return "{\"version\":" + std::to_string(kVersion) +
           ",\"complete\":" + (complete ? "true" : "false") + ",\"date\":" + json(seconds).dump() +
           ",\"records\":{";
}

bool ScanCache::File::encodeTo(bool complete, Date date, const Records& records, const Sink& sink) {
    auto head = header(complete, date);
    if (!head) {
        return false;
    }
    // Handed on in pieces of about this size, so that a large cache is never
    // held as one text.
    constexpr std::size_t kPiece = std::size_t(1) << 20;
    std::string out = std::move(*head);
    out.reserve(kPiece + 64 * 1024);
    out += '\n';
    bool first = true;
    for (const auto& [id, record] : records) {
        auto j = recordJSON(record);
        if (!j) {
            return false;
        }
        if (!first) {
            out += ",\n";
        }
        first = false;
        out += json(IdentifierText::escape(id)).dump();
        out += ':';
        out += j->dump();
        if (out.size() >= kPiece) {
            if (!sink(out)) {
                return false;
            }
            out.clear();
        }
    }
    out += first ? "}}\n" : "\n}}\n";
    return sink(out);
}

std::optional<std::string> ScanCache::File::encode(bool complete, Date date,
                                                   const Records& records) {
    std::string text;
    const bool ok = encodeTo(complete, date, records, [&](std::string_view piece) {
        text += piece;
        return true;
    });
    return ok ? std::optional(std::move(text)) : std::nullopt;
}

} // namespace quillaby
