// SerialQueue: one worker thread that runs jobs one at a time, in the order
// they were given. The scan cache does every read, write and deletion of its
// file on SerialQueue::io(), so a synchronous save never overtakes an earlier
// queued write. Every member is safe to call from any thread; a job must not
// wait for the queue it runs on.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace quillaby {

class SerialQueue {
public:
    using Job = std::function<void()>;

    SerialQueue();
    // Runs the jobs still queued, then stops the thread.
    ~SerialQueue();
    SerialQueue(const SerialQueue&) = delete;
    SerialQueue& operator=(const SerialQueue&) = delete;

    // Queues the job and returns at once.
    void async(Job job);
    // Queues the job and returns when it has run.
    void sync(const Job& job);
    // Returns when every job queued so far has run.
    void flush() {
        sync([] {});
    }

    // The queue shared by every scan cache of the process. A child made with
    // fork() gets a fresh queue of its own (the parent's thread is not there).
    static SerialQueue& io();

private:
    void loop();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Job> jobs_;
    bool stopping_ = false;
    std::thread thread_;
};

} // namespace quillaby
