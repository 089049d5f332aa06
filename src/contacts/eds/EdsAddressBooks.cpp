#include "contacts/eds/EdsAddressBooks.hpp"

#include "contacts/eds/EdsLibrary.hpp"

#include <algorithm>

namespace quillaby::EdsAddressBooks {

namespace {

// The parent of the books kept on this computer.
constexpr const char* kLocalParent = "local-stub";

} // namespace

std::string displayName(const EdsLibrary& eds, ESourceRegistry* registry, ESource* source) {
    const char* name = eds.e_source_get_display_name(source);
    std::string out = name != nullptr && *name != '\0' ? name : eds.e_source_get_uid(source);
    const char* parentUID = eds.e_source_get_parent(source);
    if (parentUID == nullptr || *parentUID == '\0' || std::string(parentUID) == kLocalParent) {
        return out + " (GNOME Contacts)";
    }
    ESource* parent = eds.e_source_registry_ref_source(registry, parentUID);
    const char* account = parent != nullptr ? eds.e_source_get_display_name(parent) : nullptr;
    if (account != nullptr && *account != '\0') {
        out += std::string(" — ") + account;
    }
    if (parent != nullptr) {
        eds.g_object_unref(parent);
    }
    return out;
}

Status list(std::vector<AddressBookLocation>& out) {
    out.clear();
    auto status = EdsLibrary::sessionBus();
    if (!status.ok()) {
        return status;
    }
    const EdsLibrary* eds = EdsLibrary::load(status);
    if (eds == nullptr) {
        return status;
    }
    GMainContext* context = eds->g_main_context_new();
    eds->g_main_context_push_thread_default(context);
    GError* error = nullptr;
    ESourceRegistry* registry = eds->e_source_registry_new_sync(nullptr, &error);
    if (registry == nullptr) {
        status = Status::ioError(std::string("Evolution Data Server could not be reached: ") +
                                 (error != nullptr ? error->message : "no reason given."));
        if (error != nullptr) {
            eds->g_error_free(error);
        }
    } else {
        GList* sources =
            eds->e_source_registry_list_enabled(registry, E_SOURCE_EXTENSION_ADDRESS_BOOK);
        for (GList* l = sources; l != nullptr; l = l->next) {
            auto* source = static_cast<ESource*>(l->data);
            out.push_back({AddressBookLocation::Kind::eds, eds->e_source_get_uid(source),
                           displayName(*eds, registry, source), "eds"});
        }
        eds->g_list_free_full(sources, eds->g_object_unref);
        eds->g_object_unref(registry);
        std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) {
            const bool personalA = a.path == kPersonalUID;
            const bool personalB = b.path == kPersonalUID;
            return personalA != personalB ? personalA : a.name < b.name;
        });
    }
    eds->g_main_context_pop_thread_default(context);
    eds->g_main_context_unref(context);
    return status;
}

} // namespace quillaby::EdsAddressBooks
