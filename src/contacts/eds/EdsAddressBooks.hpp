// EdsAddressBooks: the address books Evolution Data Server keeps (GNOME
// Contacts, Evolution and the desktop's online accounts), as locations the
// address-book question offers. Listing loads the EDS client libraries at
// first use and asks the source registry over the session bus; without a
// session bus or without EDS it gives nothing, at once. Any thread.
#pragma once

#include "contacts/stores/AddressBookLocation.hpp"
#include "core/Status.hpp"

#include <string>
#include <vector>

typedef struct _ESource ESource;
typedef struct _ESourceRegistry ESourceRegistry;

namespace quillaby {

struct EdsLibrary;

namespace EdsAddressBooks {

// The UID of GNOME's own "Personal" book, always present where EDS runs.
inline constexpr const char* kPersonalUID = "system-address-book";

// The enabled address books, "Personal" first, then by name; each a
// location of kind eds whose path is the source UID. Fails (with nothing
// listed) when there is no session bus, EDS is not installed or its
// registry cannot be reached.
Status list(std::vector<AddressBookLocation>& out);

// The name the question shows: "Personal (GNOME Contacts)" for a book on
// this computer, "Work — jane@example.com" for one of an account.
std::string displayName(const EdsLibrary& eds, ESourceRegistry* registry, ESource* source);

} // namespace EdsAddressBooks

} // namespace quillaby
