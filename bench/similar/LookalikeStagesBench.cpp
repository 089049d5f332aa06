// lookalike_stages_bench DIR [--files]: where the time of measuring a folder of
// pictures goes, on one thread: for each format, the files, the processor time
// (of this thread, so that other work on the machine counts little) spent
// decoding them as the folder search does (ImageFile::thumbnail at its side)
// and the time spent measuring the decoded pictures (PhotoMeasure with the
// feature print). Prints a checksum of everything measured (the decoded
// pixels, sharpness, contrast, feature print and fine signature of every
// file), so that a change meant to be only faster can be seen to give the
// same figures; --files prints the checksum of each file as well.
#include "folders/FolderSearch.hpp"
#include "media/ImageFile.hpp"
#include "media/PhotoMeasure.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <time.h>
#include <vector>

namespace fs = std::filesystem;
using namespace quillaby;

namespace {

// FNV-1a, 64 bits.
class Checksum {
public:
    void add(const void* data, std::size_t size) {
        const auto* p = static_cast<const unsigned char*>(data);
        for (std::size_t i = 0; i < size; ++i) {
            value_ = (value_ ^ p[i]) * 0x100000001b3ULL;
        }
    }
    template <typename T> void add(const std::vector<T>& v) { add(v.data(), v.size() * sizeof(T)); }
    void add(double d) { add(&d, sizeof d); }
    std::uint64_t value() const { return value_; }

private:
    std::uint64_t value_ = 0xcbf29ce484222325ULL;
};

struct Stage {
    int files = 0;
    int failed = 0;
    double decodeMs = 0;
    double measureMs = 0;
};

// Processor time of the calling thread, in milliseconds.
double threadMs() {
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: lookalike_stages_bench DIR [--files]\n");
        return 2;
    }
    const bool perFile = argc >= 3 && std::strcmp(argv[2], "--files") == 0;
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(argv[1])) {
        if (e.is_regular_file() && ImageFile::isImage(e.path())) {
            files.push_back(e.path());
        }
    }
    std::sort(files.begin(), files.end());

    std::map<std::string, Stage> stages;
    Checksum all;
    for (const auto& path : files) {
        std::string ext = path.extension().string();
        Stage& stage = stages[ext];
        ++stage.files;
        const double t0 = threadMs();
        const auto picture = ImageFile::thumbnail(path, FolderSearch::kThumbnailSide);
        const double t1 = threadMs();
        stage.decodeMs += t1 - t0;
        Checksum one;
        if (!picture) {
            ++stage.failed;
        } else {
            const auto m = PhotoMeasure::measure(*picture, true);
            stage.measureMs += threadMs() - t1;
            one.add(&picture->width, sizeof picture->width);
            one.add(&picture->height, sizeof picture->height);
            one.add(picture->pixels);
            one.add(m.sharpness);
            one.add(m.contrast);
            one.add(m.sig.value_or(std::vector<std::uint8_t>{}));
            one.add(m.print.value_or(std::vector<float>{}));
            one.add(m.fine.value_or(std::vector<std::uint8_t>{}));
        }
        const std::uint64_t v = one.value();
        all.add(&v, sizeof v);
        if (perFile) {
            std::printf("%016llx  %s\n", static_cast<unsigned long long>(v),
                        path.filename().c_str());
        }
    }
    std::printf("%-6s %6s %7s %11s %11s %9s\n", "format", "files", "failed", "decode ms",
                "measure ms", "ms/file");
    Stage total;
    for (const auto& [ext, s] : stages) {
        std::printf("%-6s %6d %7d %11.0f %11.0f %9.2f\n", ext.c_str(), s.files, s.failed,
                    s.decodeMs, s.measureMs, (s.decodeMs + s.measureMs) / s.files);
        total.files += s.files;
        total.failed += s.failed;
        total.decodeMs += s.decodeMs;
        total.measureMs += s.measureMs;
    }
    std::printf("%-6s %6d %7d %11.0f %11.0f %9.2f\n", "all", total.files, total.failed,
                total.decodeMs, total.measureMs,
                total.files ? (total.decodeMs + total.measureMs) / total.files : 0.0);
    std::printf("checksum of all measured figures: %016llx\n",
                static_cast<unsigned long long>(all.value()));
    return 0;
}
