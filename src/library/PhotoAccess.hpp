// PhotoAccess: the photo library authorisation as the app sees it, and the
// one mapping from the library's own states. Pure; safe from any thread.
#pragma once

#include "library/PhotoLibrary.hpp"

namespace quillaby {

enum class PhotoAccess { notDetermined, denied, limited, full };

// notDetermined → notDetermined, denied → denied,
// authorized → full, limited → limited; a value the table does not know
// (a later state, a corrupt cast) → denied, the safe answer.
PhotoAccess photoAccess(LibraryAuthorization status);

} // namespace quillaby
