#include "contacts/VCardCodec.hpp"

#include "contacts/VCardText.hpp"

#include <algorithm>
#include <cctype>
#include <iterator>
#include <thread>

namespace quillaby::VCardCodec {

namespace {

struct Line {
    std::string_view content; // without the line ending
    std::string_view bytes;   // with it
};

// The line starting at start (which is below in.size()): its content and
// its bytes with the line ending. Lines are taken one at a time, never all
// at once: a file of millions of folded lines would need a table of them
// larger than the file.
Line lineAt(std::string_view in, std::size_t start) {
    std::size_t i = start;
    while (i < in.size() && in[i] != '\r' && in[i] != '\n') {
        ++i;
    }
    std::size_t end = i;
    if (i < in.size()) {
        end = (in[i] == '\r' && i + 1 < in.size() && in[i + 1] == '\n') ? i + 2 : i + 1;
    }
    return {in.substr(start, i - start), in.substr(start, end - start)};
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) {
        s.remove_prefix(1);
    }
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) {
        s.remove_suffix(1);
    }
    return s;
}

bool isMarker(std::string_view content, std::string_view marker) {
    return VCard::sameName(trim(content), marker);
}

bool isBlank(std::string_view content) {
    return trim(content).empty();
}

// The part of a logical line before the value's colon, quotes respected.
std::size_t colonOf(std::string_view logical) {
    bool quoted = false;
    for (std::size_t i = 0; i < logical.size(); ++i) {
        if (logical[i] == '"') {
            quoted = !quoted;
        } else if (logical[i] == ':' && !quoted) {
            return i;
        }
    }
    return std::string_view::npos;
}

bool headerSays(std::string_view logical, std::string_view word) {
    auto colon = colonOf(logical);
    auto head = logical.substr(0, colon == std::string_view::npos ? logical.size() : colon);
    // ASCII case only (the words are ASCII); std::tolower asks the locale for
    // every byte of every line.
    auto it = std::search(head.begin(), head.end(), word.begin(), word.end(), [](char a, char b) {
        return (a >= 'A' && a <= 'Z' ? a + 32 : a) == (b >= 'A' && b <= 'Z' ? b + 32 : b);
    });
    return it != head.end();
}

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

