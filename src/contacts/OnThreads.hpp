// onThreads: the parts of one piece of work run at once, the first on the
// calling thread and each other part on a thread of its own. Reading a large
// book is split this way over the cores.
#pragma once

#include <cstddef>
#include <thread>
#include <vector>

namespace quillaby {

// Runs work(0) … work(parts - 1) and returns when every part is done.
template <class Work> void onThreads(std::size_t parts, Work work) {
    std::vector<std::thread> helpers;
    helpers.reserve(parts > 0 ? parts - 1 : 0);
    for (std::size_t part = 1; part < parts; ++part) {
        helpers.emplace_back(work, part);
    }
    if (parts > 0) {
        work(std::size_t{0});
    }
    for (auto& t : helpers) {
        t.join();
    }
}

} // namespace quillaby
