/*
 * Every queued call checks closed_ under the mutex before it runs, and runAndWait blocks on done_
 * until its call has finished or close() has set closed_, so close(), also called by the
 * destructor, releases every waiting worker.
 */
#include "ui/ui_calls.h"

#include <QThread>

#include <memory>

namespace tv::ui {

bool UiCalls::runAndWait(std::function<void()> call) {
    // On the context's own thread the call runs directly, since waiting there for a queued call
    // would block the very thread that has to run it.
    if (QThread::currentThread() == context_->thread()) {
        {
            std::lock_guard lock(mutex_);
            if (closed_) return false;
        }
        call();
        return true;
    }
    struct State {
        bool done = false;
        bool ran = false;
    };
    // The state is shared, because close() can release the waiter before the queued lambda runs.
    auto state = std::make_shared<State>();
    {
        std::lock_guard lock(mutex_);
        if (closed_) return false;
    }
    QMetaObject::invokeMethod(
        context_,
        [this, state, call = std::move(call)] {
            bool run;
            {
                std::lock_guard lock(mutex_);
                run = !closed_;
            }
            if (run) call();
            std::lock_guard lock(mutex_);
            state->ran = run;
            state->done = true;
            done_.notify_all();
        },
        Qt::QueuedConnection);
    std::unique_lock lock(mutex_);
    done_.wait(lock, [&] { return state->done || closed_; });
    // ran stays false when close() ended the wait before the call ran.
    return state->ran;
}

void UiCalls::post(std::function<void()> call) {
    QMetaObject::invokeMethod(
        context_,
        [this, call = std::move(call)] {
            {
                std::lock_guard lock(mutex_);
                if (closed_) return;
            }
            call();
        },
        Qt::QueuedConnection);
}

void UiCalls::close() {
    std::lock_guard lock(mutex_);
    closed_ = true;
    done_.notify_all();
}

}  // namespace tv::ui
