// The value side of VCardCodec: decoding a property's value into text,
// components or bytes, and setting or converting values for a version.
#include "contacts/vcard/VCardCodec.hpp"
#include "contacts/vcard/VCardText.hpp"
#include "core/AsciiCase.hpp"

#include <algorithm>
#include <cctype>

namespace quillaby::VCardCodec {

namespace {

bool isAscii(std::string_view s) {
    return std::all_of(s.begin(), s.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

bool startsWithNoCase(std::string_view s, std::string_view prefix) {
    return s.size() >= prefix.size() && VCard::sameName(s.substr(0, prefix.size()), prefix);
}

// Properties whose value is several components separated by semicolons.
bool isStructured(std::string_view name) {
    for (auto n : {"N", "ADR", "ORG", "GENDER", "CLIENTPIDMAP"}) {
        if (VCard::sameName(name, n)) {
            return true;
        }
    }
    return false;
}

// Properties whose value is a URI or other non-text value copied verbatim.
bool isVerbatim(const VCard::Property& p) {
    for (auto n : {"URL", "IMPP", "X-SOCIALPROFILE", "SOCIALPROFILE", "PHOTO", "LOGO", "SOUND",
                   "KEY", "BDAY", "ANNIVERSARY", "X-ABDATE", "X-ANNIVERSARY", "X-ALTBDAY", "REV",
                   "UID", "GEO", "TZ", "MEMBER"}) {
        if (VCard::sameName(p.name, n)) {
            return true;
        }
    }
    auto value = p.param("VALUE");
    return value && (VCard::sameName(*value, "uri") || VCard::sameName(*value, "url"));
}

std::string mimeSubtype(const VCard::Property& p) {
    for (const auto& t : p.types()) {
        if (t != "pref") {
            return t;
        }
    }
    return "jpeg";
}

} // namespace

std::string valueText(const VCard::Property& p) {
    std::string bytes =
        p.isQuotedPrintable() ? VCardText::decodeQuotedPrintable(p.rawValue) : p.rawValue;
    return VCardText::toUtf8(bytes, p.param("CHARSET").value_or(""));
}

std::string text(const VCard::Property& p) {
    return VCardText::unescape(valueText(p));
}

std::vector<std::string> components(const VCard::Property& p) {
    auto pieces = VCardText::split(valueText(p), ';');
    for (auto& piece : pieces) {
        piece = VCardText::unescape(piece);
    }
    return pieces;
}

std::string binary(const VCard::Property& p) {
    if (p.isBase64()) {
        return VCardText::decodeBase64(p.rawValue);
    }
    std::string_view v = p.rawValue;
    if (startsWithNoCase(v, "data:")) {
        auto comma = v.find(',');
        if (comma != std::string_view::npos &&
            v.substr(0, comma).find(";base64") != std::string_view::npos) {
            return VCardText::decodeBase64(v.substr(comma + 1));
        }
    }
    return {};
}

void setValue(VCard::Property& p, std::string_view escapedUtf8, std::string_view version) {
    p.original.clear();
    p.removeParams("CHARSET");
    if (p.isQuotedPrintable()) {
        p.removeParams("ENCODING");
        p.removeParams("QUOTED-PRINTABLE");
    }
    if (version != "2.1") {
        p.rawValue = std::string(escapedUtf8);
        return;
    }
    // 2.1 has no escape for line breaks and its readers disagree on folding,
    // so anything but a short ASCII line goes out as quoted-printable.
    if (!isAscii(escapedUtf8)) {
        p.params.push_back({"CHARSET", {"UTF-8"}, true});
    }
    bool hasBreak = escapedUtf8.find_first_of("\r\n") != std::string_view::npos;
    if (hasBreak || p.name.size() + escapedUtf8.size() + 24 > kFoldWidth) {
        std::string crlf;
        for (std::size_t i = 0; i < escapedUtf8.size(); ++i) {
            char c = escapedUtf8[i];
            if (c == '\r' && i + 1 < escapedUtf8.size() && escapedUtf8[i + 1] == '\n') {
                continue;
            }
            if (c == '\n' || c == '\r') {
                crlf += "\r\n";
            } else {
                crlf += c;
            }
        }
        p.params.push_back({"ENCODING", {"QUOTED-PRINTABLE"}, true});
        p.rawValue = VCardText::encodeQuotedPrintable(crlf);
    } else {
        p.rawValue = std::string(escapedUtf8);
    }
}

void setComponents(VCard::Property& p, const std::vector<std::string>& parts,
                   std::string_view version) {
    std::string joined;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) {
            joined += ';';
        }
        joined += VCardText::escape(parts[i], version == "2.1");
    }
    setValue(p, joined, version);
}

VCard::Property convert(const VCard::Property& p, std::string_view from, std::string_view to) {
    VCard::Property out = p;
    out.original.clear();
    out.group.clear();
    // A value in a charset other than UTF-8 is written again in UTF-8, which
    // every version carries; one that cannot be decoded keeps its bytes and
    // its parameters, so that nothing is replaced by U+FFFD for good.
    const auto charset = p.param("CHARSET");
    const bool foreign = charset && !VCardText::isUtf8Charset(*charset) && !p.isBase64();
    if (foreign) {
        const std::string bytes =
            p.isQuotedPrintable() ? VCardText::decodeQuotedPrintable(p.rawValue) : p.rawValue;
        if (!VCardText::decode(bytes, *charset)) {
            return out;
        }
    }
    if (from == to && !foreign) {
        return out;
    }
    // Bare 2.1 type words become TYPE values; encodings are redone below.
    out.params.clear();
    for (const auto& param : p.params) {
        if (VCard::sameName(param.name, "CHARSET") || VCard::sameName(param.name, "ENCODING") ||
            (!param.hasValue && (VCard::sameName(param.name, "QUOTED-PRINTABLE") ||
                                 VCard::sameName(param.name, "BASE64")))) {
            continue;
        }
        if (!param.hasValue && to != "2.1") {
            out.params.push_back({"TYPE", {param.name}, true});
        } else {
            out.params.push_back(param);
        }
    }
    auto data = binary(p);
    if (!data.empty()) {
        auto subtype = mimeSubtype(p);
        if (to == "4.0") {
            out.removeParams("TYPE");
            out.removeParams("VALUE");
            out.rawValue =
                "data:image/" + asciiLower(subtype) + ";base64," + VCardText::encodeBase64(data);
        } else {
            out.removeParams("TYPE");
            out.removeParams("VALUE");
            std::string upperSub = subtype;
            std::transform(upperSub.begin(), upperSub.end(), upperSub.begin(),
                           [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
            out.params.push_back({"ENCODING", {to == "2.1" ? "BASE64" : "b"}, true});
            out.params.push_back({"TYPE", {upperSub}, true});
            out.rawValue = VCardText::encodeBase64(data);
        }
        return out;
    }
    if (isStructured(p.name)) {
        setComponents(out, components(p), to);
    } else if (isVerbatim(p)) {
        setValue(out, valueText(p), to);
    } else {
        setValue(out, VCardText::escape(text(p), to == "2.1"), to);
    }
    return out;
}

} // namespace quillaby::VCardCodec
