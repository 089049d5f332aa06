// AddressBookKinds: what differs between the kinds of address book (a vdir,
// a .vcf file, a book of Evolution Data Server), in one place: how a book
// of each kind is opened, whether it is there, and the word that names the
// kind in settings and in the window. Adding a kind adds a case here and a
// ContactStore. Any thread.
#pragma once

#include "contacts/stores/AddressBookLocation.hpp"
#include "contacts/stores/ContactStore.hpp"
#include "core/Status.hpp"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace quillaby::AddressBookKinds {

// Opens the book with the store of its kind.
Status open(const AddressBookLocation& book, std::unique_ptr<ContactStore>& out,
            ContactStore::Options options = {});

// Whether the book can be opened, asked without waiting: a folder or file
// that exists and can be read; an EDS book counts as there (EDS is asked
// when the book is opened).
bool present(const AddressBookLocation& book);

// The kind of a folder or file at `path`; nullopt when it is neither or
// cannot be read.
std::optional<AddressBookLocation::Kind> kindOfPath(const std::string& path);

// "folder", "file", "eds" and back.
std::string name(AddressBookLocation::Kind kind);
std::optional<AddressBookLocation::Kind> fromName(std::string_view name);

} // namespace quillaby::AddressBookKinds
