#include "ui/ui_calls.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QObject>

#include <atomic>
#include <chrono>
#include <thread>

#include "ui/application.h"

namespace tv::ui {
namespace {

void Spin(const std::atomic<bool>& until) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!until && std::chrono::steady_clock::now() < end)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
}

TEST(UiCalls, AWorkersCallRunsOnTheWindowsThreadBeforeItGoesOn) {
    test::TestApplication();
    QObject context;
    UiCalls calls(&context);
    std::atomic<bool> done{false};
    std::thread::id ranOn;
    bool ran = false;
    std::thread worker([&] {
        ran = calls.runAndWait([&] { ranOn = std::this_thread::get_id(); });
        done = true;
    });
    Spin(done);
    worker.join();
    EXPECT_TRUE(ran);
    EXPECT_EQ(ranOn, std::this_thread::get_id());
    // On the window's own thread the call runs at once.
    bool direct = false;
    EXPECT_TRUE(calls.runAndWait([&] { direct = true; }));
    EXPECT_TRUE(direct);
}

TEST(UiCalls, ClosingReleasesAWaitingWorkerAndDropsWhatCameLater) {
    test::TestApplication();
    QObject context;
    UiCalls calls(&context);
    std::atomic<bool> waiting{false}, returned{false};
    bool ran = true, result = true;
    // The window never runs its events while the worker waits, as when it waits for the worker.
    std::thread worker([&] {
        waiting = true;
        result = calls.runAndWait([&] { ran = true; });
        returned = true;
    });
    while (!waiting) std::this_thread::yield();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ran = false;
    calls.close();
    worker.join();  // would hang if closing did not release it
    EXPECT_TRUE(returned);
    EXPECT_FALSE(result);
    QApplication::processEvents();
    EXPECT_FALSE(ran);  // the queued call was dropped
    bool posted = false;
    calls.post([&] { posted = true; });
    QApplication::processEvents();
    EXPECT_FALSE(posted);
}

}  // namespace
}  // namespace tv::ui
