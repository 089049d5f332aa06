// AddressBookLocation: where an address book lives: a vdir (a folder of .vcf
// files) or a single .vcf file, with the name its configuration gives it.
// A plain value.
#pragma once

#include <string>

namespace quillaby {

struct AddressBookLocation {
    enum class Kind { vdir, file };

    Kind kind = Kind::vdir;
    std::string path;   // absolute
    std::string name;   // as the configuration names it ("family"), or the path's last part
    std::string source; // "khard", "vdirsyncer" or "chosen"

    bool operator==(const AddressBookLocation&) const = default;
};

} // namespace quillaby
