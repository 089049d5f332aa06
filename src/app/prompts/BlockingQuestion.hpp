// BlockingQuestion: carries one question from any thread to the GUI thread
// and blocks the asker until the GUI answers. Askers are served one at a
// time. close() answers every present and future question with the fallback,
// so that no worker waits for a window that is gone; call it before the
// objects that own the workers are destroyed.
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <QCoreApplication>
#include <QEventLoop>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QThread>

namespace quillaby {

template <typename Answer> class BlockingQuestion {
public:
    BlockingQuestion() = default;
    BlockingQuestion(const BlockingQuestion&) = delete;
    BlockingQuestion& operator=(const BlockingQuestion&) = delete;

    // Runs show on the GUI thread of context and waits for answer(). On the
    // GUI thread itself it waits in a local event loop. Returns fallback when
    // closed or when context is gone.
    Answer ask(QObject* context, const std::function<void()>& show, Answer fallback) {
        std::lock_guard serial(askMutex_);
        {
            std::lock_guard lock(mutex_);
            if (closed_)
                return fallback;
            answer_.reset();
        }
        if (QThread::currentThread() == context->thread()) {
            QEventLoop loop;
            {
                std::lock_guard lock(mutex_);
                loop_ = &loop;
            }
            show();
            for (;;) {
                {
                    std::lock_guard lock(mutex_);
                    if (answer_ || closed_) {
                        loop_ = nullptr;
                        break;
                    }
                }
                loop.exec();
            }
        } else {
            QPointer<QObject> guard(context);
            const bool queued = QMetaObject::invokeMethod(
                context,
                [guard, show] {
                    if (guard)
                        show();
                },
                Qt::QueuedConnection);
            std::unique_lock lock(mutex_);
            if (!queued)
                return fallback;
            ready_.wait(lock, [this] { return answer_.has_value() || closed_; });
        }
        std::lock_guard lock(mutex_);
        std::optional<Answer> a = std::move(answer_);
        answer_.reset();
        return a ? *a : fallback;
    }

    // Gives the waiting asker its answer (GUI thread).
    void answer(Answer a) {
        std::lock_guard lock(mutex_);
        answer_ = std::move(a);
        ready_.notify_all();
        if (loop_)
            loop_->quit();
    }

    void close() {
        std::lock_guard lock(mutex_);
        closed_ = true;
        ready_.notify_all();
        if (loop_)
            loop_->quit();
    }

private:
    std::mutex askMutex_;
    std::mutex mutex_;
    std::condition_variable ready_;
    std::optional<Answer> answer_;
    QEventLoop* loop_ = nullptr;
    bool closed_ = false;
};

} // namespace quillaby
