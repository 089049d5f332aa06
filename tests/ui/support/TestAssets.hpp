// TestAssets: small in-memory photo libraries for the UI tests, with
// pictures drawn in code. A gate can hold the measuring of chosen assets so
// that a test sees a scan while it runs.
#pragma once

#include "library/InMemoryLibrary.hpp"

#include <atomic>
#include <memory>
#include <string>
#include <vector>

namespace quillaby::test {

// Holds every picture request made through it until opened. Thread-safe.
class Gate {
public:
    void open() { open_ = true; }
    bool isOpen() const { return open_; }
    // Blocks the calling worker until open (or 30 s, so a failing test ends).
    void wait() const;

private:
    std::atomic<bool> open_{false};
};

// A photo of a distinct pattern; `seed` picks the pattern.
Picture pattern(int seed, int width = 96, int height = 72);

InMemoryLibrary::Asset photo(const std::string& id, int seed, std::int64_t bytes, int minute,
                             std::uint32_t subtypes = 0);
InMemoryLibrary::Asset video(const std::string& id, std::int64_t bytes, int minute,
                             std::uint32_t subtypes = 0);

// A library with two exact-duplicate pairs, one screenshot, one screen
// recording, one large video and `fillers` ordinary distinct photos. When a
// gate is given, the photos after the first 32 assets wait for it.
std::vector<InMemoryLibrary::Asset> clutteredLibrary(int fillers,
                                                     std::shared_ptr<Gate> gate = nullptr);

} // namespace quillaby::test
