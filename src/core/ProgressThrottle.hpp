// ProgressThrottle: decides which progress reports are worth passing on to a
// screen. A report that would not move a bar by a tenth of a percent is
// dropped, so a tree of a million files does not flood the window's event
// queue; the first reports of a stage, a change of stage, subject or total,
// and the last report (done equal to total) always pass, in order.
//
// Not thread-safe: a caller whose reports come from several threads holds a
// lock around admit() and whatever it does with an admitted report, so that
// they go on in the order admitted. One throttle serves one run of the work.
#pragma once

#include "core/Progress.hpp"

#include <cstdint>
#include <optional>

namespace quillaby {

class ProgressThrottle {
public:
    // Steps of a bar that are worth a report.
    static constexpr std::int64_t kSteps = 1000;

    // True when the report should be passed on.
    bool admit(const Progress& progress);

private:
    std::optional<Progress> last_;
    std::int64_t lastStep_ = -1;
};

} // namespace quillaby
