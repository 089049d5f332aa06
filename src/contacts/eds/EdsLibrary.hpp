// EdsLibrary: the client libraries of Evolution Data Server (libebook-1.2,
// which brings libedataserver-1.2 and GLib), opened at the first use of an
// EDS address book rather than linked, so that a program that never reaches
// one neither loads them nor needs them installed. Only the functions the
// EDS store calls are looked up; their types come from the real headers.
//
// load() may be called from any thread; the first call opens the libraries
// and later calls return the same table, which lives until the process ends.
#pragma once

#include "core/Status.hpp"

#include <libebook/libebook.h>

namespace quillaby {

struct EdsLibrary {
#define QUILLABY_EDS_FUNCTIONS(X)                                                                  \
    X(g_object_unref)                                                                              \
    X(g_error_free)                                                                                \
    X(g_error_matches)                                                                             \
    X(g_free)                                                                                      \
    X(g_list_free_full)                                                                            \
    X(g_slist_free_full)                                                                           \
    X(g_slist_prepend)                                                                             \
    X(g_slist_free)                                                                                \
    X(g_main_context_new)                                                                          \
    X(g_main_context_unref)                                                                        \
    X(g_main_context_push_thread_default)                                                          \
    X(g_main_context_pop_thread_default)                                                           \
    X(g_cancellable_new)                                                                           \
    X(g_cancellable_cancel)                                                                        \
    X(e_source_registry_new_sync)                                                                  \
    X(e_source_registry_list_enabled)                                                              \
    X(e_source_registry_ref_source)                                                                \
    X(e_source_get_uid)                                                                            \
    X(e_source_get_parent)                                                                         \
    X(e_source_get_display_name)                                                                   \
    X(e_source_has_extension)                                                                      \
    X(e_client_is_readonly)                                                                        \
    X(e_book_client_error_quark)                                                                   \
    X(e_book_client_connect_sync)                                                                  \
    X(e_book_client_get_contacts_sync)                                                             \
    X(e_book_client_get_contact_sync)                                                              \
    X(e_book_client_get_cursor_sync)                                                               \
    X(e_book_client_cursor_step_sync)                                                              \
    X(e_book_client_cursor_get_total)                                                              \
    X(e_book_client_modify_contact_sync)                                                           \
    X(e_book_client_remove_contacts_sync)                                                          \
    X(e_book_client_add_contacts_sync)                                                             \
    X(e_contact_new_from_vcard_with_uid)                                                           \
    X(e_contact_get_const)                                                                         \
    X(e_vcard_to_string)

#define QUILLABY_EDS_POINTER(name) decltype(&::name) name = nullptr;
    QUILLABY_EDS_FUNCTIONS(QUILLABY_EDS_POINTER)
#undef QUILLABY_EDS_POINTER

    // The table, or null with the reason in `why` when the libraries or one
    // of the functions are missing.
    static const EdsLibrary* load(Status& why);

    // Whether a session bus can be reached without starting one: EDS lives
    // on it, and asking GLib for a bus that is not there may launch one or
    // wait. Fails with a line the user can read.
    static Status sessionBus();
};

} // namespace quillaby
