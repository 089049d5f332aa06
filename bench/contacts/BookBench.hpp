// What the contacts benchmarks share: a generated book written both as a
// vdir and as one .vcf, and wall and CPU time in milliseconds.
#pragma once

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace quillaby::bench {

using Clock = std::chrono::steady_clock;

// DIR/book/000000.vcf… one card per file, and DIR/book.vcf with them all.
inline void writeBook(const std::filesystem::path& dir, const std::vector<std::string>& cards) {
    std::filesystem::create_directories(dir / "book");
    std::ofstream all(dir / "book.vcf", std::ios::binary);
    for (std::size_t i = 0; i < cards.size(); ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "%06zu.vcf", i);
        std::ofstream(dir / "book" / name, std::ios::binary) << cards[i];
        all << cards[i];
    }
}

inline double ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

// CPU time of the process (every thread), in ms: on a loaded machine the
// wall time mostly measures waiting for a core.
inline double cpuMs() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    const auto toMs = [](const timeval& t) { return t.tv_sec * 1e3 + t.tv_usec / 1e3; };
    return toMs(usage.ru_utime) + toMs(usage.ru_stime);
}

} // namespace quillaby::bench
