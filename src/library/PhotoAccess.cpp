#include "library/PhotoAccess.hpp"

namespace quillaby {

PhotoAccess photoAccess(LibraryAuthorization status) {
    switch (status) {
    case LibraryAuthorization::notDetermined:
        return PhotoAccess::notDetermined;
    case LibraryAuthorization::denied:
        return PhotoAccess::denied;
    case LibraryAuthorization::authorized:
        return PhotoAccess::full;
    case LibraryAuthorization::limited:
        return PhotoAccess::limited;
    }
    return PhotoAccess::denied;
}

} // namespace quillaby
