#pragma once
// The window's side of a reading for benchmarks: waits for each object's reading thread to end and
// counts the records stored.
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>

#include "reading/controller.h"

namespace tv::bench {

class ReadingWaiter : public reading::ReadingObserver, public reading::ReadingHost {
  public:
    void onReadingThreadEnded() override {
        std::lock_guard l(m_);
        ended_ = true;
        cv_.notify_all();
    }
    void wait() {
        std::unique_lock l(m_);
        cv_.wait(l, [&] { return ended_; });
        ended_ = false;
    }
    void showMessage(const std::string&, const std::string&, bool) override {}
    void onSensorStored(size_t, uint8_t, int n) override { records += n; }

    int64_t records = 0;

  private:
    std::mutex m_;
    std::condition_variable cv_;
    bool ended_ = false;
};

}  // namespace tv::bench
