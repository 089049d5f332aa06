// AccessPrompt: asks the user whether the app may read a photo folder. The
// window implements it with the folder, "Choose another folder…",
// "Don't Allow" and "Allow"; InMemoryAccessPrompt serves tests. Called from
// worker threads and blocks until the user answers; the UI side moves the
// question to its own thread.
#pragma once

#include <filesystem>

namespace quillaby {

class AccessPrompt {
public:
    struct Answer {
        bool allowed = false;       // "Allow" (false: "Don't Allow")
        std::filesystem::path root; // the folder allowed: the suggested one or another chosen
        // Nobody answered: the window went away with the question open. Not a
        // refusal, so nothing is remembered.
        bool withdrawn = false;

        bool operator==(const Answer&) const = default;
    };

    virtual ~AccessPrompt() = default;

    // suggestedRoot: the folder offered first (the last root, or the
    // Pictures folder). Returns the user's answer.
    virtual Answer askForAccess(const std::filesystem::path& suggestedRoot) = 0;
};

} // namespace quillaby
