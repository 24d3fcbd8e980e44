#pragma once
// The thread that owns a window. Worker threads (a reading, the reader scan) change a window model
// only through calls run there; the widgets provide it, tests run the calls where they like.
#include <functional>

namespace tv::window {

class WindowThread {
  public:
    virtual ~WindowThread() = default;
    // Runs `call` on the window's thread and returns once it has run, so that a notification is
    // shown before the worker goes on. False when the window is closing and the call did not run.
    virtual bool runAndWait(std::function<void()> call) = 0;
    // Queues `call` on the window's thread without waiting.
    virtual void post(std::function<void()> call) = 0;
};

}  // namespace tv::window
