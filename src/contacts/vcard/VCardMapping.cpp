#include "contacts/vcard/VCardMapping.hpp"

#include "contacts/ContactLabels.hpp"
#include "contacts/ContactsService.hpp"
#include "contacts/matching/ContactMatcher.hpp"
#include "contacts/vcard/VCardCodec.hpp"
#include "contacts/vcard/VCardText.hpp"
#include "core/AsciiCase.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <functional>
#include <optional>
#include <string_view>
#include <utf8proc.h>

namespace quillaby::VCardMapping {

namespace {

constexpr auto npos = std::string::npos;

// Lower-cases UTF-8 text code point by code point; invalid bytes stay.
std::string lowerText(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    const auto* p = reinterpret_cast<const utf8proc_uint8_t*>(s.data());
    utf8proc_ssize_t left = static_cast<utf8proc_ssize_t>(s.size());
    while (left > 0) {
        utf8proc_int32_t cp = 0;
        auto n = utf8proc_iterate(p, left, &cp);
        if (n <= 0) {
            out += asciiLower(static_cast<char>(*p));
            ++p;
            --left;
            continue;
        }
        utf8proc_uint8_t buf[4];
        auto m = utf8proc_encode_char(utf8proc_tolower(cp), buf);
        out.append(reinterpret_cast<const char*>(buf), static_cast<std::size_t>(m));
        p += n;
        left -= n;
    }
    return out;
}

bool isOneOf(std::string_view name, std::initializer_list<std::string_view> names) {
    return std::any_of(names.begin(), names.end(),
                       [&](std::string_view n) { return VCard::sameName(name, n); });
}

struct Part {
    const char* property;
    int component; // -1: the whole value
};

Part partOf(Text field) {
    switch (field) {
    case Text::familyName:
        return {"N", 0};
    case Text::givenName:
        return {"N", 1};
    case Text::middleName:
        return {"N", 2};
    case Text::namePrefix:
        return {"N", 3};
    case Text::nameSuffix:
        return {"N", 4};
    case Text::organization:
        return {"ORG", 0};
    case Text::department:
        return {"ORG", 1};
    case Text::nickname:
        return {"NICKNAME", -1};
    case Text::jobTitle:
        return {"TITLE", -1};
    case Text::previousFamilyName:
        return {"X-MAIDENNAME", -1};
    case Text::phoneticGivenName:
        return {"X-PHONETIC-FIRST-NAME", -1};
    case Text::phoneticMiddleName:
        return {"X-PHONETIC-MIDDLE-NAME", -1};
    case Text::phoneticFamilyName:
        return {"X-PHONETIC-LAST-NAME", -1};
    case Text::phoneticOrganizationName:
        return {"X-PHONETIC-ORG", -1};
    }
    return {"", -1};
}

bool isGregorian(const VCard::Property& p) {
    auto scale = p.param("CALSCALE");
    return !scale || VCard::sameName(*scale, "gregorian");
}

bool holds(const VCard::Property& p, Single field) {
    switch (field) {
    case Single::birthday:
        return VCard::sameName(p.name, "BDAY") && isGregorian(p);
    case Single::nonGregorianBirthday:
        return VCard::sameName(p.name, "X-ALTBDAY") ||
               (VCard::sameName(p.name, "BDAY") && !isGregorian(p));
    case Single::picture:
        return VCard::sameName(p.name, "PHOTO") && !VCardCodec::binary(p).empty();
    }
    return false;
}

bool holds(const VCard::Property& p, List field) {
    switch (field) {
    case List::phones:
        return VCard::sameName(p.name, "TEL");
    case List::emails:
        return VCard::sameName(p.name, "EMAIL");
    case List::postalAddresses:
        return VCard::sameName(p.name, "ADR");
    case List::urls:
        return VCard::sameName(p.name, "URL");
    case List::dates:
        return isOneOf(p.name,
                       {"ANNIVERSARY", "X-ANNIVERSARY", "X-EVOLUTION-ANNIVERSARY", "X-ABDATE"});
    case List::socialProfiles:
        return isOneOf(p.name, {"X-SOCIALPROFILE", "SOCIALPROFILE"});
    case List::instantMessages:
        return isOneOf(p.name,
                       {"IMPP", "X-AIM", "X-ICQ", "X-JABBER", "X-MSN", "X-YAHOO", "X-SKYPE",
                        "X-SKYPE-USERNAME", "X-GADUGADU", "X-GROUPWISE", "X-QQ", "X-GOOGLE-TALK"});
    case List::relations:
        return isOneOf(p.name,
                       {"RELATED", "X-ABRELATEDNAMES", "X-EVOLUTION-SPOUSE", "X-EVOLUTION-MANAGER",
                        "X-EVOLUTION-ASSISTANT", "X-SPOUSE", "X-MANAGER", "X-ASSISTANT"});
    }
    return false;
}

// The stored label, with the fixed labels of properties that name their kind.
std::string labelOf(const VCard& card, const VCard::Property& p) {
    auto stored = ContactLabels::stored(card, p);
    if (!stored.empty()) {
        return stored;
    }
    if (isOneOf(p.name, {"ANNIVERSARY", "X-ANNIVERSARY", "X-EVOLUTION-ANNIVERSARY"})) {
        return "_$!<Anniversary>!$_";
    }
    if (isOneOf(p.name, {"X-EVOLUTION-SPOUSE", "X-SPOUSE"})) {
        return "_$!<Spouse>!$_";
    }
    if (isOneOf(p.name, {"X-EVOLUTION-MANAGER", "X-MANAGER"})) {
        return "_$!<Manager>!$_";
    }
    if (isOneOf(p.name, {"X-EVOLUTION-ASSISTANT", "X-ASSISTANT"})) {
        return "_$!<Assistant>!$_";
    }
    return {};
}

// year-month-day of a date value, each in decimal as written; an absent part is empty.
std::string dateKey(std::string_view v) {
    auto t = v.find('T');
    if (t != std::string_view::npos) {
        v = v.substr(0, t);
    }
    std::string digits;
    bool noYear = v.substr(0, 2) == "--";
    for (char c : v) {
        if (std::isdigit(static_cast<unsigned char>(c))) {
            digits += c;
        }
    }
    auto number = [](std::string_view d) {
        auto n = d.find_first_not_of('0');
        return n == std::string_view::npos ? std::string(d.empty() ? "" : "0")
                                           : std::string(d.substr(n));
    };
    std::string_view d = digits;
    if (noYear && d.size() == 4) {
        return "-" + number(d.substr(0, 2)) + "-" + number(d.substr(2, 2));
    }
    if (!noYear && d.size() == 8) {
        return number(d.substr(0, 4)) + "-" + number(d.substr(4, 2)) + "-" + number(d.substr(6, 2));
    }
    if (!noYear && d.size() == 6) {
        return number(d.substr(0, 4)) + "-" + number(d.substr(4, 2)) + "-";
    }
    return std::string(v); // not a date we know: compared as written
}

// Service names of the older one-service IM properties and of IMPP's URI schemes.
std::string imService(std::string_view nameOrScheme) {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 20> table = {{
        {"x-aim", "aim"},
        {"aim", "aim"},
        {"x-icq", "icq"},
        {"icq", "icq"},
        {"x-jabber", "jabber"},
        {"xmpp", "jabber"},
        {"x-msn", "msn"},
        {"msnim", "msn"},
        {"x-yahoo", "yahoo"},
        {"ymsgr", "yahoo"},
        {"x-skype", "skype"},
        {"x-skype-username", "skype"},
        {"skype", "skype"},
        {"x-gadugadu", "gadugadu"},
        {"gg", "gadugadu"},
        {"x-groupwise", "groupwise"},
        {"x-qq", "qq"},
        {"qq", "qq"},
        {"x-google-talk", "googletalk"},
        {"gtalk", "googletalk"},
    }};
    auto lowered = lowerText(nameOrScheme);
    for (auto [k, v] : table) {
        if (k == lowered) {
            return std::string(v);
        }
    }
    return lowered;
}

// The property's first TYPE word, or the named parameter's value.
std::string paramOrType(const VCard::Property& p, std::string_view param) {
    if (auto v = p.param(param)) {
        return *v;
    }
    auto types = p.types();
    auto it =
        std::find_if(types.begin(), types.end(), [](const std::string& t) { return t != "pref"; });
    return it == types.end() ? std::string() : *it;
}

} // namespace

std::string text(const VCard& card, Text field) {
    auto part = partOf(field);
    auto i = card.find(part.property);
    if (i == npos) {
        return {};
    }
    const auto& p = card.properties[i];
    if (part.component < 0) {
        return VCardCodec::text(p);
    }
    auto parts = VCardCodec::components(p);
    auto c = static_cast<std::size_t>(part.component);
    return c < parts.size() ? parts[c] : std::string();
}

void setText(VCard& card, Text field, const std::string& value) {
    auto part = partOf(field);
    auto i = card.find(part.property);
    if (i == npos) {
        VCard::Property p;
        p.name = part.property;
        card.properties.push_back(std::move(p));
        i = card.properties.size() - 1;
    }
    auto& p = card.properties[i];
    bool v21 = card.version == "2.1";
    if (part.component < 0) {
        VCardCodec::setValue(p, VCardText::escape(value, v21), card.version);
        return;
    }
    // Only the one part changes; the others keep their escapes as written.
    auto pieces = p.rawValue.empty() ? std::vector<std::string>{}
                                     : VCardText::split(VCardCodec::valueText(p), ';');
    std::size_t needed = std::string_view(part.property) == "N" ? 5 : 2;
    auto c = static_cast<std::size_t>(part.component);
    if (pieces.size() < std::max(needed, c + 1)) {
        pieces.resize(std::max(needed, c + 1));
    }
    pieces[c] = VCardText::escape(value, v21);
    std::string joined;
    for (std::size_t k = 0; k < pieces.size(); ++k) {
        joined += (k ? ";" : "") + pieces[k];
    }
    VCardCodec::setValue(p, joined, card.version);
}

bool isMapped(const VCard::Property& p) {
    if (!p.group.empty()) {
        return true; // a list value or a companion of one
    }
    for (auto field : {Single::birthday, Single::nonGregorianBirthday, Single::picture}) {
        if (holds(p, field)) {
            return true;
        }
    }
    for (auto field : {List::dates, List::socialProfiles, List::instantMessages, List::relations,
                       List::phones, List::emails, List::postalAddresses, List::urls}) {
        if (holds(p, field)) {
            return true;
        }
    }
    for (int t = 0; t <= static_cast<int>(Text::phoneticOrganizationName); ++t) {
        if (VCard::sameName(p.name, partOf(static_cast<Text>(t)).property)) {
            return true;
        }
    }
    return false;
}

bool isListValue(const VCard::Property& p) {
    for (auto field : {List::dates, List::socialProfiles, List::instantMessages, List::relations,
                       List::phones, List::emails, List::postalAddresses, List::urls}) {
        if (holds(p, field)) {
            return true;
        }
    }
    return false;
}

bool isCompanion(const VCard& card, const VCard::Property& p) {
    const auto isAb = [](const VCard::Property& q) {
        return q.name.size() > 4 && VCard::sameName(q.name.substr(0, 4), "X-AB");
    };
    if (p.group.empty() || !isAb(p)) {
        return false;
    }
    return std::any_of(card.properties.begin(), card.properties.end(), [&](const auto& q) {
        return &q != &p && VCard::sameName(q.group, p.group) && !isAb(q);
    });
}

bool hasValidName(const VCard::Property& p) {
    const auto valid = [](std::string_view word) {
        return std::all_of(word.begin(), word.end(), [](char c) {
            return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                   c == '-';
        });
    };
    return !p.name.empty() && valid(p.name) && valid(p.group);
}

std::string valueKey(const VCard::Property& p) {
    if (auto data = VCardCodec::binary(p); !data.empty()) {
        return "data:" + std::to_string(std::hash<std::string>{}(data)) + ":" +
               std::to_string(data.size());
    }
    std::string out;
    bool space = false;
    for (char c : lowerText(VCardCodec::text(p))) {
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            space = !out.empty();
            continue;
        }
        if (space) {
            out += ' ';
            space = false;
        }
        out += c;
    }
    return out;
}

