#include "contacts/ContactLabels.hpp"

#include "contacts/vcard/VCardCodec.hpp"
#include "core/AsciiCase.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <set>
#include <utility>

namespace quillaby::ContactLabels {

namespace {

// TYPE words that qualify a value rather than name its kind.
bool isQualifier(const std::string& type) {
    static const std::set<std::string> words = {
        "pref", "voice", "internet",           "x400", "dom", "intl", "postal", "parcel",
        "msg",  "text",  "x-evolution-ui-slot"};
    return words.count(type) > 0;
}

// Apple's built-in labels and the texts shown for them.
constexpr std::array<std::pair<std::string_view, std::string_view>, 24> kAppleLabels = {{
    {"mobile", "mobile"},    {"iphone", "iPhone"},       {"home", "home"},
    {"work", "work"},        {"main", "main"},           {"homefax", "home fax"},
    {"workfax", "work fax"}, {"otherfax", "other fax"},  {"pager", "pager"},
    {"other", "other"},      {"homepage", "homepage"},   {"anniversary", "anniversary"},
    {"school", "school"},    {"father", "father"},       {"mother", "mother"},
    {"parent", "parent"},    {"brother", "brother"},     {"sister", "sister"},
    {"child", "child"},      {"friend", "friend"},       {"spouse", "spouse"},
    {"partner", "partner"},  {"assistant", "assistant"}, {"manager", "manager"},
}};

std::string fromTypes(const std::vector<std::string>& types) {
    auto has = [&](std::string_view t) {
        return std::find(types.begin(), types.end(), t) != types.end();
    };
    if (has("iphone")) {
        return "iPhone";
    }
    if (has("fax")) {
        if (has("home")) {
            return "home fax";
        }
        if (has("work")) {
            return "work fax";
        }
        if (has("other")) {
            return "other fax";
        }
        return "fax";
    }
    for (auto [type, text] :
         std::array<std::pair<std::string_view, std::string_view>, 7>{{{"cell", "mobile"},
                                                                       {"mobile", "mobile"},
                                                                       {"pager", "pager"},
                                                                       {"main", "main"},
                                                                       {"home", "home"},
                                                                       {"work", "work"},
                                                                       {"other", "other"}}}) {
        if (has(type)) {
            return std::string(text);
        }
    }
    std::string first = types.front();
    if (first.rfind("x-", 0) == 0 && first.size() > 2) {
        first = first.substr(2);
    }
    return first;
}

} // namespace

std::string stored(const VCard& card, const VCard::Property& property) {
    if (const auto* label = card.groupLabel(property.group)) {
        return VCardCodec::text(*label);
    }
    std::string out;
    for (const auto& type : property.types()) {
        if (isQualifier(type)) {
            continue;
        }
        if (!out.empty()) {
            out += ',';
        }
        out += type;
    }
    return out;
}

std::string displayText(std::string_view storedLabel) {
    if (storedLabel.empty()) {
        return {};
    }
    constexpr std::string_view open = "_$!<";
    constexpr std::string_view close = ">!$_";
    if (storedLabel.size() > open.size() + close.size() && storedLabel.substr(0, 4) == open &&
        storedLabel.substr(storedLabel.size() - 4) == close) {
        auto name = asciiLower(storedLabel.substr(4, storedLabel.size() - 8));
        for (auto [key, text] : kAppleLabels) {
            if (key == name) {
                return std::string(text);
            }
        }
        return name;
    }
    // A list of TYPE words is shown by its kind; anything else is the user's own text.
    std::vector<std::string> types;
    std::string current;
    for (char c : storedLabel) {
        if (c == ',') {
            types.push_back(asciiLower(current));
            current.clear();
        } else {
            current += c;
        }
    }
    types.push_back(asciiLower(current));
    static const std::set<std::string> known = {
        "iphone", "fax", "cell", "mobile", "pager", "main",  "home", "work",
        "other",  "car", "isdn", "video",  "bbs",   "modem", "pcs",  "textphone"};
    bool allKnown = std::all_of(types.begin(), types.end(), [](const std::string& t) {
        return known.count(t) > 0 || t.rfind("x-", 0) == 0;
    });
    if (allKnown) {
        return fromTypes(types);
    }
    return std::string(storedLabel);
}

} // namespace quillaby::ContactLabels
