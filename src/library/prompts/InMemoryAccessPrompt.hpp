// InMemoryAccessPrompt: an AccessPrompt for tests that gives a scripted
// answer and records the folders it was asked about. Thread-safe.
#pragma once

#include "library/prompts/AccessPrompt.hpp"

#include <mutex>
#include <optional>
#include <vector>

namespace quillaby {

class InMemoryAccessPrompt final : public AccessPrompt {
public:
    // Allows the suggested folder, or `other` when given ("Choose another folder…").
    void allow(std::optional<std::filesystem::path> other = std::nullopt) {
        std::lock_guard lock(mutex_);
        allowed_ = true;
        withdrawn_ = false;
        other_ = std::move(other);
    }
    void refuse() {
        std::lock_guard lock(mutex_);
        allowed_ = false;
        withdrawn_ = false;
        other_.reset();
    }
    // Answers as a window closed with the question open.
    void withdraw() {
        std::lock_guard lock(mutex_);
        allowed_ = false;
        withdrawn_ = true;
        other_.reset();
    }
    std::vector<std::filesystem::path> asked() const {
        std::lock_guard lock(mutex_);
        return asked_;
    }

    Answer askForAccess(const std::filesystem::path& suggestedRoot) override {
        std::lock_guard lock(mutex_);
        asked_.push_back(suggestedRoot);
        if (!allowed_) {
            return {false, {}, withdrawn_};
        }
        return {true, other_.value_or(suggestedRoot)};
    }

private:
    mutable std::mutex mutex_;
    bool allowed_ = false;
    bool withdrawn_ = false;
    std::optional<std::filesystem::path> other_;
    std::vector<std::filesystem::path> asked_;
};

} // namespace quillaby
