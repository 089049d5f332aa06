// VCardDocument: every card of one .vcf file with the bytes between them, so
// that the file written back unchanged is identical. A plain value.
#pragma once

#include "contacts/vcard/VCard.hpp"

#include <string>
#include <vector>

namespace quillaby {

// gaps.size() == cards.size() + 1 and the
// file is gaps[0] + cards[0] + gaps[1] + … + gaps[n].
struct VCardDocument {
    std::vector<VCard> cards;
    std::vector<std::string> gaps{std::string()};

    bool operator==(const VCardDocument&) const = default;
};

} // namespace quillaby
