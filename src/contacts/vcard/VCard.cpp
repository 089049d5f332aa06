#include "contacts/vcard/VCard.hpp"

#include "core/AsciiCase.hpp"

#include <algorithm>
#include <cctype>
#include <set>
#include <string_view>

namespace quillaby {

namespace {

// Bare 2.1 parameters that say how the value is written rather than what it is.
bool isCodingWord(std::string_view word) {
    static const std::set<std::string, std::less<>> words = {
        "quoted-printable", "base64", "b",   "8bit",       "7bit",
        "inline",           "url",    "uri", "content-id", "cid"};
    return words.count(asciiLower(word)) > 0;
}

} // namespace

bool VCard::sameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    // ASCII only: property and parameter names are ASCII, and this runs for
    // every property of every card.
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i] >= 'A' && a[i] <= 'Z' ? static_cast<char>(a[i] + 32) : a[i];
        char y = b[i] >= 'A' && b[i] <= 'Z' ? static_cast<char>(b[i] + 32) : b[i];
        if (x != y) {
            return false;
        }
    }
    return true;
}

std::vector<std::string> VCard::Property::types() const {
    std::vector<std::string> out;
    for (const auto& p : params) {
        if (!p.hasValue) {
            if (!isCodingWord(p.name)) {
                out.push_back(asciiLower(p.name));
            }
            continue;
        }
        if (!sameName(p.name, "TYPE")) {
            continue;
        }
        for (const auto& v : p.values) {
            std::size_t start = 0;
            while (start <= v.size()) {
                auto comma = v.find(',', start);
                auto piece =
                    v.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
                if (!piece.empty()) {
                    out.push_back(asciiLower(piece));
                }
                if (comma == std::string::npos) {
                    break;
                }
                start = comma + 1;
            }
        }
    }
    return out;
}

std::optional<std::string> VCard::Property::param(std::string_view wanted) const {
    for (const auto& p : params) {
        if (p.hasValue && sameName(p.name, wanted)) {
            std::string joined;
            for (const auto& v : p.values) {
                if (!joined.empty()) {
                    joined += ',';
                }
                joined += v;
            }
            return joined;
        }
    }
    return std::nullopt;
}

void VCard::Property::removeParams(std::string_view wanted) {
    std::erase_if(params, [&](const Parameter& p) { return sameName(p.name, wanted); });
}

bool VCard::Property::isQuotedPrintable() const {
    for (const auto& p : params) {
        if (!p.hasValue && sameName(p.name, "QUOTED-PRINTABLE")) {
            return true;
        }
        if (p.hasValue && sameName(p.name, "ENCODING")) {
            for (const auto& v : p.values) {
                if (sameName(v, "QUOTED-PRINTABLE")) {
                    return true;
                }
            }
        }
    }
    return false;
}

bool VCard::Property::isBase64() const {
    for (const auto& p : params) {
        if (!p.hasValue && sameName(p.name, "BASE64")) {
            return true;
        }
        if (p.hasValue && sameName(p.name, "ENCODING")) {
            for (const auto& v : p.values) {
                if (sameName(v, "BASE64") || sameName(v, "B")) {
                    return true;
                }
            }
        }
    }
    return false;
}

std::size_t VCard::find(std::string_view name, std::size_t from) const {
    for (std::size_t i = from; i < properties.size(); ++i) {
        if (sameName(properties[i].name, name)) {
            return i;
        }
    }
    return std::string::npos;
}

std::string VCard::freshGroup() const {
    // One past the largest "itemN" in use; no other group can look like it.
    std::size_t largest = 0;
    for (const auto& p : properties) {
        const auto& g = p.group;
        if (g.size() > 4 && g.size() < 14 && sameName(std::string_view(g).substr(0, 4), "item")) {
            std::size_t n = 0;
            bool digits = true;
            for (std::size_t k = 4; k < g.size() && digits; ++k) {
                digits = g[k] >= '0' && g[k] <= '9';
                n = n * 10 + static_cast<std::size_t>(g[k] - '0');
            }
            if (digits) {
                largest = std::max(largest, n);
            }
        }
    }
    return "item" + std::to_string(largest + 1);
}

const VCard::Property* VCard::groupLabel(std::string_view group) const {
    if (group.empty()) {
        return nullptr;
    }
    for (const auto& p : properties) {
        if (sameName(p.name, "X-ABLABEL") && sameName(p.group, group)) {
            return &p;
        }
    }
    return nullptr;
}

} // namespace quillaby
