/*
 * Drives automatic readings for the window: it computes the next reading time from the settings,
 * runs a SchedulerThread that counts down to it, and turns the scheduler's callbacks into state
 * the window shows, such as the countdown text, a balloon, collected messages, and the auto-close
 * countdown. Scheduler callbacks arrive on its thread and are posted to the window thread, and the
 * generation counter drops any posted change that a stop or restart has made stale. Each handler
 * returns Changes so the host knows what to refresh. stop() is final: afterwards startScheduler
 * does nothing and posted changes are ignored.
 */
#include "window/auto_reading.h"

#include <algorithm>

#include "core/journal.h"
#include "core/translation.h"

namespace tv::window {
namespace {

constexpr const char* kError = core::TranslateLater("Ошибка");

}  // namespace

AutoReading::AutoReading(const core::Settings& settings, core::Prompt& prompt, WindowThread& thread,
                         AutoReadingHost& host)
    : settings_(settings), prompt_(prompt), thread_(thread), host_(host) {}

AutoReading::~AutoReading() {
    stop();
}

// Dropping the scheduler makes the next startScheduler build one with this clock and wait.
void AutoReading::setClock(std::function<reading::Instant()> clock,
                           reading::SchedulerThread::Wait wait) {
    clock_ = std::move(clock);
    wait_ = std::move(wait);
    scheduler_.reset();
}

bool AutoReading::computeNext(int skip, reading::Instant after) {
    // Counting starts from the later of now and `after`, so a reading can be skipped past;
    // readingTime_ is left empty when the schedule gives none.
    readingTime_ = reading::NextReadingTime(settings_, std::max(clock_(), after), skip);
    return readingTime_.has_value();
}

Changes AutoReading::computeAtStart() {
    // Only computes the time; the scheduler is started separately by startScheduler.
    if (!settings_.autoread) return Change::kAutomation;
    if (!computeNext(0)) {
        const char* text = core::TranslateLater("Ошибка 465. Автоматическое считывание невозможно");
        core::AddJournalEntry(core::kJournalInfo, text);
        prompt_.message(core::PromptIcon::kError, core::Translate(kError), core::Translate(text));
    }
    return Change::kAutomation;
}

// Does nothing once stopped, with automation off, or with no reading time. Bumping the generation
// before start discards anything posted by the previous run.
Changes AutoReading::startScheduler() {
    if (stopped_ || !settings_.autoread || !readingTime_) return {};
    if (!scheduler_)
        scheduler_ = std::make_unique<reading::SchedulerThread>(
            static_cast<reading::SchedulerHost&>(*this), clock_, wait_);
    ++generation_;
    scheduler_->start(readingTime_->instant);
    return Change::kAutomation;
}

void AutoReading::stopScheduler() {
    // The generation is bumped before stopping, so callbacks already posted by this run are
    // dropped.
    ++generation_;
    if (scheduler_) scheduler_->stop();
}

void AutoReading::stop() {
    stopped_ = true;
    stopScheduler();
}

// Any running countdown is dropped and the schedule is recomputed from the new settings. Unlike
// the start-up failure (465), failure 464 is journaled as an error.
Changes AutoReading::settingsSaved() {
    stopScheduler();
    endCountdown();
    readingTime_.reset();
    if (!settings_.autoread) return Change::kAutomation | Change::kCommands;
    if (!computeNext(0)) {
        const char* text = core::TranslateLater("Ошибка 464. Автоматическое считывание невозможно");
        core::AddJournalEntry(core::kJournalError, text);
        prompt_.message(core::PromptIcon::kError, core::Translate(kError), core::Translate(text));
        return Change::kAutomation | Change::kCommands;
    }
    return startScheduler() | Change::kAutomation | Change::kCommands;
}

bool AutoReading::schedulerRunning() const {
    // A parked scheduler exists but is not counting, so it does not count as running.
    return scheduler_ && scheduler_->running() && !scheduler_->parked();
}

std::string AutoReading::statusText() const {
    // A running countdown takes priority over the next-reading text; the leading spaces are part
    // of the status text.
    if (!countdownText_.empty()) return "   " + countdownText_;
    if (settings_.autoread && readingTime_) return reading::NextReadingText(*readingTime_);
    return {};
}

namespace {
// Example: with no messages and 10 seconds only the exit line is shown; otherwise the collected
// messages come first, then a blank line, then the exit line.
std::string CloseText(const std::string& messages, int seconds) {
    std::string text = core::TranslateFormat("Выход из программы через: {} с", seconds);
    return messages.empty() ? text : messages + "\n\n" + text;
}
}  // namespace

// Returns false when no automatic reading is running and auto-close does not apply, and the caller
// then shows its own box. Otherwise the message is journaled and kept for later. Example: "A\r\nB"
// is journaled as "A B" and shown as "A", a blank line, then "B".
bool AutoReading::unattended(const std::string& caption, const std::string& text, bool error,
                             bool readingRuns) {
    if (!autoReading_ && !(settings_.autoclose && readingRuns)) return false;
    // The reading's texts break their lines with carriage returns: one line in the journal,
    // line feeds on the screen.
    std::string line, shown = text;
    for (char c : text) {
        if (c == '\r' || c == '\n') {
            if (!line.empty() && line.back() != ' ') line += ' ';
        } else {
            line += c;
        }
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    std::replace(shown.begin(), shown.end(), '\r', '\n');
    while (!shown.empty() && shown.back() == '\n') shown.pop_back();
    core::AddJournalEntry(error ? core::kJournalError : core::kJournalWarning,
                          line.empty() ? caption : line);
    // Messages from one reading pile up, separated by blank lines, until readingFinished hands
    // them on.
    if (!unattendedText_.empty()) unattendedText_ += "\n\n";
    unattendedText_ += shown;
    return true;
}

void AutoReading::endCountdown() {
    pending_ = false;
    countdownText_.clear();
    countdownWindow_ = false;
}

// --- from the scheduler thread ---

void AutoReading::post(std::function<Changes()> change) {
    // The generation is read on the scheduler thread when posting and compared on the window
    // thread when running.
    const unsigned generation = generation_.load();
    thread_.post([this, generation, change = std::move(change)] {
        // A countdown cancelled (or a window closing) meanwhile: its news is old.
        if (generation != generation_.load() || stopped_) return;
        host_.automationChanged(change());
    });
}

void AutoReading::onCountdownStart(const std::string& text) {
    // pending_ marks a countdown under way, so showWindowsAgain can reopen its window after the
    // user hid it.
    post([this, text]() -> Changes {
        pending_ = true;
        countdownText_ = text;
        countdownWindow_ = true;
        if (settings_.showBaloon) balloon_ = text;
        return Change::kAutomation | Change::kCommands;
    });
}

void AutoReading::onCountdownUpdate(const std::string& text) {
    post([this, text]() -> Changes {
        // An unchanged text reports no change, so the window is not redrawn.
        if (text == countdownText_) return {};
        countdownText_ = text;
        return Change::kAutomation;
    });
}

void AutoReading::onReadingDue() {
    post([this]() -> Changes {
        countdownText_.clear();
        countdownWindow_ = false;
        core::AddJournalEntry(core::kJournalInfo, reading::kAutoReadingStartEntry);
        // The reading starts from the window's queue, as after a short timer: the countdown
        // window is gone before the reading's first notification.
        const unsigned generation = generation_.load();
        thread_.post([this, generation] {
            if (generation != generation_.load() || stopped_) return;
            // Set before the reading starts, so that messages raised during it are collected by
            // unattended().
            autoReading_ = true;
            if (!host_.startAllObjectsReading()) {
                // Nothing to read (no objects): the schedule goes on.
                autoReading_ = false;
                host_.automationChanged(readingFinished());
            }
        });
        return Change::kAutomation | Change::kCommands;
    });
}

void AutoReading::onReaderAbsent() {
    post([this]() -> Changes {
        core::AddJournalEntry(core::kJournalError, reading::kNoReaderCancelled);
        endCountdown();
        // The scheduler resumes only when a next time exists; otherwise the countdown is just
        // ended.
        if (computeNext(0) && scheduler_) scheduler_->resume(readingTime_->instant);
        return Change::kAutomation | Change::kCommands;
    });
}

void AutoReading::onReadingMissed() {
    post([this]() -> Changes {
        endCountdown();
        if (computeNext(0) && scheduler_) scheduler_->resume(readingTime_->instant);
        return Change::kAutomation | Change::kCommands;
    });
}

// --- the user ---

Changes AutoReading::cancelCountdown() {
    stopScheduler();
    endCountdown();
    // The reading skipped is the one counted down, even when its time went by while the user
    // reached for the button: the next one comes after it, not a whole cycle after now.
    const bool computed =
        readingTime_ ? computeNext(0, readingTime_->instant + 1.0) : computeNext(1);
    if (!computed) {
        prompt_.message(core::PromptIcon::kError, core::Translate(kError),
                        core::Translate("Ошибка 466. Автоматическое считывание невозможно"));
        return Change::kAutomation | Change::kCommands;
    }
    // The next reading of the schedule still comes: only this one was cancelled.
    return startScheduler() | Change::kAutomation | Change::kCommands;
}

Changes AutoReading::hideCountdown() {
    // Only the window is hidden; the countdown itself goes on.
    countdownWindow_ = false;
    return Change::kAutomation;
}

Changes AutoReading::readingFinished() {
    // Clears autoReading_ and reports whether the reading that finished was the automatic one.
    const bool wasAuto = std::exchange(autoReading_, false);
    Changes c = Change::kAutomation | Change::kCommands;
    if (wasAuto || pending_) endCountdown();
    if (settings_.autoread && !stopped_) {
        if (computeNext(0)) {
            // A scheduler still running is resumed at the new time; otherwise one is started.
            if (scheduler_ && scheduler_->running())
                scheduler_->resume(readingTime_->instant);
            else
                c |= startScheduler();
        }
    }
    // With auto-close, the collected messages go to the close countdown; without it, they become
    // the notice, and only if there are any.
    if (settings_.autoclose && !stopped_) {
        closeRunning_ = true;
        closeWindow_ = true;
        closeValue_ = kCloseCountdownSeconds;
        closeMessages_ = std::exchange(unattendedText_, {});
        closeText_ = CloseText(closeMessages_, closeValue_);
        balloon_ = closeText_;
    } else if (!unattendedText_.empty()) {
        notice_ = std::exchange(unattendedText_, {});
        c |= Change::kAutomation;
    }
    return c;
}

// Each tick shows the current count and then lowers it by one. A tick that finds 0 ends the
// countdown and sets autoClose_ for the host to act on.
Changes AutoReading::closeTick() {
    if (!closeRunning_) return {};
    if (closeValue_ != 0) {
        closeText_ = CloseText(closeMessages_, closeValue_--);
        return Change::kAutomation;
    }
    closeRunning_ = false;
    closeWindow_ = false;
    autoClose_ = true;
    return Change::kAutomation;
}

Changes AutoReading::cancelClose() {
    closeRunning_ = false;
    closeWindow_ = false;
    // Dropping the messages here keeps them out of a later close countdown.
    closeMessages_.clear();
    return Change::kAutomation;
}

Changes AutoReading::showWindowsAgain() {
    // The countdown window comes back only while a countdown is pending with text, and the close
    // window only while its countdown runs.
    countdownWindow_ = pending_ && !countdownText_.empty();
    closeWindow_ = closeRunning_;
    return Change::kAutomation;
}

Changes AutoReading::hideClose() {
    closeWindow_ = false;
    return Change::kAutomation;
}

}  // namespace tv::window
