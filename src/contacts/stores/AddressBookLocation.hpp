// AddressBookLocation: where an address book lives: a vdir (a folder of .vcf
// files), a single .vcf file or a book of Evolution Data Server, with the
// name its configuration gives it. A plain value; AddressBookKinds opens it.
#pragma once

#include <string>

namespace quillaby {

struct AddressBookLocation {
    enum class Kind { vdir, file, eds };

    Kind kind = Kind::vdir;
    std::string path;   // absolute; for an EDS book its source UID
    std::string name;   // as the configuration names it ("family"), or the path's last part
    std::string source; // "khard", "vdirsyncer", "kde", "eds" or "chosen"

    bool operator==(const AddressBookLocation&) const = default;
};

} // namespace quillaby
