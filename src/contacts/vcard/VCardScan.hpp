// VCardScan: the line and card structure of .vcf bytes, shared by the full
// reader (VCardCodec::parse) and the records-only reader (VCardRecords), so
// that both find the same cards and the same properties. A card is a BEGIN
// line, its properties (each the physical lines of one unfolded line, with
// the blank lines and nested cards after it) and an END line; a card that
// never ends is closed at the next BEGIN or at the end of the input. Private
// to the contacts layer.
#pragma once

#include "contacts/vcard/VCard.hpp"

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quillaby::VCardScan {

struct Line {
    std::string_view content; // without the line ending
    std::string_view bytes;   // with it
};

// The length of the line ending at in[i] (a CR or LF): CRLF, CR, LF, or
// CR CR LF, which a CRLF file gets when a Windows program writes it again in
// text mode; taking that as one ending keeps such a file free of blank lines.
inline std::size_t endingAt(std::string_view in, std::size_t i) {
    if (in[i] != '\r') {
        return 1;
    }
    if (i + 1 < in.size() && in[i + 1] == '\n') {
        return 2;
    }
    if (i + 2 < in.size() && in[i + 1] == '\r' && in[i + 2] == '\n') {
        return 3;
    }
    return 1;
}

// The line starting at start (which is below in.size()). Lines are taken one
// at a time, never all at once: a file of millions of folded lines would need
// a table of them larger than the file.
inline Line lineAt(std::string_view in, std::size_t start) {
    std::size_t i = start;
    while (i < in.size() && in[i] != '\r' && in[i] != '\n') {
        ++i;
    }
    const std::size_t end = i < in.size() ? i + endingAt(in, i) : i;
    return {in.substr(start, i - start), in.substr(start, end - start)};
}

inline std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) {
        s.remove_prefix(1);
    }
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) {
        s.remove_suffix(1);
    }
    return s;
}

// Whether a line is BEGIN:VCARD or END:VCARD (`marker`), in any case and
// with or without a group ("home.begin:vcard", which some exports write).
inline bool isMarker(std::string_view content, std::string_view marker) {
    auto t = trim(content);
    // A group only at the start of a line: an indented line continues a
    // folded value, which may hold "x.BEGIN:VCARD" where it was cut.
    const bool indented = !content.empty() && (content.front() == ' ' || content.front() == '\t');
    if (!indented && t.size() > marker.size() + 1 && t[t.size() - marker.size() - 1] == '.' &&
        t.front() != '.') {
        const auto group = t.substr(0, t.size() - marker.size() - 1);
        for (char c : group) {
            const bool word = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                              (c >= '0' && c <= '9') || c == '-' || c == '_';
            if (!word) {
                return false;
            }
        }
        t = t.substr(t.size() - marker.size());
    }
    return VCard::sameName(t, marker);
}

// Whether a line can be more of a base64 value written without the folding
// space: only base64 letters (a property's first line, even one folded
// before its colon, has others).
inline bool looksBase64(std::string_view line) {
    for (char c : line) {
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                            (c >= '0' && c <= '9') || c == '+' || c == '/' || c == '=';
        if (!letter) {
            return false;
        }
    }
    return true;
}

// Where the next BEGIN:VCARD or END:VCARD line at or after `from` starts,
// and which it is; npos when there is none.
struct Marker {
    std::size_t at = std::string_view::npos;
    std::size_t after = std::string_view::npos; // just past the line
    bool begin = false;
};
inline Marker nextMarker(std::string_view in, std::size_t from) {
    for (std::size_t start = from; start < in.size();) {
        const Line line = lineAt(in, start);
        if (isMarker(line.content, "BEGIN:VCARD")) {
            return {start, start + line.bytes.size(), true};
        }
        if (isMarker(line.content, "END:VCARD")) {
            return {start, start + line.bytes.size(), false};
        }
        start += line.bytes.size();
    }
    return {};
}

// Whether a BEGIN:VCARD inside a card, ending at `from`, opens a card nested
// in it (as some phones write without an AGENT) rather than the next card
// after one that never ended: its END is followed by the parent's own END
// before any other card begins. Each call reads only up to the second
// marker, and the scan goes on past it, so reading stays linear.
inline bool opensNested(std::string_view in, std::size_t from) {
    const auto innerEnd = nextMarker(in, from);
    if (innerEnd.at == std::string_view::npos || innerEnd.begin) {
        return false;
    }
    const auto next = nextMarker(in, innerEnd.after);
    return next.at != std::string_view::npos && !next.begin;
}

