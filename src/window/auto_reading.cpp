#include "window/auto_reading.h"

#include <algorithm>

#include "core/journal.h"

namespace tv::window {
namespace {

constexpr const char* kError = "Ошибка";

}  // namespace

AutoReading::AutoReading(const core::Settings& settings, core::Prompt& prompt, WindowThread& thread,
                         AutoReadingHost& host)
    : settings_(settings), prompt_(prompt), thread_(thread), host_(host) {}

AutoReading::~AutoReading() {
    Stop();
}

void AutoReading::SetClock(std::function<reading::Instant()> clock,
                           reading::SchedulerThread::Wait wait) {
    clock_ = std::move(clock);
    wait_ = std::move(wait);
    scheduler_.reset();
}

bool AutoReading::ComputeNext(int skip, reading::Instant after) {
    readingTime_ = reading::NextReadingTime(settings_, std::max(clock_(), after), skip);
    return readingTime_.has_value();
}

Changes AutoReading::ComputeAtStart() {
    if (!settings_.autoread) return Change::kAutomation;
    if (!ComputeNext(0)) {
        const char* text = "Ошибка 465. Автоматическое считывание невозможно";
        core::AddJournalEntry(core::kJournalInfo, text);
        prompt_.message(core::PromptIcon::kError, kError, text);
    }
    return Change::kAutomation;
}

Changes AutoReading::StartScheduler() {
    if (stopped_ || !settings_.autoread || !readingTime_) return {};
    if (!scheduler_)
        scheduler_ = std::make_unique<reading::SchedulerThread>(
            static_cast<reading::SchedulerHost&>(*this), clock_, wait_);
    ++generation_;
    scheduler_->Start(readingTime_->instant);
    return Change::kAutomation;
}

void AutoReading::StopScheduler() {
    ++generation_;
    if (scheduler_) scheduler_->Stop();
}

void AutoReading::Stop() {
    stopped_ = true;
    StopScheduler();
}

Changes AutoReading::SettingsSaved() {
    StopScheduler();
    EndCountdown();
    readingTime_.reset();
    if (!settings_.autoread) return Change::kAutomation | Change::kCommands;
    if (!ComputeNext(0)) {
        const char* text = "Ошибка 464. Автоматическое считывание невозможно";
        core::AddJournalEntry(core::kJournalError, text);
        prompt_.message(core::PromptIcon::kError, kError, text);
        return Change::kAutomation | Change::kCommands;
    }
    return StartScheduler() | Change::kAutomation | Change::kCommands;
}

bool AutoReading::schedulerRunning() const {
    return scheduler_ && scheduler_->running() && !scheduler_->parked();
}

std::string AutoReading::statusText() const {
    if (!countdownText_.empty()) return "   " + countdownText_;
    if (settings_.autoread && readingTime_) return reading::NextReadingText(*readingTime_);
    return {};
}

namespace {
std::string CloseText(const std::string& messages, int seconds) {
    std::string text = "Выход из программы через: " + std::to_string(seconds) + " с";
    return messages.empty() ? text : messages + "\n\n" + text;
}
}  // namespace

bool AutoReading::Unattended(const std::string& caption, const std::string& text, bool error,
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
    if (!unattendedText_.empty()) unattendedText_ += "\n\n";
    unattendedText_ += shown;
    return true;
}

void AutoReading::EndCountdown() {
    pending_ = false;
    countdownText_.clear();
    countdownWindow_ = false;
}

// --- from the scheduler thread ---

void AutoReading::Post(std::function<Changes()> change) {
    const unsigned generation = generation_.load();
    thread_.Post([this, generation, change = std::move(change)] {
        // A countdown cancelled (or a window closing) meanwhile: its news is old.
        if (generation != generation_.load() || stopped_) return;
        host_.AutomationChanged(change());
    });
}

void AutoReading::OnCountdownStart(const std::string& text) {
    Post([this, text]() -> Changes {
        pending_ = true;
        countdownText_ = text;
        countdownWindow_ = true;
        if (settings_.showBaloon) balloon_ = text;
        return Change::kAutomation | Change::kCommands;
    });
}

void AutoReading::OnCountdownUpdate(const std::string& text) {
    Post([this, text]() -> Changes {
        if (text == countdownText_) return {};
        countdownText_ = text;
        return Change::kAutomation;
    });
}

void AutoReading::OnReadingDue() {
    Post([this]() -> Changes {
        countdownText_.clear();
        countdownWindow_ = false;
        core::AddJournalEntry(core::kJournalInfo, reading::kAutoReadingStartEntry);
        // The reading starts from the window's queue, as after a short timer: the countdown
        // window is gone before the reading's first notification.
        const unsigned generation = generation_.load();
        thread_.Post([this, generation] {
            if (generation != generation_.load() || stopped_) return;
            autoReading_ = true;
            if (!host_.StartAllObjectsReading()) {
                // Nothing to read (no objects): the schedule goes on.
                autoReading_ = false;
                host_.AutomationChanged(ReadingFinished());
            }
        });
        return Change::kAutomation | Change::kCommands;
    });
}

void AutoReading::OnReaderAbsent() {
    Post([this]() -> Changes {
        core::AddJournalEntry(core::kJournalError, reading::kNoReaderCancelled);
        EndCountdown();
        if (ComputeNext(0) && scheduler_) scheduler_->Resume(readingTime_->instant);
        return Change::kAutomation | Change::kCommands;
    });
}

void AutoReading::OnReadingMissed() {
    Post([this]() -> Changes {
        EndCountdown();
        if (ComputeNext(0) && scheduler_) scheduler_->Resume(readingTime_->instant);
        return Change::kAutomation | Change::kCommands;
    });
}

// --- the user ---

Changes AutoReading::CancelCountdown() {
    StopScheduler();
    EndCountdown();
    // The reading skipped is the one counted down, even when its time went by while the user
    // reached for the button: the next one comes after it, not a whole cycle after now.
    const bool computed =
        readingTime_ ? ComputeNext(0, readingTime_->instant + 1.0) : ComputeNext(1);
    if (!computed) {
        prompt_.message(core::PromptIcon::kError, kError,
                        "Ошибка 466. Автоматическое считывание невозможно");
        return Change::kAutomation | Change::kCommands;
    }
    // The next reading of the schedule still comes: only this one was cancelled.
    return StartScheduler() | Change::kAutomation | Change::kCommands;
}

Changes AutoReading::HideCountdown() {
    countdownWindow_ = false;
    return Change::kAutomation;
}

Changes AutoReading::ReadingFinished() {
    const bool wasAuto = std::exchange(autoReading_, false);
    Changes c = Change::kAutomation | Change::kCommands;
    if (wasAuto || pending_) EndCountdown();
    if (settings_.autoread && !stopped_) {
        if (ComputeNext(0)) {
            if (scheduler_ && scheduler_->running())
                scheduler_->Resume(readingTime_->instant);
            else
                c |= StartScheduler();
        }
    }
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

Changes AutoReading::CloseTick() {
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

Changes AutoReading::CancelClose() {
    closeRunning_ = false;
    closeWindow_ = false;
    closeMessages_.clear();
    return Change::kAutomation;
}

Changes AutoReading::ShowWindowsAgain() {
    countdownWindow_ = pending_ && !countdownText_.empty();
    closeWindow_ = closeRunning_;
    return Change::kAutomation;
}

Changes AutoReading::HideClose() {
    closeWindow_ = false;
    return Change::kAutomation;
}

}  // namespace tv::window
