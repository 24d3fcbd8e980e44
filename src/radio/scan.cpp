/*
 * Runs the scan thread as an endless cycle: search the listed ports, watch the reader found,
 * report it lost, and search again. pause() and the thread meet on mutex_ and cv_: the thread sets
 * paused_ only at a safe point or in sleep, never during an exchange, so once pause() returns the
 * link is free. Status fields go through mutex_ for readers on other threads. denied_ and
 * shownDenied_ are touched only by the thread, so that each closed device is journaled once.
 */
#include "radio/scan.h"

#include <algorithm>

#include <fmt/format.h>

#include "core/journal.h"

namespace tv::radio {

namespace {

constexpr const char* kReaderStatus = core::TranslateLater("Радиосчитыватель № {} на {}");
constexpr const char* kNoAccess = core::TranslateLater(
    "Нет доступа к порту {}: добавьте пользователя в группу dialout и войдите в систему заново");

}  // namespace

std::string ReaderStatusText(uint32_t serial, const std::string& portPath) {
    return core::TranslateFormat(kReaderStatus, serial, PortDisplayName(portPath));
}

std::string NoAccessMessage(const std::string& portPath) {
    return core::TranslateFormat(kNoAccess, portPath);
}

// periodMs is the sleep between search rounds and between watch checks.
ReaderScan::ReaderScan(RadioLink& link, ReaderObserver& observer, PortLister lister, int periodMs)
    : link_(link), observer_(observer), lister_(std::move(lister)), periodMs_(periodMs) {}

void ReaderScan::start() {
    if (!thread_.joinable()) thread_ = std::jthread([this](std::stop_token st) { run(st); });
}

// Clearing the request lets a later start() begin unpaused.
void ReaderScan::stop() {
    if (!thread_.joinable()) return;
    thread_.request_stop();
    {
        std::lock_guard lock(mutex_);
        pauseRequested_ = false;
    }
    cv_.notify_all();
    thread_.join();
}

// Without a thread it only records the request. Otherwise it blocks until the thread reports
// paused_.
void ReaderScan::pause() {
    std::unique_lock lock(mutex_);
    pauseRequested_ = true;
    if (!thread_.joinable()) return;
    cv_.notify_all();
    cv_.wait(lock, [this] { return paused_ || !thread_.joinable(); });
}

void ReaderScan::resume() {
    {
        std::lock_guard lock(mutex_);
        pauseRequested_ = false;
    }
    cv_.notify_all();
}

bool ReaderScan::readerPresent() const {
    std::lock_guard lock(mutex_);
    return present_;
}

std::string ReaderScan::portName() const {
    std::lock_guard lock(mutex_);
    return port_;
}

std::string ReaderScan::statusText() const {
    std::lock_guard lock(mutex_);
    return status_;
}

// paused_ is announced before waiting, which is what lets pause() return. The wait ends on resume
// or on stop.
bool ReaderScan::safePoint(std::stop_token& st) {
    std::unique_lock lock(mutex_);
    if (pauseRequested_) {
        paused_ = true;
        cv_.notify_all();
        cv_.wait(lock, st, [this] { return !pauseRequested_; });
        paused_ = false;
    }
    return !st.stop_requested();
}

// The deadline is fixed before any pause. With a 1000 ms period, a 3 s pause ends the sleep as
// soon as resume() comes.
bool ReaderScan::sleep(std::stop_token& st) {
    std::unique_lock lock(mutex_);
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(periodMs_);
    // A pause request is answered during the sleep too, so that a reading need not wait a second.
    while (!st.stop_requested()) {
        if (pauseRequested_) {
            paused_ = true;
            cv_.notify_all();
            cv_.wait(lock, st, [this] { return !pauseRequested_; });
            paused_ = false;
            continue;
        }
        // On the deadline the predicate is false, so the sleep ends. A true result means a pause
        // request, which the loop then serves.
        if (!cv_.wait_until(lock, st, until, [this] { return pauseRequested_; })) break;
    }
    return !st.stop_requested();
}

bool ReaderScan::tryPort(const std::string& port) {
    // Another port may still be open from the previous try.
    if (link_.isOpen() && link_.portName() != port) link_.closeReaderPort();
    // The second question is asked only when the first got no answer.
    return link_.readReaderInfo(port) || link_.readReaderInfo(port);
}

// Example: denied_ was {A} and now {A,B}. A is skipped, while B is journaled and becomes the
// label. Next round, with {A} alone, the label falls back to A without a new journal entry.
void ReaderScan::tellDenied(const std::vector<std::string>& denied) {
    auto has = [](const std::vector<std::string>& list, const std::string& port) {
        return std::find(list.begin(), list.end(), port) != list.end();
    };
    // The search looks every second: a device is journaled when it appears closed, not again
    // while it stays so; unplugged and plugged back, it is told anew.
    std::string show = shownDenied_;
    for (const std::string& port : denied) {
        if (has(denied_, port)) continue;
        core::AddJournalEntry(core::kJournalWarning, NoAccessMessage(port));
        show = port;
    }
    denied_ = denied;
    if (!has(denied, show)) show = denied.empty() ? std::string() : denied.front();
    // The observer hears only a change of the label.
    if (show == shownDenied_) return;
    shownDenied_ = show;
    const std::string text = show.empty() ? core::Translate(kNoReaderText) : NoAccessMessage(show);
    {
        std::lock_guard lock(mutex_);
        status_ = text;
    }
    observer_.onReaderState(false, text);
}

void ReaderScan::run(std::stop_token st) {
    while (!st.stop_requested()) {
        // Search.
        std::string found;
        while (found.empty()) {
            if (!safePoint(st)) return;
            const PortSurvey ports = lister_();
            tellDenied(ports.denied);
            for (const auto& port : ports.free) {
                if (!safePoint(st)) return;
                if (tryPort(port)) {
                    found = port;
                    break;
                }
                // A port that gave no answer is not left open for the next one.
                if (link_.isOpen()) link_.closeReaderPort();
            }
            if (found.empty() && !sleep(st)) return;
        }
        const std::string text = ReaderStatusText(link_.readerSerial(), found);
        // After a loss the label was reset to no reader, so a device still closed is named again
        // on the next search.
        shownDenied_.clear();  // the label names the reader now
        {
            std::lock_guard lock(mutex_);
            present_ = true;
            port_ = found;
            status_ = text;
        }
        core::AddJournalEntry(
            core::kJournalInfo,
            core::TranslateFormat("Найден {}", ReaderStatusText(link_.readerSerial(), found)));
        observer_.onReaderState(true, text);

        // Watch.
        int misses = 0;
        // A success resets the count. With the 1000 ms period, a silent reader is declared lost
        // after about two seconds.
        while (misses < 2) {
            if (!sleep(st) || !safePoint(st)) return;
            if (link_.readReaderInfo(found))
                misses = 0;
            else
                ++misses;
        }

        // Lost.
        if (link_.isOpen()) link_.closeReaderPort();
        {
            std::lock_guard lock(mutex_);
            present_ = false;
            status_ = core::Translate(kNoReaderText);
        }
        // The journal gets the source text; the status and the observer get the translation.
        core::AddJournalEntry(core::kJournalInfo, kNoReaderText);
        observer_.onReaderState(false, core::Translate(kNoReaderText));
    }
}

}  // namespace tv::radio
