// Writing the scan cache file. nlohmann::json gives exact control of the
// numbers and keys written.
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

std::optional<std::string> ScanCache::File::encode(bool complete, Date date,
                                                   const Records& records) {
    auto head = header(complete, date);
    if (!head) {
        return std::nullopt;
    }
    std::string out = std::move(*head);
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

} // namespace quillaby
