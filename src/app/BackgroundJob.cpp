#include "app/BackgroundJob.hpp"

#include "core/ProgressThrottle.hpp"

#include <memory>
#include <mutex>

namespace quillaby {

void BackgroundJob::start(std::function<void(std::stop_token)> work) {
    if (thread_.joinable()) {
        thread_.join();
    }
    thread_ = std::jthread(std::move(work));
}

ProgressSink BackgroundJob::progress(std::function<void(const Progress&)> onOwner) const {
    struct Relay {
        std::mutex mutex; // admitting and posting in one step keeps the order
        ProgressThrottle throttle;
    };
    auto relay = std::make_shared<Relay>();
    return [owner = owner_, relay, onOwner = std::move(onOwner)](const Progress& p) {
        std::lock_guard lock(relay->mutex);
        if (relay->throttle.admit(p)) {
            QMetaObject::invokeMethod(
                owner, [onOwner, p] { onOwner(p); }, Qt::QueuedConnection);
        }
    };
}

} // namespace quillaby
