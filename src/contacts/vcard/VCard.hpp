// VCard: one parsed vCard (2.1, 3.0 or 4.0) that remembers the exact bytes it
// was read from. Every property keeps its original physical lines, so a card
// written back with VCardCodec::write reproduces untouched lines byte for
// byte; a property whose `original` is empty is new or changed and is
// serialised (and folded) afresh. A plain value, safe to copy between threads.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillaby {

struct VCard {
    // One parameter of a content line: "TYPE=HOME,CELL" has the values HOME
    // and CELL; a 2.1 bare parameter ("TEL;HOME:") has no values and hasValue
    // false.
    struct Parameter {
        std::string name;                // as written (case kept)
        std::vector<std::string> values; // unquoted, ^-escapes of 4.0 decoded
        bool hasValue = false;

        bool operator==(const Parameter&) const = default;
    };

    // One content line: [group.]NAME[;params]:value.
    struct Property {
        std::string group; // "item1" in "item1.TEL", else empty
        std::string name;  // as written; compare with VCard::sameName
        std::vector<Parameter> params;
        // The value as found after unfolding (and after joining quoted-
        // printable soft breaks), still encoded: quoted-printable stays
        // quoted-printable, the charset is not converted, escapes are kept.
        std::string rawValue;
        // The physical lines this property was read from, line endings
        // included; empty for a new or changed property.
        std::string original;

        // Every TYPE value, lower-cased: values of TYPE parameters (split at
        // commas) and 2.1 bare parameters that are not encodings or charsets.
        std::vector<std::string> types() const;
        // Values of the first parameter called `name` (any case); nullopt when absent.
        std::optional<std::string> param(std::string_view name) const;
        void removeParams(std::string_view name);
        bool isQuotedPrintable() const;
        bool isBase64() const;

        bool operator==(const Property&) const = default;
    };

    std::string version;              // "2.1", "3.0", "4.0"; "3.0" assumed when the card has none
    std::string begin;                // the BEGIN:VCARD line as read, line ending included
    std::vector<Property> properties; // between BEGIN and END, VERSION included
    std::string end; // the END:VCARD line as read; may lack a line ending at file end
    std::string lineEnding = "\r\n"; // used for new lines: the ending of the BEGIN line

    // Index of the first property called `name` (any case), or npos.
    std::size_t find(std::string_view name, std::size_t from = 0) const;
    // Groups in use ("item1"…) and a fresh "itemN" not among them.
    std::string freshGroup() const;
    // The X-ABLabel property of a group, or nullptr.
    const Property* groupLabel(std::string_view group) const;

    static bool sameName(std::string_view a, std::string_view b);

    bool operator==(const VCard&) const = default;
};

} // namespace quillaby
