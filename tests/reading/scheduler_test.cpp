// The countdown to an automatic reading: its rules pass by pass, and the thread driven by a clock
// that moves only when the thread sleeps.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "reading/scheduler.h"

namespace tv::reading {
namespace {

using Event = CountdownMachine::Event;

TEST(CountdownMachine, SleepsCountsDownAndHandsOverTheReading) {
    const Instant rt = 1'000'000.0;
    struct Pass {
        Instant now;
        bool reader;
        Event event;
        std::string text;
        int state;  // after the pass
    };
    const std::vector<Pass> passes = {
        {rt - 3600, true, Event::kNone, "", 0},
        {rt - 59, true, Event::kNone, "", 0},  // the last minute begins after this second
        {rt - 30, true, Event::kCountdownStart, "Считывание начнется через 30 с", 1},
        {rt - 10.5, true, Event::kCountdownUpdate, "Считывание начнется через 10 с", 1},
        {rt - 9.9, false, Event::kCountdownUpdate, "Ожидание готовности радиосчитывателя (9)", 1},
        {rt - 0.05, true, Event::kCountdownUpdate, "Считывание начнется через 0 с", 1},
        {rt, true, Event::kDue, "", 0},
    };
    CountdownMachine m;
    m.reset(rt);
    for (const Pass& p : passes) {
        SCOPED_TRACE(p.now - rt);
        const auto step = m.next(p.now, p.reader);
        EXPECT_EQ(step.event, p.event);
        EXPECT_EQ(step.text, p.text);
        EXPECT_EQ(m.state(), p.state);
    }
}

TEST(CountdownMachine, SleepsHalfTheWayToTheLastMinuteWithinBounds) {
    CountdownMachine m;
    m.reset(1000.0);
    EXPECT_EQ(m.next(1000.0 - 59 - 20, true).sleepMs, 10'000);
    EXPECT_EQ(m.next(0.0, true).sleepMs, CountdownMachine::kMaxSleepMs);
    EXPECT_EQ(m.next(1000.0 - 59.1, true).sleepMs, 100);
}

TEST(CountdownMachine, ReaderAbsentAtTheTimeAndTimesGoneByUnseen) {
    CountdownMachine m;
    m.reset(500.0);
    EXPECT_EQ(m.next(480.0, false).event, Event::kCountdownStart);
    EXPECT_EQ(m.next(500.2, false).event, Event::kReaderAbsent);
    EXPECT_EQ(m.state(), 0);
    // Asleep through the whole last minute: not caught up.
    m.reset(500.0);
    EXPECT_EQ(m.next(400.0, true).event, Event::kNone);
    EXPECT_EQ(m.next(520.0, true).event, Event::kMissed);
    // Asleep through the end of a countdown that was shown: still the reading announced.
    m.reset(500.0);
    EXPECT_EQ(m.next(450.0, true).event, Event::kCountdownStart);
    EXPECT_EQ(m.next(900.0, true).event, Event::kDue);
}

// Records what the thread reports; the clock moves by the time the thread would have slept.
class Recorder : public SchedulerHost {
  public:
    bool readerPresent() override { return reader.load(); }
    void onCountdownStart(const std::string& text) override { add("start " + text); }
    void onCountdownUpdate(const std::string& text) override {
        std::lock_guard lock(mutex_);
        ++updates;
        lastUpdate = text;
    }
    void onReadingDue() override { add("due"); }
    void onReaderAbsent() override { add("absent"); }
    void onReadingMissed() override { add("missed"); }

    void add(std::string e) {
        std::lock_guard lock(mutex_);
        events.push_back(std::move(e));
        changed_.notify_all();
    }
    void waitForEvents(size_t n) {
        std::unique_lock lock(mutex_);
        ASSERT_TRUE(
            changed_.wait_for(lock, std::chrono::seconds(10), [&] { return events.size() >= n; }));
    }

    std::atomic<bool> reader{true};
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::string> events;
    int updates = 0;
    std::string lastUpdate;
};

TEST(SchedulerThread, CountsDownToTheReadingThenWaitsForTheNextTime) {
    Recorder host;
    std::atomic<double> clock{10'000.0};
    SchedulerThread thread(
        host, [&] { return clock.load(); },
        [&](std::unique_lock<std::mutex>&, int ms) { clock = clock + ms / 1000.0; });
    thread.start(10'300.0);
    host.waitForEvents(2);
    {
        std::lock_guard lock(host.mutex_);
        EXPECT_EQ(host.events[0].rfind("start Считывание начнется через ", 0), 0u);
        EXPECT_EQ(host.events[1], "due");
        // Ten looks a second through the last minute, down to the last second.
        EXPECT_GT(host.updates, 500);
        EXPECT_EQ(host.lastUpdate, "Считывание начнется через 0 с");
    }
    EXPECT_TRUE(thread.parked());
    // The reading is over: the next time, and at it no reader.
    host.reader = false;
    thread.resume(clock.load() + 120.0);
    host.waitForEvents(4);
    {
        std::lock_guard lock(host.mutex_);
        EXPECT_EQ(host.events[2].rfind("start Ожидание готовности радиосчитывателя (", 0), 0u);
        EXPECT_EQ(host.events[3], "absent");
    }
    thread.stop();
    EXPECT_FALSE(thread.running());
}

TEST(SchedulerThread, StopWakesASleepingThread) {
    Recorder host;
    // The real sleep, half a minute at a time: Stop ends it rather than waiting it out, or this
    // test runs into its time limit.
    SchedulerThread thread(host, [] { return 0.0; });
    thread.start(1e9);
    thread.stop();
    EXPECT_FALSE(thread.running());
    EXPECT_TRUE(host.events.empty());
}

}  // namespace
}  // namespace tv::reading
