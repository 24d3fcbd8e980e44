#pragma once
// The countdown to the next automatic reading (TShedulThread). The thread sleeps until a minute
// before the reading time, then counts down ten times a second, and at the reading time hands
// the reading to the window, or, with no reader, says so and waits for the next time. It only
// reads the reading time and the reader-present flag; every window change goes through its host.
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "core/translation.h"
#include "reading/schedule.h"

namespace tv::reading {

inline constexpr const char* kAutoReadingStartEntry =
    core::TranslateLater("Запуск автоматического считывания");
inline constexpr const char* kNoReaderCancelled =
    core::TranslateLater("Радиосчитыватель не найден. Автоматическое считывание отменено");

// "Считывание начнется через N с" with a reader, "Ожидание готовности радиосчитывателя (N)"
// without one; N whole seconds to go.
std::string CountdownText(Instant readingTime, Instant now, bool readerPresent);

// One pass of the countdown's rules, without a thread or a clock: tests drive it.
class CountdownMachine {
  public:
    enum class Event {
        kNone,
        kCountdownStart,   // the last minute began
        kCountdownUpdate,  // the text of the countdown
        kDue,              // the reading time came with a reader
        kReaderAbsent,     // the reading time came without one
        kMissed,           // the time went by unseen (the machine slept): not caught up
    };
    struct Step {
        Event event = Event::kNone;
        std::string text;
        int sleepMs = 100;
    };

    // State 0 with this reading time.
    void reset(Instant readingTime);
    Step next(Instant now, bool readerPresent);
    int state() const { return state_; }
    Instant readingTime() const { return readingTime_; }

    // The longest sleep before the clock is looked at again: a clock that is set forward or back
    // is noticed within it.
    static constexpr int kMaxSleepMs = 30'000;

  private:
    Instant readingTime_ = 0;
    int state_ = 0;
};

class SchedulerHost {
  public:
    virtual ~SchedulerHost() = default;
    // All on the scheduler's thread; the host runs them on the window's thread and waits.
    virtual bool readerPresent() = 0;
    virtual void onCountdownStart(const std::string& text) = 0;
    virtual void onCountdownUpdate(const std::string& text) = 0;
    // The reading time came. The thread then waits for Resume with the next time (or Stop).
    virtual void onReadingDue() = 0;
    // The reading time came without a reader: the host computes the next time and Resumes.
    virtual void onReaderAbsent() = 0;
    // The time went by unseen: the host computes the next time and Resumes.
    virtual void onReadingMissed() = 0;
};

class SchedulerThread {
  public:
    // How the thread sleeps between two looks at the clock (by default: on its condition,
    // woken by Start and Stop).
    // Called with the thread's lock held; tests advance their clock instead of sleeping.
    using Wait = std::function<void(std::unique_lock<std::mutex>&, int ms)>;
    explicit SchedulerThread(SchedulerHost& host, std::function<Instant()> clock = NowInstant,
                             Wait wait = {});
    ~SchedulerThread();
    SchedulerThread(const SchedulerThread&) = delete;
    SchedulerThread& operator=(const SchedulerThread&) = delete;

    // Starts the thread at state 0 with this reading time, or gives a running one the new time.
    void start(Instant readingTime);
    // The next reading time after a reading or a skipped one: the countdown starts again.
    void resume(Instant readingTime) { start(readingTime); }
    // Ends the thread (woken if asleep) and waits for it; safe from the host's callbacks only on
    // another thread.
    void stop();
    bool running() const;
    // Waiting for the next reading time (between onReadingDue and Resume).
    bool parked() const;
    int state() const;

  private:
    void run(std::stop_token stop);

    SchedulerHost& host_;
    std::function<Instant()> clock_;
    Wait wait_;
    mutable std::mutex mutex_;
    std::condition_variable_any cv_;
    CountdownMachine machine_;
    std::optional<Instant> pending_;  // a new reading time not yet taken by the thread
    bool parked_ = false;
    std::jthread thread_;
};

}  // namespace tv::reading
