// AddressBookAccess: the platform side of the contacts permission and the
// door to the chosen address book. On Linux the "permission" is the user's
// choice of an address book: notDetermined until a book was chosen and
// allowed, denied when refused or when the chosen book is missing or
// unreadable, authorized otherwise. The answer and the book are kept in the
// SettingsStore under kAnswerKey, kBookKey, kKindKey and kNameKey.
//
// request() belongs to one thread (the main thread in the app), as does the
// chooser it calls. authorization(), book() and open() may be called from
// any thread: the settings are read once at creation and written only by
// request(). open() is cheap; make a new handle per operation.
#pragma once

#include "contacts/AddressBookChooser.hpp"
#include "contacts/stores/AddressBookDiscovery.hpp"
#include "contacts/stores/AddressBookLocation.hpp"
#include "contacts/stores/ContactStore.hpp"
#include "core/SettingsStore.hpp"
#include "core/Status.hpp"

#include <functional>
#include <memory>
#include <optional>

namespace quillaby {

class AddressBookAccess {
public:
    enum class Authorization { notDetermined, denied, authorized };

    static constexpr const char* kAnswerKey = "contacts/answer";    // "allowed" or "refused"
    static constexpr const char* kBookKey = "contacts/addressBook"; // path (EDS: source UID)
    // AddressBookKinds::name of the book; absent in settings of earlier
    // versions, whose book is a folder or file found by its path.
    static constexpr const char* kKindKey = "contacts/addressBookKind";
    static constexpr const char* kNameKey = "contacts/addressBookName"; // as it was offered

    virtual ~AddressBookAccess() = default;

    // The current state, without asking.
    virtual Authorization authorization() const = 0;

    // Asks the user; `done` gets ok and whether they allowed, or an error.
    virtual void request(std::function<void(Status, bool allowed)> done) = 0;

    // The chosen book, when one was allowed.
    virtual std::optional<AddressBookLocation> book() const = 0;

    // A new handle on the chosen book; fails when access is not authorized
    // or the book cannot be opened. A read through it reports to `watch`.
    virtual Status open(std::unique_ptr<ContactStore>& out, ContactStore::Watch watch) = 0;
    Status open(std::unique_ptr<ContactStore>& out) { return open(out, {}); }
};

// The real one: books from `places`, the answer kept in `settings`, the
// question put by `chooser`. Both must outlive the returned object. The
// stores it opens give what a merge replaces or removes to `putAside` (the
// desktop Trash in the app); without one those files are deleted.
std::unique_ptr<AddressBookAccess> newAddressBookAccess(SettingsStore& settings,
                                                        AddressBookChooser& chooser,
                                                        AddressBookDiscovery::Places places,
                                                        ContactStore::PutAside putAside = {});

// For tests: a fixed state and an in-memory store. `answer` is what a
// request answers (nullopt: the request fails); a yes makes the state
// `afterYes`.
std::unique_ptr<AddressBookAccess> newInMemoryAddressBookAccess(
    std::shared_ptr<ContactStore::Memory> memory, AddressBookAccess::Authorization initial,
    std::optional<bool> answer = true,
    AddressBookAccess::Authorization afterYes = AddressBookAccess::Authorization::authorized);

} // namespace quillaby
