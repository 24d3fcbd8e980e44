/*
 * Runs the countdown in two states: state 0 sleeps toward the last 59 seconds before the reading
 * time, and state 1 shows the seconds left until the time comes. SchedulerThread loops on a
 * jthread. Each pass takes any new time from `pending_`, asks the host whether a reader is
 * present, steps the machine and passes the event to the host with the mutex released. After a
 * due, reader-absent or missed event it parks until start or resume hands it the next time.
 */
#include "reading/scheduler.h"

#include <algorithm>
#include <cmath>

namespace tv::reading {

std::string CountdownText(Instant readingTime, Instant now, bool readerPresent) {
    // Whole seconds left, rounded down and never below zero.
    const long long n = std::max(0LL, static_cast<long long>(std::floor(readingTime - now)));
    if (readerPresent) return core::TranslateFormat("Считывание начнется через {} с", n);
    return core::TranslateFormat("Ожидание готовности радиосчитывателя ({})", n);
}

void CountdownMachine::reset(Instant readingTime) {
    readingTime_ = readingTime;
    state_ = 0;
}

CountdownMachine::Step CountdownMachine::next(Instant now, bool readerPresent) {
    Step step;
    const Instant windowStart = readingTime_ - 59.0;
    if (state_ == 0) {
        if (windowStart < now && now <= readingTime_) {
            state_ = 1;
            step.event = Event::kCountdownStart;
            step.text = CountdownText(readingTime_, now, readerPresent);
            return step;
        }
        if (now > readingTime_) {
            step.event = Event::kMissed;
            return step;
        }
        // Half the way to the last minute, so that a late wake-up is still early enough.
        const double ms = (windowStart - now) * 1000.0 / 2.0;
        step.sleepMs = static_cast<int>(std::clamp(ms, 100.0, double(kMaxSleepMs)));
        return step;
    }
    // Once the countdown showed, a reading time reached late (a machine that slept through the
    // countdown) is still the reading the user was told about.
    if (now >= readingTime_) {
        step.event = readerPresent ? Event::kDue : Event::kReaderAbsent;
        state_ = 0;
        return step;
    }
    step.event = Event::kCountdownUpdate;
    step.text = CountdownText(readingTime_, now, readerPresent);
    return step;
}

SchedulerThread::SchedulerThread(SchedulerHost& host, std::function<Instant()> clock, Wait wait)
    : host_(host), clock_(std::move(clock)), wait_(std::move(wait)) {}

SchedulerThread::~SchedulerThread() {
    stop();
}

void SchedulerThread::start(Instant readingTime) {
    std::unique_lock lock(mutex_);
    pending_ = readingTime;
    parked_ = false;
    // A live thread just takes the new time. A thread already asked to stop is joined and
    // replaced, with the lock released first, since it needs the mutex to leave run.
    if (thread_.joinable() && !thread_.get_stop_token().stop_requested()) {
        cv_.notify_all();
        return;
    }
    lock.unlock();
    if (thread_.joinable()) thread_.join();
    thread_ = std::jthread([this](std::stop_token stop) { run(stop); });
}

void SchedulerThread::stop() {
    if (!thread_.joinable()) return;
    thread_.request_stop();
    {
        std::lock_guard lock(mutex_);
        cv_.notify_all();
    }
    // Joining from the thread itself would throw, so a stop from inside a callback only requests
    // the stop.
    if (thread_.get_id() != std::this_thread::get_id()) thread_.join();
}

bool SchedulerThread::running() const {
    return thread_.joinable() && !thread_.get_stop_token().stop_requested();
}

bool SchedulerThread::parked() const {
    std::lock_guard lock(mutex_);
    return parked_;
}

int SchedulerThread::state() const {
    std::lock_guard lock(mutex_);
    return machine_.state();
}

void SchedulerThread::run(std::stop_token stop) {
    std::unique_lock lock(mutex_);
    while (!stop.stop_requested()) {
        if (pending_) {
            machine_.reset(*pending_);
            pending_.reset();
            parked_ = false;
        }
        if (parked_) {
            cv_.wait(lock, stop, [&] { return pending_.has_value(); });
            continue;
        }
        // The host runs this on the window's thread and waits there, so the mutex is released
        // around it and around the event calls below; otherwise a start or stop from the window
        // would block on it.
        lock.unlock();
        const bool present = host_.readerPresent();
        lock.lock();
        // A time given by start meanwhile takes precedence over this step.
        if (pending_) continue;
        const CountdownMachine::Step step = machine_.next(clock_(), present);
        using E = CountdownMachine::Event;
        if (step.event == E::kDue || step.event == E::kReaderAbsent || step.event == E::kMissed)
            parked_ = true;
        lock.unlock();
        switch (step.event) {
            case E::kCountdownStart:
                host_.onCountdownStart(step.text);
                break;
            case E::kCountdownUpdate:
                host_.onCountdownUpdate(step.text);
                break;
            case E::kDue:
                host_.onReadingDue();
                break;
            case E::kReaderAbsent:
                host_.onReaderAbsent();
                break;
            case E::kMissed:
                host_.onReadingMissed();
                break;
            case E::kNone:
                break;
        }
        lock.lock();
        // Skips the sleep when parked, given a new time or stopping, so the loop reacts at once.
        if (parked_ || pending_ || stop.stop_requested()) continue;
        if (wait_)
            wait_(lock, step.sleepMs);
        else
            cv_.wait_for(lock, stop, std::chrono::milliseconds(step.sleepMs),
                         [&] { return pending_.has_value(); });
    }
}

}  // namespace tv::reading