// The position of the value's colon in a logical line, quotes respected.
inline std::size_t colonOf(std::string_view logical) {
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

// Whether the part of a line before its colon names quoted-printable
// ("QUOTED-PRINTABLE" anywhere in it, any case) and base64 ("BASE64" or
// "ENCODING=B").
void codingsOf(std::string_view line, bool& quotedPrintable, bool& base64);
bool isAgent(std::string_view logical);

// Fills group, name, params and rawValue from one unfolded line (reusing
// the property's strings).
void parseLogical(VCard::Property& prop, std::string_view logical, bool v40);

// The card's version: the value of its first VERSION line, else "3.0".
template <class Units> std::string_view versionOf(const Units& units) {
    for (const auto& u : units) {
        const auto logical = u.logical();
        const auto colon = colonOf(logical);
        if (colon != std::string_view::npos &&
            VCard::sameName(trim(logical.substr(0, colon)), "VERSION")) {
            return trim(logical.substr(colon + 1));
        }
    }
    return "3.0";
}

// One property being read. Its physical lines follow one another in the
// input, so its original bytes are a range of it; the unfolded line is a
// view of the input until a continuation line makes it a text of its own
// (most properties fit one line, and a copy of each would cost as much as
// the rest of reading). A reader that needs only the name of a property
// whose first line holds its whole header leaves it unjoined (`skip`): then
// logical() is that first line, and a value folded over millions of lines
// costs no memory.
struct Unit {
    std::size_t begin = 0; // of the original bytes in the input
    std::size_t end = 0;
    std::string_view line; // the logical line while it is one physical line
    std::string joined;    // the logical line once it is more
    bool isJoined = false;
    bool skip = false;
    char last = 0; // the last byte of the logical line
    bool quotedPrintable = false;
    bool base64 = false;

    std::string_view logical() const { return isJoined ? std::string_view(joined) : line; }
    void append(std::string_view piece) {
        if (!skip) {
            own() += piece;
        }
        last = piece.back();
    }
    void dropLast() {
        if (!skip) {
            own().pop_back();
        }
    }

private:
    std::string& own() {
        if (!isJoined) {
            joined.assign(line);
            isJoined = true;
        }
        return joined;
    }
};

// Reads every card of `bytes` in one pass, telling `sink`:
//   sink.gap(bytes)            a line outside any card
//   sink.open(line)            a BEGIN line starts a card
//   sink.lead(bytes)           a blank or nested line before the card's first property
//   sink.close(units, end, at) the card ends: its properties, its END line
//                              (nullptr when it never ended) and the offset
//                              just past its last byte
//   sink.joins(line)           false to leave a property unjoined (see Unit);
//                              asked with a first line that holds a colon
// `units` is working space, kept between calls so its buffers are reused.
// Returns true when the input ended inside a card.
template <class Sink> bool scan(std::string_view bytes, Sink& sink, std::vector<Unit>& units) {
    bool inCard = false;
    int depth = 0; // nested cards (2.1 AGENT) inside the current property
    std::size_t cardEnd = 0;
    std::size_t count = 0; // the first `count` units are the card's

    const auto offset = [&](const Line& line) {
        return static_cast<std::size_t>(line.bytes.data() - bytes.data());
    };
    const auto close = [&](const Line* end) {
        sink.close(std::span<Unit>(units.data(), count), end, cardEnd);
        count = 0;
    };
    for (std::size_t start = 0; start < bytes.size();) {
        const Line line = lineAt(bytes, start);
        start += line.bytes.size();
        if (!inCard) {
            if (isMarker(line.content, "BEGIN:VCARD")) {
                inCard = true;
                depth = 0;
                cardEnd = start;
                sink.open(line);
            } else {
                sink.gap(line.bytes);
            }
            continue;
        }
        cardEnd = start;
        if (depth == 0 && isMarker(line.content, "END:VCARD")) {
            close(&line);
            inCard = false;
            continue;
        }
        if (depth > 0 || trim(line.content).empty()) {
            // Nested cards and blank lines belong to the property before them;
            // a blank line ends a quoted-printable value whose last soft break
            // would otherwise swallow the next property, as other readers do.
            if (isMarker(line.content, "BEGIN:VCARD")) {
                ++depth;
            } else if (isMarker(line.content, "END:VCARD")) {
                --depth;
            }
            if (count == 0) {
                sink.lead(line.bytes);
            } else {
                units[count - 1].end = start;
                units[count - 1].last = 0;
            }
            continue;
        }
        if (isMarker(line.content, "BEGIN:VCARD")) {
            if ((count > 0 && isAgent(units[count - 1].logical())) || opensNested(bytes, start)) {
                // A 2.1 AGENT carries a whole card as its value; a nested card
                // without one is kept with the property before it too.
                depth = 1;
                if (count == 0) {
                    sink.lead(line.bytes);
                } else {
                    units[count - 1].end = start;
                }
                continue;
            }
            // The card before never ended: close it as it is, start the next.
            cardEnd = offset(line);
            close(nullptr);
            cardEnd = start;
            sink.open(line);
            continue;
        }
        if (count > 0) {
            auto& u = units[count - 1];
            // A line that is not blank has a byte that is not white space,
            // so what each case appends is never empty.
            const char first = line.content.front();
            if (u.quotedPrintable && u.last == '=') {
                // A quoted-printable soft break: the next line continues the value.
                u.dropLast();
                auto rest = line.content;
                if (rest.front() == ' ' || rest.front() == '\t') {
                    rest.remove_prefix(1);
                }
                u.append(rest);
                u.end = start;
                continue;
            }
            if (first == ' ' || first == '\t') {
                u.append(line.content.substr(1));
                u.end = start;
                continue;
            }
            if (u.base64 && looksBase64(line.content)) {
                // Base64 lines written without the folding space.
                u.append(line.content);
                u.end = start;
                continue;
            }
        }
        if (count == units.size()) {
            units.emplace_back();
        }
        Unit& u = units[count++];
        u.begin = offset(line);
        u.end = start;
        u.line = line.content;
        u.joined.clear();
        u.isJoined = false;
        u.last = line.content.back();
        u.skip = colonOf(u.line) != std::string_view::npos && !sink.joins(u.line);
        codingsOf(u.line, u.quotedPrintable, u.base64);
    }
    if (inCard) {
        close(nullptr);
    }
    return inCard;
}

// Where a large input is cut to be read in pieces on several threads: 0,
// then offsets just past END:VCARD lines. Only {0} when the input is not
// worth more than one thread.
std::vector<std::size_t> pieceCuts(std::string_view bytes);

} // namespace quillaby::VCardScan
