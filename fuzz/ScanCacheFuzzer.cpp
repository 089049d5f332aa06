// Feeds arbitrary bytes to the scan cache reader: it must never crash, and
// whatever it accepts must survive being written and read again unchanged.
#include "library/scan/ScanCache.hpp"

#include <cstdint>
#include <cstdlib>
#include <string_view>

using namespace quillaby;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const auto file = ScanCache::File::decode(bytes);
    if (!file) {
        return 0;
    }
    const auto written = file->encode();
    if (!written) {
        std::abort(); // everything read is finite, so it can be written
    }
    const auto again = ScanCache::File::decode(*written);
    if (!again || again->complete != file->complete || again->records != file->records) {
        std::abort();
    }
    return 0;
}
