#pragma once
// Worker threads change the window only through calls run on the window's thread. A call waits
// until the window has run it, so a notification is shown before the worker goes on; once the
// window is closing, waiting calls give up and new ones are dropped, so that a worker never waits
// for a window that no longer runs its events (and the window can wait for the worker to end).
#include <QObject>

#include <condition_variable>
#include <functional>
#include <mutex>

#include "window/window_thread.h"

namespace tv::ui {

class UiCalls : public window::WindowThread {
  public:
    explicit UiCalls(QObject* context) : context_(context) {}
    ~UiCalls() override { close(); }

    // Runs `call` on the context's thread and waits for it; runs it at once on that thread.
    // False when the window was closing and the call did not run.
    bool runAndWait(std::function<void()> call) override;
    // Queues `call` on the context's thread without waiting.
    void post(std::function<void()> call) override;
    // From now on nothing runs; every waiting worker returns.
    void close();

  private:
    QObject* context_;
    std::mutex mutex_;
    std::condition_variable done_;
    bool closed_ = false;
};

}  // namespace tv::ui
