// KeptApartStore: the groups the user said are "not the same", remembered
// by content (see core/grouping/KeptApart.hpp) so that a rename or a move
// keeps them apart. newKeptApartFile gives the real store, a JSON file
// written atomically and read leniently (a damaged record is skipped, not
// the whole file); newInMemoryKeptApartStore serves tests. Not thread-safe:
// one owner (a model on its thread) calls it.
#pragma once

#include "core/Status.hpp"

#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace quillaby {

class KeptApartStore {
public:
    // Which search a group comes from: their keys never meet.
    enum class Scope { photos, folders };

    struct Group {
        Scope scope = Scope::photos;
        std::vector<std::string> keys;  // content keys, two or more
        std::vector<std::string> names; // the items' identifiers when remembered, for display
        bool operator==(const Group&) const = default;
    };

    virtual ~KeptApartStore() = default;

    // Every remembered group, oldest first.
    virtual const std::vector<Group>& groups() const = 0;
    // Remembers one more group (fewer than two distinct keys: ignored).
    virtual Status add(Group group) = 0;
    // Forgets the group at that position of groups().
    virtual Status forget(std::size_t index) = 0;
    virtual Status forgetAll() = 0;
    // After a complete search of the scope: forgets the groups of that scope
    // none of whose keys is present any more.
    virtual Status prune(Scope scope, const std::set<std::string>& presentKeys) = 0;
};

// The groups of one scope, in order.
std::vector<KeptApartStore::Group> groupsOf(const KeptApartStore& store,
                                            KeptApartStore::Scope scope);

// The store in that file (read now; a missing or unreadable file is empty).
std::unique_ptr<KeptApartStore> newKeptApartFile(std::filesystem::path file);
// $XDG_DATA_HOME (else ~/.local/share) /Quillaby/kept-apart.json, next to
// the scan cache.
std::filesystem::path defaultKeptApartFile();
std::unique_ptr<KeptApartStore> newInMemoryKeptApartStore();

} // namespace quillaby
