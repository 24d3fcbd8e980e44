#include "window/reading_relay.h"

#include <gtest/gtest.h>

#include <thread>

namespace tv::window {
namespace {

// Remembers each notification with the thread it arrived on.
struct Recorder : reading::ReadingObserver {
    void onObjectStatusText(size_t object, const std::string& text) override {
        seen.push_back(std::to_string(object) + ":" + text);
        threads.push_back(std::this_thread::get_id());
    }
    void onSensorBar(std::optional<size_t> sensor, const reading::SensorBar& bar) override {
        seen.push_back((sensor ? std::to_string(*sensor) : "header") + ":" + bar.text);
        threads.push_back(std::this_thread::get_id());
    }
    std::vector<std::string> seen;
    std::vector<std::thread::id> threads;
};

// A window's thread that runs every call it is given on its own thread, one at a time, until it
// is closing.
struct OwnThread : WindowThread {
    bool runAndWait(std::function<void()> call) override {
        if (closing) return false;
        std::thread([&] { call(); }).join();
        return true;
    }
    void post(std::function<void()> call) override { runAndWait(std::move(call)); }
    bool closing = false;
};

TEST(ReadingRelay, EveryNotificationRunsOnTheWindowsThreadAndIsShown) {
    Recorder recorder;
    OwnThread thread;
    int shown = 0;
    ReadingRelay relay(recorder, thread, [&] { ++shown; });
    {
        // The caller's text is gone before the window runs the call: the relay keeps a copy.
        std::string text = "Считывание";
        relay.onObjectStatusText(2, text);
    }
    relay.onSensorBar(std::nullopt, {"Ошибка связи", 1, 1, reading::kBarRed});
    relay.onSensorBar(1, {"Архив 2", 10, 3, reading::kBarGreen});
    EXPECT_EQ(recorder.seen,
              (std::vector<std::string>{"2:Считывание", "header:Ошибка связи", "1:Архив 2"}));
    EXPECT_EQ(shown, 3);
    for (auto id : recorder.threads) EXPECT_NE(id, std::this_thread::get_id());
    // A closing window runs nothing more, and the reading is not held up by it.
    thread.closing = true;
    relay.onObjectStatusText(0, "Отменено");
    EXPECT_EQ(recorder.seen.size(), 3u);
    EXPECT_EQ(shown, 3);
}

}  // namespace
}  // namespace tv::window