// Fills group, name, params and rawValue from one unfolded line.
void parseLogical(VCard::Property& prop, std::string_view logical, bool v40) {
    auto colon = colonOf(logical);
    if (colon == std::string_view::npos) {
        prop.name.clear();
        prop.rawValue = std::string(logical);
        return;
    }
    prop.rawValue = std::string(logical.substr(colon + 1));
    auto head = logical.substr(0, colon);
    std::vector<std::string_view> pieces;
    bool quoted = false;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= head.size(); ++i) {
        if (i < head.size() && head[i] == '"') {
            quoted = !quoted;
        } else if (i == head.size() || (head[i] == ';' && !quoted)) {
            pieces.push_back(head.substr(start, i - start));
            start = i + 1;
        }
    }
    auto name = trim(pieces.front());
    auto dot = name.rfind('.');
    if (dot != std::string_view::npos) {
        prop.group = std::string(name.substr(0, dot));
        name = name.substr(dot + 1);
    }
    prop.name = std::string(name);
    for (std::size_t i = 1; i < pieces.size(); ++i) {
        if (!trim(pieces[i]).empty()) {
            prop.params.push_back(parseParameter(pieces[i], v40));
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

// One property being read. Its physical lines follow one another in the
// input, so its original bytes are a range of it; the unfolded line is a
// view of the input until a continuation line makes it a text of its own
// (most properties fit one line, and a copy of each would cost as much as
// the rest of reading).
struct Unit {
    std::size_t begin = 0; // of the original bytes in the input
    std::size_t end = 0;
    std::string_view line; // the logical line while it is one physical line
    std::string joined;    // the logical line once it is more
    bool isJoined = false;
    bool quotedPrintable = false;
    bool base64 = false;

    std::string_view logical() const { return isJoined ? std::string_view(joined) : line; }
    std::string& own() {
        if (!isJoined) {
            joined.assign(line);
            isJoined = true;
        }
        return joined;
    }
};

void finishCard(VCard& card, std::vector<Unit>& units, std::string_view bytes) {
    std::string version = "3.0";
    for (const auto& u : units) {
        const auto logical = u.logical();
        auto colon = colonOf(logical);
        if (colon != std::string::npos) {
            auto head = trim(logical.substr(0, colon));
            if (VCard::sameName(head, "VERSION")) {
                version = std::string(trim(logical.substr(colon + 1)));
                break;
            }
        }
    }
    card.version = version;
    bool v40 = version == "4.0";
    card.properties.reserve(units.size());
    for (auto& u : units) {
        VCard::Property prop;
        parseLogical(prop, u.logical(), v40);
        prop.original = std::string(bytes.substr(u.begin, u.end - u.begin));
        card.properties.push_back(std::move(prop));
    }
    units.clear();
}

// Reads every card of `bytes` in one pass.
VCardDocument parseWhole(std::string_view bytes) {
    VCardDocument doc;
    bool inCard = false;
    int depth = 0; // nested cards (2.1 AGENT) inside the current property
    VCard card;
    std::vector<Unit> units;
    const auto offset = [&](const Line& line) {
        return static_cast<std::size_t>(line.bytes.data() - bytes.data());
    };
    for (std::size_t start = 0; start < bytes.size();) {
        const Line line = lineAt(bytes, start);
        start += line.bytes.size();
        if (!inCard) {
            if (isMarker(line.content, "BEGIN:VCARD")) {
                inCard = true;
                depth = 0;
                card = VCard();
                card.begin = std::string(line.bytes);
                auto ending = line.bytes.substr(line.content.size());
                card.lineEnding = ending.empty() ? "\r\n" : std::string(ending);
            } else {
                doc.gaps.back() += line.bytes;
            }
            continue;
        }
        if (depth == 0 && isMarker(line.content, "END:VCARD")) {
            card.end = std::string(line.bytes);
            finishCard(card, units, bytes);
            doc.cards.push_back(std::move(card));
            doc.gaps.emplace_back();
            inCard = false;
            continue;
        }
        if (depth > 0 || isBlank(line.content)) {
            // Nested cards and blank lines belong to the property before them.
            if (isMarker(line.content, "BEGIN:VCARD")) {
                ++depth;
            } else if (isMarker(line.content, "END:VCARD")) {
                --depth;
            }
            if (units.empty()) {
                card.begin += line.bytes;
            } else {
                units.back().end = offset(line) + line.bytes.size();
            }
            continue;
        }
        if (isMarker(line.content, "BEGIN:VCARD")) {
            if (!units.empty() && isAgent(units.back().logical())) {
                depth = 1; // a 2.1 AGENT carries a whole card as its value
                units.back().end = offset(line) + line.bytes.size();
                continue;
            }
            // The card before never ended: close it as it is, start the next.
            finishCard(card, units, bytes);
            doc.cards.push_back(std::move(card));
            doc.gaps.emplace_back();
            card = VCard();
            card.begin = std::string(line.bytes);
            auto ending = line.bytes.substr(line.content.size());
            card.lineEnding = ending.empty() ? "\r\n" : std::string(ending);
            continue;
        }
        if (!units.empty()) {
            auto& u = units.back();
            char first = line.content.front();
            const auto logical = u.logical();
            if (u.quotedPrintable && !logical.empty() && logical.back() == '=') {
                // A quoted-printable soft break: the next line continues the value.
                u.own().pop_back();
                auto rest = line.content;
                if (rest.front() == ' ' || rest.front() == '\t') {
                    rest.remove_prefix(1);
                }
                u.own() += rest;
                u.end = offset(line) + line.bytes.size();
                continue;
            }
            if (first == ' ' || first == '\t') {
                u.own() += line.content.substr(1);
                u.end = offset(line) + line.bytes.size();
                continue;
            }
            if (u.base64 && line.content.find(':') == std::string_view::npos) {
                // Base64 lines written without the folding space.
                u.own() += line.content;
                u.end = offset(line) + line.bytes.size();
                continue;
            }
        }
        Unit& u = units.emplace_back();
        u.begin = offset(line);
        u.end = u.begin + line.bytes.size();
        u.line = line.content;
        u.quotedPrintable = headerSays(u.line, "QUOTED-PRINTABLE");
        u.base64 = headerSays(u.line, "BASE64") || headerSays(u.line, "ENCODING=B");
    }
    if (inCard) {
        finishCard(card, units, bytes);
        doc.cards.push_back(std::move(card));
        doc.gaps.emplace_back();
    }
    return doc;
}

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
        next += bytes[next] == '\r' && next + 1 < bytes.size() && bytes[next + 1] == '\n' ? 2 : 1;
        return next;
    }
    return std::string_view::npos;
}

// True when reading `piece` ended outside any card, so that what follows
// it reads exactly as it would from the start of a file: a card closed by
// its END line keeps that line, a card still open at the end has none.
bool endsOutsideCards(const VCardDocument& piece) {
    return piece.cards.empty() || !piece.cards.back().end.empty();
}

} // namespace

VCardDocument parse(std::string_view bytes) {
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
    if (cuts.size() < 2) {
        return parseWhole(bytes);
    }
    cuts.push_back(bytes.size());
    const std::size_t pieces = cuts.size() - 1;
    std::vector<VCardDocument> docs(pieces);
    const auto work = [&](std::size_t k) {
        docs[k] = parseWhole(bytes.substr(cuts[k], cuts[k + 1] - cuts[k]));
    };
    std::vector<std::thread> helpers;
    for (std::size_t k = 1; k < pieces; ++k) {
        helpers.emplace_back(work, k);
    }
    work(0);
    for (auto& t : helpers) {
        t.join();
    }
    for (std::size_t k = 0; k + 1 < pieces; ++k) {
        if (!endsOutsideCards(docs[k])) {
            return parseWhole(bytes); // a cut inside a card (an AGENT's nested card)
        }
    }
    VCardDocument doc = std::move(docs[0]);
    for (std::size_t k = 1; k < pieces; ++k) {
        auto& next = docs[k];
        doc.gaps.back() += next.gaps.front();
        std::move(next.cards.begin(), next.cards.end(), std::back_inserter(doc.cards));
        std::move(next.gaps.begin() + 1, next.gaps.end(), std::back_inserter(doc.gaps));
    }
    return doc;
}