std::vector<std::string> categories(const VCard& card) {
    std::vector<std::string> out;
    for (const auto& p : card.properties) {
        if (VCard::sameName(p.name, "CATEGORIES")) {
            for (const auto& piece : VCardText::split(VCardCodec::valueText(p), ',')) {
                auto value = VCardText::unescape(piece);
                if (!value.empty()) {
                    out.push_back(std::move(value));
                }
            }
        }
    }
    return out;
}

void addCategories(VCard& card, const std::vector<std::string>& values) {
    if (values.empty()) {
        return;
    }
    auto i = card.find("CATEGORIES");
    std::string joined;
    if (i == npos) {
        VCard::Property p;
        p.name = "CATEGORIES";
        card.properties.push_back(std::move(p));
        i = card.properties.size() - 1;
    } else {
        joined = VCardCodec::valueText(card.properties[i]);
    }
    const bool v21 = card.version == "2.1";
    for (const auto& v : values) {
        joined += (joined.empty() ? "" : ",") + VCardText::escape(v, v21);
    }
    VCardCodec::setValue(card.properties[i], joined, card.version);
}

std::size_t single(const VCard& card, Single field) {
    for (std::size_t i = 0; i < card.properties.size(); ++i) {
        if (holds(card.properties[i], field)) {
            return i;
        }
    }
    return npos;
}

