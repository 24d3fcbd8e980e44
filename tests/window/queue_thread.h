#pragma once
// The window's queue, filled from a worker thread and run by the test.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

#include "window/window_thread.h"

namespace tv::window {

class QueueThread : public WindowThread {
  public:
    bool runAndWait(std::function<void()> call) override {
        post(std::move(call));
        return true;
    }
    void post(std::function<void()> call) override {
        std::lock_guard lock(mutex_);
        calls_.push_back(std::move(call));
        posted_.notify_all();
    }
    // Runs what is queued until `done` holds (waiting for the thread to post more).
    template <class Pred>
    void pumpUntil(Pred done) {
        for (int spins = 0; !done(); ++spins) {
            std::function<void()> call;
            {
                std::unique_lock lock(mutex_);
                ASSERT_TRUE(posted_.wait_for(lock, std::chrono::seconds(10), [&] {
                    return !calls_.empty();
                })) << "nothing more was posted";
                call = std::move(calls_.front());
                calls_.pop_front();
            }
            call();
        }
    }
    // Runs what is queued now, and what those calls queue.
    void runAll() {
        for (;;) {
            std::function<void()> call;
            {
                std::lock_guard lock(mutex_);
                if (calls_.empty()) return;
                call = std::move(calls_.front());
                calls_.pop_front();
            }
            call();
        }
    }

  private:
    std::mutex mutex_;
    std::condition_variable posted_;
    std::deque<std::function<void()>> calls_;
};

}  // namespace tv::window
