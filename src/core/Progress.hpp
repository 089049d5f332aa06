// Progress: how far a long piece of work has come, as one plain value that
// every finder reports (the photo scan, the folder search's listing,
// comparing and measuring). The value builds the line and the fraction a
// screen shows, so that no screen branches on the stage.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace quillaby {

struct Progress {
    enum class Stage {
        listing,   // files are being listed; no count yet
        comparing, // files that share a size are compared
        measuring, // images are measured for look-alikes
        scanning,  // the photo library is scanned
    };

    Stage stage = Stage::listing;
    std::int64_t done = 0;  // units of the stage finished
    std::int64_t total = 0; // units of the stage; 0 while unknown
    // Bytes read of the bytes the stage reads; both 0 when not counted.
    std::int64_t bytesDone = 0;
    std::int64_t bytesTotal = 0;
    // What the stage works through, as its line names it: the files listed
    // when comparing (only those that share a size are counted in total),
    // the images when measuring.
    std::int64_t subject = 0;

    bool operator==(const Progress&) const = default;

    // done / total in [0, 1]; 0 while the total is unknown.
    double fraction() const;
    // True while the total is unknown (a busy bar rather than a filled one).
    bool indeterminate() const { return total <= 0; }

    // How a count is written: the locale's digit grouping in the window,
    // plain decimal digits by default.
    using NumberText = std::function<std::string(std::int64_t)>;
    // The line shown for the work: "Listing files…", "Comparing 1,234
    // files…", "Looking at 20 images…", "Checked 3 of 10 photos and videos".
    std::string label(const NumberText& number = {}) const;
};

// Where a finder reports its progress; may be empty. Each finder's header
// says from which threads it is called.
using ProgressSink = std::function<void(const Progress&)>;

} // namespace quillaby
