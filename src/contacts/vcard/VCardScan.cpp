#include "contacts/vcard/VCardScan.hpp"

#include "core/AsciiCase.hpp"

#include <algorithm>
#include <thread>

namespace quillaby::VCardScan {

namespace {

std::string decodeCaret(std::string_view v) {
    std::string out;
    for (std::size_t i = 0; i < v.size(); ++i) {
        if (v[i] == '^' && i + 1 < v.size()) {
            char n = v[i + 1];
            if (n == 'n' || n == 'N') {
                out += '\n';
                ++i;
                continue;
            }
            if (n == '^') {
                out += '^';
                ++i;
                continue;
            }
            if (n == '\'') {
                out += '"';
                ++i;
                continue;
            }
        }
        out += v[i];
    }
    return out;
}

VCard::Parameter parseParameter(std::string_view text, bool v40) {
    VCard::Parameter p;
    auto eq = text.find('=');
    if (eq == std::string_view::npos) {
        p.name = std::string(trim(text));
        return p;
    }
    p.name = std::string(trim(text.substr(0, eq)));
    p.hasValue = true;
    auto rest = text.substr(eq + 1);
    std::string current;
    bool quoted = false;
    for (char c : rest) {
        if (c == '"') {
            quoted = !quoted;
        } else if (c == ',' && !quoted) {
            p.values.push_back(v40 ? decodeCaret(current) : current);
            current.clear();
        } else {
            current += c;
        }
    }
    p.values.push_back(v40 ? decodeCaret(current) : current);
    return p;
}

} // namespace

void parseLogical(VCard::Property& prop, std::string_view logical, bool v40) {
    prop.group.clear();
    prop.params.clear();
    auto colon = colonOf(logical);
    if (colon == std::string_view::npos) {
        prop.name.clear();
        prop.rawValue.assign(logical);
        return;
    }
    prop.rawValue.assign(logical.substr(colon + 1));
    auto head = logical.substr(0, colon);
    bool quoted = false;
    bool first = true;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= head.size(); ++i) {
        if (i < head.size() && head[i] == '"') {
            quoted = !quoted;
        } else if (i == head.size() || (head[i] == ';' && !quoted)) {
            const auto piece = head.substr(start, i - start);
            start = i + 1;
            if (first) {
                first = false;
                auto name = trim(piece);
                auto dot = name.rfind('.');
                if (dot != std::string_view::npos) {
                    prop.group.assign(name.substr(0, dot));
                    name = name.substr(dot + 1);
                }
                prop.name.assign(name);
            } else if (!trim(piece).empty()) {
                prop.params.push_back(parseParameter(piece, v40));
            }
        }
    }
}

bool isAgent(std::string_view logical) {
    auto colon = colonOf(logical);
    auto head = logical.substr(0, colon == std::string_view::npos ? logical.size() : colon);
    auto name = head.substr(0, head.find(';'));
    auto dot = name.rfind('.');
    if (dot != std::string_view::npos) {
        name = name.substr(dot + 1);
    }
    return VCard::sameName(trim(name), "AGENT");
}

void codingsOf(std::string_view line, bool& quotedPrintable, bool& base64) {
    quotedPrintable = false;
    base64 = false;
    const auto head = line.substr(0, colonOf(line));
    // ASCII case only (the words are ASCII). One pass: each word is looked
    // for where its first letter is.
    const auto lower = [](char c) { return asciiLower(c); };
    const auto at = [&](std::size_t i, std::string_view word) {
        if (head.size() - i < word.size()) {
            return false;
        }
        for (std::size_t k = 0; k < word.size(); ++k) {
            if (lower(head[i + k]) != word[k]) {
                return false;
            }
        }
        return true;
    };
    for (std::size_t i = 0; i < head.size(); ++i) {
        switch (lower(head[i])) {
        case 'q':
            quotedPrintable = quotedPrintable || at(i, "quoted-printable");
            break;
        case 'b':
            base64 = base64 || at(i, "base64");
            break;
        case 'e':
            base64 = base64 || at(i, "encoding=b");
            break;
        default:
            break;
        }
    }
}

namespace {

// A large file is read in pieces on several threads, each piece ending with
// an END:VCARD line; smaller inputs are not worth a thread.
constexpr std::size_t kBytesPerPiece = 1 << 20;
constexpr std::size_t kMaxPieces = 4;

// The end of the first line reading exactly END:VCARD at or after `from`,
// line ending included; npos when there is none.
std::size_t afterEndLine(std::string_view bytes, std::size_t from) {
    constexpr std::string_view kEnd = "END:VCARD";
    for (auto at = bytes.find(kEnd, from); at != std::string_view::npos;
         at = bytes.find(kEnd, at + 1)) {
        auto next = at + kEnd.size();
        const bool lineStart = at == 0 || bytes[at - 1] == '\n' || bytes[at - 1] == '\r';
        if (!lineStart || next >= bytes.size() || (bytes[next] != '\r' && bytes[next] != '\n')) {
            continue;
        }
        next += endingAt(bytes, next);
        // The end of a nested card is followed by its parent's END.
        const auto marker = nextMarker(bytes, next);
        if (marker.at != std::string_view::npos && !marker.begin) {
            continue;
        }
        return next;
    }
    return std::string_view::npos;
}

} // namespace

std::vector<std::size_t> pieceCuts(std::string_view bytes) {
    const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
    const std::size_t wanted = std::min({cores, kMaxPieces, bytes.size() / kBytesPerPiece});
    std::vector<std::size_t> cuts{0};
    for (std::size_t k = 1; k < wanted; ++k) {
        const auto at = afterEndLine(bytes, std::max(cuts.back(), bytes.size() * k / wanted));
        if (at == std::string_view::npos || at >= bytes.size()) {
            break;
        }
        cuts.push_back(at);
    }
    return cuts;
}

} // namespace quillaby::VCardScan
