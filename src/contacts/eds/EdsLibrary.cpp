#include "contacts/eds/EdsLibrary.hpp"

#include "media/SharedLibrary.hpp"

#include <cstdlib>
#include <string>
#include <sys/stat.h>

namespace quillaby {

namespace {

// The sonames of EDS 3.46 (Debian 12): libebook-1.2.so.21, which loads
// libedataserver-1.2, libebook-contacts-1.2 and GLib, where dlsym finds the
// rest of the functions.
constexpr int kEbookMajor = 21;

struct Loaded {
    EdsLibrary table;
    Status status;
};

Loaded open() {
    Loaded out;
    void* library = SharedLibrary::open("ebook-1.2", kEbookMajor);
    if (library == nullptr) {
        out.status = Status::notFound("Evolution Data Server is not installed (libebook-1.2.so." +
                                      std::to_string(kEbookMajor) + " was not found).");
        return out;
    }
    std::string missing;
#define QUILLABY_EDS_LOOKUP(name)                                                                  \
    if (!SharedLibrary::symbol(library, #name, out.table.name)) {                                  \
        missing += missing.empty() ? #name : ", " #name;                                           \
    }
    QUILLABY_EDS_FUNCTIONS(QUILLABY_EDS_LOOKUP)
#undef QUILLABY_EDS_LOOKUP
    if (!missing.empty()) {
        out.status = Status::notFound(
            "This version of Evolution Data Server lacks functions Quillaby needs: " + missing +
            ".");
    }
    return out;
}

} // namespace

const EdsLibrary* EdsLibrary::load(Status& why) {
    static const Loaded loaded = open();
    why = loaded.status;
    return loaded.status.ok() ? &loaded.table : nullptr;
}

Status EdsLibrary::sessionBus() {
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (address != nullptr && *address != '\0') {
        return Status::okStatus();
    }
    // The bus of a systemd user session, which GLib finds without the address.
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    struct stat st {};
    if (runtime != nullptr && *runtime != '\0' &&
        ::stat((std::string(runtime) + "/bus").c_str(), &st) == 0 && S_ISSOCK(st.st_mode)) {
        return Status::okStatus();
    }
    return Status::notFound("There is no desktop session bus, so the address books of GNOME "
                            "(Evolution Data Server) cannot be reached.");
}

} // namespace quillaby
