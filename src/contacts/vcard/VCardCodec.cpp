#include "contacts/vcard/VCardCodec.hpp"

#include "contacts/OnThreads.hpp"
#include "contacts/vcard/VCardScan.hpp"
#include "contacts/vcard/VCardText.hpp"

#include <algorithm>
#include <cctype>
#include <iterator>
#include <thread>

namespace quillaby::VCardCodec {

namespace {

// Builds the document: every card with all its properties and their bytes.
struct DocumentSink {
    std::string_view bytes;
    VCardDocument doc;
    VCard card;

    void gap(std::string_view line) { doc.gaps.back() += line; }
    void open(const VCardScan::Line& line) {
        card = VCard();
        card.begin = std::string(line.bytes);
        auto ending = line.bytes.substr(line.content.size());
        card.lineEnding = ending.empty() ? "\r\n" : std::string(ending);
    }
    void lead(std::string_view line) { card.begin += line; }
    bool joins(std::string_view) const { return true; }
    void close(std::span<VCardScan::Unit> units, const VCardScan::Line* end, std::size_t) {
        if (end) {
            card.end = std::string(end->bytes);
        }
        card.version = std::string(VCardScan::versionOf(units));
        const bool v40 = card.version == "4.0";
        card.properties.reserve(units.size());
        for (const auto& u : units) {
            VCard::Property prop;
            VCardScan::parseLogical(prop, u.logical(), v40);
            prop.original = std::string(bytes.substr(u.begin, u.end - u.begin));
            card.properties.push_back(std::move(prop));
        }
        doc.cards.push_back(std::move(card));
        doc.gaps.emplace_back();
    }
};

// Reads every card of `bytes` in one pass; `endedInCard` tells whether the
// input ended inside a card.
VCardDocument parseWhole(std::string_view bytes, bool* endedInCard = nullptr) {
    DocumentSink sink{bytes, {}, {}};
    std::vector<VCardScan::Unit> units;
    const bool inCard = VCardScan::scan(bytes, sink, units);
    if (endedInCard) {
        *endedInCard = inCard;
    }
    return std::move(sink.doc);
}

} // namespace

VCardDocument parse(std::string_view bytes) {
    auto cuts = VCardScan::pieceCuts(bytes);
    if (cuts.size() < 2) {
        return parseWhole(bytes);
    }
    cuts.push_back(bytes.size());
    const std::size_t pieces = cuts.size() - 1;
    std::vector<VCardDocument> docs(pieces);
    // Not std::vector<bool>: each thread writes its own element.
    std::vector<char> endedInCard(pieces);
    const auto work = [&](std::size_t k) {
        bool inCard = false;
        docs[k] = parseWhole(bytes.substr(cuts[k], cuts[k + 1] - cuts[k]), &inCard);
        endedInCard[k] = inCard;
    };
    onThreads(pieces, work);
    for (std::size_t k = 0; k + 1 < pieces; ++k) {
        if (endedInCard[k]) {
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
    // Folded the way the reader will unfold it: it takes any header naming
    // quoted-printable as such.
    bool quotedPrintable = false;
    bool base64 = false;
    VCardScan::codingsOf(head, quotedPrintable, base64);
    if (p.isQuotedPrintable() || quotedPrintable) {
        // A soft break that a blank line ended would join the next line.
        std::string_view value = p.rawValue;
        if (value.ends_with('=') && (value.size() < 3 || value[value.size() - 3] != '=')) {
            value.remove_suffix(1);
        }
        return foldQuotedPrintable(head, value, lineEnding);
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
    const VCard::Property* before = nullptr;
    for (const auto& p : card.properties) {
        if (p.original.empty() && !endsLine()) {
            out += card.lineEnding; // the line before lacked an ending (truncated input)
        }
        if (p.original.empty() && before && !before->original.empty() &&
            before->isQuotedPrintable() && before->rawValue.ends_with('=')) {
            // The line before ends in a soft break that only END:VCARD ended;
            // a blank line keeps it from taking this property in.
            out += card.lineEnding;
        }
        out += writeProperty(p, card.version, card.lineEnding);
        before = &p;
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
