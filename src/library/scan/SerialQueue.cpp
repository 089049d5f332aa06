#include "library/scan/SerialQueue.hpp"

#include <future>
#include <memory>
#include <pthread.h>

namespace quillaby {

SerialQueue::SerialQueue() : thread_([this] { loop(); }) {}

SerialQueue::~SerialQueue() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

void SerialQueue::async(Job job) {
    {
        std::lock_guard lock(mutex_);
        jobs_.push_back(std::move(job));
    }
    wake_.notify_one();
}

void SerialQueue::sync(const Job& job) {
    std::promise<void> finished;
    auto ran = finished.get_future();
    async([&] {
        job();
        finished.set_value();
    });
    ran.wait();
}

void SerialQueue::loop() {
    for (;;) {
        Job job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [&] { return stopping_ || !jobs_.empty(); });
            if (jobs_.empty()) {
                return; // stopping, and everything queued has run
            }
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        job();
    }
}

namespace {

std::mutex gIOMutex;
SerialQueue* gIO = nullptr;

// Runs the writes still queued when the process ends normally.
struct IOShutdown {
    ~IOShutdown() {
        std::lock_guard lock(gIOMutex);
        delete gIO;
        gIO = nullptr;
    }
};

void lockForFork() {
    gIOMutex.lock();
}
void unlockAfterFork() {
    gIOMutex.unlock();
}
void abandonInChild() {
    // The child has no copy of the worker thread; the old queue can neither
    // run nor be joined, so it is left behind and a new one made on demand.
    gIO = nullptr;
    gIOMutex.unlock();
}

} // namespace

SerialQueue& SerialQueue::io() {
    static IOShutdown shutdown;
    static const int registered = pthread_atfork(lockForFork, unlockAfterFork, abandonInChild);
    (void)registered;
    std::lock_guard lock(gIOMutex);
    if (gIO == nullptr) {
        gIO = new SerialQueue();
    }
    return *gIO;
}

} // namespace quillaby
