// The in-memory ContactStore, for tests: contacts in a ContactStore::Memory
// shared with the test that drives it, which can inspect it and make the
// next operation fail. The application never makes one; its stores are the
// file stores.
#pragma once

#include "contacts/stores/ContactStore.hpp"
#include "core/Status.hpp"

#include <memory>
#include <string>
#include <vector>

namespace quillaby {

// `failAt` names the operation that fails next ("readAll", "read",
// "save"); it fails with `failure`, changes nothing and clears `failAt`.
struct ContactStore::Memory {
    std::vector<Contact> contacts;
    std::string failAt;
    Status failure = Status::ioError("The address book could not be written.");
    int saves = 0; // successful saves
};

std::unique_ptr<ContactStore> newInMemoryContactStore(std::shared_ptr<ContactStore::Memory> memory);

} // namespace quillaby