void addSingle(VCard& target, const VCard& source, Single field) {
    auto i = single(source, field);
    if (i == npos) {
        return;
    }
    auto copy = VCardCodec::convert(source.properties[i], source.version, target.version);
    if (field == Single::nonGregorianBirthday && target.version != "4.0" &&
        VCard::sameName(copy.name, "BDAY")) {
        copy.name = "X-ALTBDAY"; // before 4.0 a second BDAY would read as the birthday
    }
    target.properties.push_back(std::move(copy));
}

std::vector<std::size_t> items(const VCard& card, List field) {
    std::vector<std::size_t> out;
    for (std::size_t i = 0; i < card.properties.size(); ++i) {
        if (holds(card.properties[i], field)) {
            out.push_back(i);
        }
    }
    return out;
}

std::string value(const VCard& card, std::size_t index) {
    const auto& p = card.properties[index];
    auto v = VCardCodec::text(p);
    if (VCard::sameName(p.name, "TEL") && v.size() > 4 && VCard::sameName(v.substr(0, 4), "tel:")) {
        v = v.substr(4);
    }
    return v;
}

std::string key(const VCard& card, List field, std::size_t index) {
    const auto& p = card.properties[index];
    switch (field) {
    case List::phones: {
        auto v = value(card, index);
        return ContactMatcher::normPhone(v).value_or(v);
    }
    case List::emails: {
        auto v = value(card, index);
        return ContactMatcher::emailKey(v).value_or(v);
    }
    case List::postalAddresses: {
        auto c = VCardCodec::components(p);
        c.resize(std::max<std::size_t>(c.size(), 7));
        ContactsService::PostalAddress a{c[0], c[1], c[2], c[3], c[4], c[5], c[6]};
        return ContactsService::addressKey(a);
    }
    case List::urls:
        return lowerText(VCardCodec::text(p));
    case List::dates:
        return labelOf(card, p) + "|" + dateKey(VCardCodec::text(p));
    case List::socialProfiles: {
        auto service = paramOrType(p, VCard::sameName(p.name, "SOCIALPROFILE") ? "SERVICE-TYPE"
                                                                               : "X-SERVICE-TYPE");
        auto user = p.param("X-USER").value_or(p.param("USERNAME").value_or(""));
        return lowerText(service) + "|" + lowerText(user) + "|" + lowerText(VCardCodec::text(p));
    }
    case List::instantMessages: {
        auto v = VCardCodec::text(p);
        if (!VCard::sameName(p.name, "IMPP")) {
            return imService(p.name) + "|" + lowerText(v);
        }
        auto colon = v.find(':');
        auto service = p.param("X-SERVICE-TYPE");
        std::string scheme = colon == npos ? std::string() : v.substr(0, colon);
        std::string user = colon == npos ? v : v.substr(colon + 1);
        return (service ? lowerText(*service) : imService(scheme)) + "|" + lowerText(user);
    }
    case List::relations:
        return labelOf(card, p) + "|" + ContactMatcher::normName(VCardCodec::text(p));
    }
    return {};
}

std::size_t freshGroupNumber(const VCard& card) {
    auto group = card.freshGroup(); // "item" + number
    return static_cast<std::size_t>(std::stoull(group.substr(4)));
}

void append(VCard& target, const VCard& source, std::size_t index, std::size_t* nextGroup) {
    const auto& p = source.properties[index];
    auto copy = VCardCodec::convert(p, source.version, target.version);
    if (p.group.empty()) {
        target.properties.push_back(std::move(copy));
        return;
    }
    auto group = nextGroup ? "item" + std::to_string((*nextGroup)++) : target.freshGroup();
    copy.group = group;
    std::vector<VCard::Property> companions;
    for (const auto& other : source.properties) {
        if (&other != &p && VCard::sameName(other.group, p.group) && other.name.size() > 4 &&
            VCard::sameName(other.name.substr(0, 4), "X-AB")) {
            auto c = VCardCodec::convert(other, source.version, target.version);
            c.group = group;
            companions.push_back(std::move(c));
        }
    }
    target.properties.push_back(std::move(copy));
    for (auto& c : companions) {
        target.properties.push_back(std::move(c));
    }
}

} // namespace quillaby::VCardMapping
