#include "core/ProgressThrottle.hpp"

namespace quillaby {

bool ProgressThrottle::admit(const Progress& p) {
    const std::int64_t step = p.total > 0 ? p.done * kSteps / p.total : p.done;
    const bool sameRun =
        last_ && last_->stage == p.stage && last_->total == p.total && last_->subject == p.subject;
    if (sameRun && step == lastStep_ && p.done != p.total && p.done > 1) {
        return false;
    }
    last_ = p;
    lastStep_ = step;
    return true;
}

} // namespace quillaby
