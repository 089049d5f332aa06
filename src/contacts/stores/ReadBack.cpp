#include "contacts/stores/ReadBack.hpp"

#include "contacts/vcard/VCardCodec.hpp"

namespace quillaby::ReadBack {

bool sameValues(const VCard& written, const VCard& read) {
    if (written.properties.size() != read.properties.size()) {
        return false;
    }
    for (std::size_t i = 0; i < written.properties.size(); ++i) {
        const auto& a = written.properties[i];
        const auto& b = read.properties[i];
        if (a.group != b.group || !VCard::sameName(a.name, b.name) || a.types() != b.types() ||
            VCardCodec::text(a) != VCardCodec::text(b)) {
            return false;
        }
    }
    return true;
}

Status mismatch(const std::string& book, const std::string& what) {
    return Status::failed("The merged address book " + book + " did not read back as written (" +
                          what + "), so it was left as it was.");
}

} // namespace quillaby::ReadBack
