// BackgroundJob: runs a model's long work on a thread of its own and brings
// what it finds back to the model's thread. One run at a time: start() waits
// for the previous run's thread (which has posted its result by then, so the
// wait is short) before starting the next. The work gets a std::stop_token;
// stop() asks for a stop, which the work sees at its next check.
//
// Made and used on the owner's thread; post() and the progress sinks may be
// called from any thread. A model holds its jobs as its last members, so
// that they are destroyed first: the destructor asks the run to stop and
// waits for its thread while everything the work uses still exists. Calls
// still queued for an owner that is gone are dropped by Qt.
#pragma once

#include "core/Progress.hpp"

#include <functional>
#include <QMetaObject>
#include <QObject>
#include <stop_token>
#include <thread>
#include <utility>

namespace quillaby {

class BackgroundJob {
public:
    explicit BackgroundJob(QObject* owner) : owner_(owner) {}
    ~BackgroundJob() = default; // std::jthread: asks for a stop, then joins
    BackgroundJob(const BackgroundJob&) = delete;
    BackgroundJob& operator=(const BackgroundJob&) = delete;

    // Waits for the previous run, then runs work on a new thread with a
    // fresh stop state.
    void start(std::function<void(std::stop_token)> work);
    // Asks the running work to stop; nothing when none runs.
    void stop() { thread_.request_stop(); }

    // Queues fn on the owner's thread.
    template <class Fn> void post(Fn&& fn) const {
        QMetaObject::invokeMethod(owner_, std::forward<Fn>(fn), Qt::QueuedConnection);
    }

    // A sink for one run's progress: reports that would not move a bar are
    // dropped (ProgressThrottle), the others reach onOwner on the owner's
    // thread in the order they were made.
    ProgressSink progress(std::function<void(const Progress&)> onOwner) const;

private:
    QObject* owner_;
    std::jthread thread_;
};

} // namespace quillaby
