// AddressBookDiscovery: finds the address books the user already keeps with
// khard (~/.config/khard/khard.conf) and vdirsyncer (~/.config/vdirsyncer/
// config) on this computer. Reads only those two files and lists folders;
// a missing or malformed file gives no books, never an error. Pure apart
// from reading files; safe from any thread.
#pragma once

#include "contacts/stores/AddressBookLocation.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace quillaby::AddressBookDiscovery {

struct Places {
    std::string configHome; // $XDG_CONFIG_HOME, else ~/.config
    std::string home;       // $HOME, for "~" in configured paths
};

// The places of the current user, from the environment.
Places currentPlaces();

// khard's address books: every [[name]] under [addressbooks] with its path.
std::vector<AddressBookLocation> parseKhard(std::string_view config, const Places& places);
// vdirsyncer's contact storages: "filesystem" storages with fileext ".vcf"
// (the folder itself when it holds .vcf files, else each sub-folder that
// does) and "singlefile" storages whose path ends in .vcf.
std::vector<AddressBookLocation> parseVdirsyncer(std::string_view config, const Places& places);

// Both, khard first, existing places only, each path once.
std::vector<AddressBookLocation> discover(const Places& places);

} // namespace quillaby::AddressBookDiscovery
