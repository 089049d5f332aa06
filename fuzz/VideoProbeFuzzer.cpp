// Feeds arbitrary bytes to the video probe as a file (an in-memory file, so
// FFmpeg opens it as it opens any video of the library): it must never
// crash, and only the containers the library lists are ever opened.
#include "library/index/VideoProbe.hpp"

#include <cstdint>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

using namespace quillaby;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const int fd = ::memfd_create("video", MFD_CLOEXEC);
    if (fd < 0 || ::ftruncate(fd, 0) != 0 ||
        ::pwrite(fd, data, size, 0) != static_cast<ssize_t>(size)) {
        return 0;
    }
    (void)VideoProbe::probe("/proc/self/fd/" + std::to_string(fd));
    return 0;
}
