#include "library/PhotoAccess.hpp"

#include <gtest/gtest.h>

namespace quillaby {
namespace {

TEST(PhotoAccessTest, MapsEveryLibraryStatus) {
    struct Case {
        LibraryAuthorization status;
        PhotoAccess expected;
    };
    const Case cases[] = {
        {LibraryAuthorization::notDetermined, PhotoAccess::notDetermined},
        {LibraryAuthorization::denied, PhotoAccess::denied},
        {LibraryAuthorization::authorized, PhotoAccess::full},
        {LibraryAuthorization::limited, PhotoAccess::limited},
        {static_cast<LibraryAuthorization>(5), PhotoAccess::denied},
        {static_cast<LibraryAuthorization>(7), PhotoAccess::denied},
    };
    // 5 and 7 stand for states a later library may add (still valid values
    // of the enumeration's range).
    for (const auto& c : cases) {
        EXPECT_EQ(photoAccess(c.status), c.expected) << static_cast<int>(c.status);
    }
}

} // namespace
} // namespace quillaby
