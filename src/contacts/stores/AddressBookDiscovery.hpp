// AddressBookDiscovery: finds the address books the user already keeps on
// this computer: the books of Evolution Data Server (GNOME Contacts,
// Evolution, online accounts), KDE's Personal Contacts folder
// (~/.local/share/contacts, a vdir kept by Akonadi), and the books of khard
// (~/.config/khard/khard.conf) and vdirsyncer (~/.config/vdirsyncer/config).
// Reads only those two files, lists folders and asks EDS's registry; a
// missing or malformed file, or no EDS, gives no books, never an error.
// Safe from any thread.
#pragma once

#include "contacts/stores/AddressBookLocation.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace quillaby::AddressBookDiscovery {

struct Places {
    std::string configHome; // $XDG_CONFIG_HOME, else ~/.config
    std::string home;       // $HOME, for "~" in configured paths
    std::string dataHome{}; // $XDG_DATA_HOME; empty: ~/.local/share
    bool eds = false;       // ask Evolution Data Server for its books
};

// KDE's Personal Contacts, as Akonadi names its default contacts folder.
inline constexpr const char* kKdeBookName = "Personal Contacts (KDE)";

// The places of the current user, from the environment.
Places currentPlaces();

// khard's address books: every [[name]] under [addressbooks] with its path.
std::vector<AddressBookLocation> parseKhard(std::string_view config, const Places& places);
// vdirsyncer's contact storages: "filesystem" storages with fileext ".vcf"
// (the folder itself when it holds .vcf files, else each sub-folder that
// does) and "singlefile" storages whose path ends in .vcf.
std::vector<AddressBookLocation> parseVdirsyncer(std::string_view config, const Places& places);

// KDE's Personal Contacts folder when it exists.
std::vector<AddressBookLocation> kde(const Places& places);

// Every book found, in this order: EDS's (when `places.eds`), KDE's, then
// khard's and vdirsyncer's; existing places only, each path once.
std::vector<AddressBookLocation> discover(const Places& places);

} // namespace quillaby::AddressBookDiscovery
