// TextOrder: the one ordering of identifiers and paths used by every
// tie-break: code-point order of the canonically composed (NFC) text.
// Byte strings that are not valid UTF-8 (file names may hold any bytes)
// compare by their bytes. Texts whose composed forms are equal but whose
// bytes differ are ordered by their bytes, so the order is strict and total.
// Pure functions; safe from any thread.
#pragma once

#include <string>
#include <string_view>

namespace quillaby {

// True when a sorts before b.
bool textLess(std::string_view a, std::string_view b);

// The NFC form of valid UTF-8 text; other bytes are returned unchanged.
std::string composed(std::string_view text);

struct TextLess {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const { return textLess(a, b); }
};

} // namespace quillaby
