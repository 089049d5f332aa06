// media_probe FILE...: decodes each file as the scanner does (360 px, embedded
// previews allowed) and as the folder tools do (full image), printing the
// header, the decoded sizes and the time taken. A developer's look at what
// the decoders make of real files.
#include "media/ImageDecoder.hpp"
#include "media/ImageFile.hpp"
#include "media/ImageHeader.hpp"

#include <chrono>
#include <cstdio>

int main(int argc, char** argv) {
    using namespace quillaby;
    using Clock = std::chrono::steady_clock;
    for (int i = 1; i < argc; ++i) {
        const std::filesystem::path path(argv[i]);
        const auto size = ImageFile::pixelSize(path);
        const auto header = readImageHeader(path);
        const auto t0 = Clock::now();
        const auto preview = decodeImage(path, 360, {.allowEmbeddedPreview = true});
        const auto t1 = Clock::now();
        const auto full = decodeImage(path, 360, {});
        const auto t2 = Clock::now();
        const auto ms = [](auto a, auto b) {
            return std::chrono::duration<double, std::milli>(b - a).count();
        };
        std::printf(
            "%-60s fmt=%d stored=%dx%d orient=%d  preview=%dx%d %.1f ms  full=%dx%d %.1f ms\n",
            path.filename().c_str(), header ? static_cast<int>(header->format) : -1, size.width,
            size.height, header ? header->orientation : 0, preview ? preview->width : 0,
            preview ? preview->height : 0, ms(t0, t1), full ? full->width : 0,
            full ? full->height : 0, ms(t1, t2));
    }
    return 0;
}
