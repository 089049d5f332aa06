// ConfirmPrompt: asks the user to confirm moving items to the Trash. The
// window implements it ("Move N items to the Trash?"); InMemoryConfirmPrompt
// serves tests. Called from worker threads and blocks until the user
// answers; the UI side moves the question to its own thread.
#pragma once

#include <cstddef>
#include <string>

namespace quillaby {

class ConfirmPrompt {
public:
    virtual ~ConfirmPrompt() = default;

    // True when the user confirms moving `count` items to the Trash.
    virtual bool confirmMoveToTrash(std::size_t count) = 0;

    // The question the window shows.
    static std::string question(std::size_t count) {
        return count == 1 ? std::string("Move 1 item to the Trash?")
                          : "Move " + std::to_string(count) + " items to the Trash?";
    }
};

} // namespace quillaby
