// The fault seam of the file stores, for tests only: stores opened through
// these functions call `faults` before each step of a save or a recovery
// with the step's name, and a non-OK status makes that step fail as a
// failing disk would (a test may also stop or kill the process there). The
// steps of a vdir save are "stage", "backup", "check" (before the new texts
// are read back), "journal", "install", "remove" (one per removed file),
// "sync", "commit" and "cleanup"; those of a single file "stage", "check",
// "aside" and "install". The stores the application
// and the companion open have no seam.
#pragma once

#include "contacts/stores/ContactStore.hpp"
#include "core/Status.hpp"

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace quillaby {

using StoreFaults = std::function<Status(std::string_view step)>;

Status openVdirContactStoreWithFaults(const std::string& folder, std::unique_ptr<ContactStore>& out,
                                      ContactStore::Options options, StoreFaults faults);
Status openVcfFileContactStoreWithFaults(const std::string& file,
                                         std::unique_ptr<ContactStore>& out,
                                         ContactStore::Options options, StoreFaults faults);
// The steps of an Evolution Data Server save are "aside", then "update" and
// "remove" for each merge.
Status openEdsContactStoreWithFaults(const std::string& uid, std::unique_ptr<ContactStore>& out,
                                     ContactStore::Options options, StoreFaults faults);

} // namespace quillaby
