// InMemoryConfirmPrompt: a ConfirmPrompt for tests with a scripted answer
// (confirm by default) that records the counts it was asked. Thread-safe.
#pragma once

#include "library/prompts/ConfirmPrompt.hpp"

#include <mutex>
#include <vector>

namespace quillaby {

class InMemoryConfirmPrompt final : public ConfirmPrompt {
public:
    void setAnswer(bool confirms) {
        std::lock_guard lock(mutex_);
        confirms_ = confirms;
    }
    std::vector<std::size_t> asked() const {
        std::lock_guard lock(mutex_);
        return asked_;
    }

    bool confirmMoveToTrash(std::size_t count) override {
        std::lock_guard lock(mutex_);
        asked_.push_back(count);
        return confirms_;
    }

private:
    mutable std::mutex mutex_;
    bool confirms_ = true;
    std::vector<std::size_t> asked_;
};

} // namespace quillaby