namespace {

bool needsQuotes(std::string_view v) {
    return v.find_first_of(";:,") != std::string_view::npos;
}

std::string writeParamValue(std::string_view v, bool v40) {
    std::string out;
    for (char c : v) {
        if (v40 && c == '^') {
            out += "^^";
        } else if (v40 && c == '\n') {
            out += "^n";
        } else if (v40 && c == '"') {
            out += "^'";
        } else if (c == '"' || c == '\r' || c == '\n') {
            continue; // cannot be carried before 4.0
        } else {
            out += c;
        }
    }
    if (needsQuotes(out)) {
        return "\"" + out + "\"";
    }
    return out;
}

// Folds a logical line at kFoldWidth octets, continuation lines starting
// with one space, never inside a UTF-8 sequence.
std::string foldPlain(std::string_view line, std::string_view ending) {
    std::string out;
    std::size_t pos = 0;
    std::size_t width = kFoldWidth;
    bool first = true;
    while (line.size() - pos > width) {
        std::size_t cut = pos + width;
        while (cut > pos && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80) {
            --cut;
        }
        if (cut == pos) {
            cut = pos + width; // not UTF-8 at all: any cut is as good
        }
        if (!first) {
            out += ' ';
        }
        out.append(line.substr(pos, cut - pos));
        out += ending;
        pos = cut;
        first = false;
        width = kFoldWidth - 1;
    }
    if (!first) {
        out += ' ';
    }
    out.append(line.substr(pos));
    out += ending;
    return out;
}

// Folds a quoted-printable line with soft breaks ("=" at the end of a line),
// never inside an "=XX" triplet; a continuation line never starts with a
// literal space, which a reader could take for folding.
std::string foldQuotedPrintable(std::string_view head, std::string_view value,
                                std::string_view ending) {
    std::string out(head);
    std::size_t lineLength = head.size();
    for (std::size_t i = 0; i < value.size();) {
        std::string token(1, value[i]);
        if (value[i] == '=' && i + 2 < value.size()) {
            token = std::string(value.substr(i, 3));
        }
        if (lineLength > 0 && lineLength + token.size() + 1 > kFoldWidth) {
            out += '=';
            out += ending;
            lineLength = 0;
        }
        if (lineLength == 0 && (token == " " || token == "\t")) {
            token = token == " " ? "=20" : "=09";
        }
        out += token;
        lineLength += token.size();
        i += token.size() == 3 && value[i] == '=' ? 3 : 1;
    }
    out += ending;
    return out;
}

} // namespace

std::string writeProperty(const VCard::Property& p, std::string_view version,
                          std::string_view lineEnding) {
    if (!p.original.empty()) {
        return p.original;
    }
    bool v40 = version == "4.0";
    std::string head;
    if (!p.group.empty()) {
        head += p.group + ".";
    }
    head += p.name;
    for (const auto& param : p.params) {
        head += ';';
        head += param.name;
        if (param.hasValue) {
            head += '=';
            for (std::size_t i = 0; i < param.values.size(); ++i) {
                if (i > 0) {
                    head += ',';
                }
                head += writeParamValue(param.values[i], v40);
            }
        }
    }
    head += ':';
    if (p.isQuotedPrintable()) {
        return foldQuotedPrintable(head, p.rawValue, lineEnding);
    }
    auto out = foldPlain(head + p.rawValue, lineEnding);
    if (version == "2.1" && p.isBase64()) {
        out += lineEnding; // 2.1 ends inline binary with a blank line
    }
    return out;
}

std::string write(const VCard& card) {
    std::string out = card.begin.empty() ? "BEGIN:VCARD" + card.lineEnding : card.begin;
    auto endsLine = [&] { return !out.empty() && (out.back() == '\n' || out.back() == '\r'); };
    for (const auto& p : card.properties) {
        if (p.original.empty() && !endsLine()) {
            out += card.lineEnding; // the line before lacked an ending (truncated input)
        }
        out += writeProperty(p, card.version, card.lineEnding);
    }
    if (!card.end.empty() && !endsLine()) {
        out += card.lineEnding;
    }
    out += card.end;
    return out;
}

std::string write(const VCardDocument& doc) {
    std::string out;
    for (std::size_t i = 0; i < doc.cards.size(); ++i) {
        if (i < doc.gaps.size()) {
            out += doc.gaps[i];
        }
        out += write(doc.cards[i]);
    }
    if (doc.cards.size() < doc.gaps.size()) {
        out += doc.gaps[doc.cards.size()];
    }
    return out;
}

} // namespace quillaby::VCardCodec
