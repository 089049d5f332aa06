#include "contacts/stores/AddressBookKinds.hpp"

#include <sys/stat.h>
#include <unistd.h>

namespace quillaby::AddressBookKinds {

using Kind = AddressBookLocation::Kind;

Status open(const AddressBookLocation& book, std::unique_ptr<ContactStore>& out,
            ContactStore::Options options) {
    switch (book.kind) {
    case Kind::vdir:
        return openVdirContactStore(book.path, out, std::move(options));
    case Kind::file:
        return openVcfFileContactStore(book.path, out, std::move(options));
    case Kind::eds:
        return openEdsContactStore(book.path, out, std::move(options));
    }
    out.reset();
    return Status::invalid("Unknown kind of address book.");
}

std::optional<Kind> kindOfPath(const std::string& path) {
    struct stat st {};
    if (path.empty() || ::stat(path.c_str(), &st) != 0) {
        return std::nullopt;
    }
    if (S_ISDIR(st.st_mode) && ::access(path.c_str(), R_OK | X_OK) == 0) {
        return Kind::vdir;
    }
    if (S_ISREG(st.st_mode) && ::access(path.c_str(), R_OK) == 0) {
        return Kind::file;
    }
    return std::nullopt;
}

bool present(const AddressBookLocation& book) {
    if (book.kind == Kind::eds) {
        return !book.path.empty();
    }
    return kindOfPath(book.path) == book.kind;
}

std::string name(Kind kind) {
    switch (kind) {
    case Kind::vdir:
        return "folder";
    case Kind::file:
        return "file";
    case Kind::eds:
        return "eds";
    }
    return "folder";
}

std::optional<Kind> fromName(std::string_view name) {
    for (auto kind : {Kind::vdir, Kind::file, Kind::eds}) {
        if (AddressBookKinds::name(kind) == name) {
            return kind;
        }
    }
    return std::nullopt;
}

} // namespace quillaby::AddressBookKinds
