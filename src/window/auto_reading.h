#pragma once
// The automatic reading as the main window shows it: the next reading time in the toolbar, the
// countdown of its last minute (the countdown window, or balloons while the window is in the
// tray), the pending reading that holds the window's controls back, the reading of all objects
// at the time, and the close countdown after a reading. The scheduler thread reports here
// through the window's thread; every operation returns what it changed.
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "core/prompt.h"
#include "core/settings.h"
#include "core/translation.h"
#include "reading/scheduler.h"
#include "window/changes.h"
#include "window/window_thread.h"

namespace tv::window {

inline constexpr const char* kAutoReadingCaption =
    core::TranslateLater("Автоматическое считывание");
inline constexpr const char* kCloseWindowsHint =
    core::TranslateLater("Закройте все открытые окна, несохраненные изменения будут потеряны");
inline constexpr const char* kCloseCaption = core::TranslateLater("Выход из программы");
inline constexpr int kCloseCountdownSeconds = 20;

// What the automatic reading asks of the main window model.
class AutoReadingHost {
  public:
    virtual ~AutoReadingHost() = default;
    // A reading of all objects, as the button starts it. False when none started.
    virtual bool startAllObjectsReading() = 0;
    // What changed on a call from the scheduler, on the window's thread.
    virtual void automationChanged(Changes changes) = 0;
};

class AutoReading : private reading::SchedulerHost {
  public:
    AutoReading(const core::Settings& settings, core::Prompt& prompt, WindowThread& thread,
                AutoReadingHost& host);
    ~AutoReading() override;

    // The scheduler's clock and sleep (tests run both without waiting).
    void setClock(std::function<reading::Instant()> clock,
                  reading::SchedulerThread::Wait wait = {});

    // At start: the next reading time; "Ошибка 465" when the settings form no schedule.
    Changes computeAtStart();
    // Once the window is shown: the countdown thread, when a time was computed.
    Changes startScheduler();
    // The settings dialog saved: the schedule afresh ("Ошибка 464"), or none.
    Changes settingsSaved();
    // The settings dialog stops the thread before it changes the scheduler task.
    void stopScheduler();
    // The window closes: no reading starts any more.
    void stop();

    // The countdown window's buttons.
    Changes cancelCountdown();  // "Отменить считывание"
    Changes hideCountdown();    // "Продолжить"

    // After any reading: the next time and the countdown thread again (automatic reading on),
    // the close countdown (automatic close on).
    Changes readingFinished();

    // The close countdown's one-second tick, and its buttons.
    Changes closeTick();
    Changes cancelClose();  // "Отмена"
    Changes hideClose();    // "Продолжить"
    // The window is back from the tray: the countdowns that run are shown again.
    Changes showWindowsAgain();

    void setReaderPresent(bool present) { readerPresent_ = present; }

    // A reading's message (its clock and battery warnings, its errors) while nobody may be there
    // to answer it: the reading was started by the schedule, or it runs (`readingRuns`) and the
    // program closes itself after it. Such a message goes to the journal and is shown without
    // holding anything up: with the close countdown, or as a notice (below). False when the
    // window shows it in its usual box, as it does for a reading pressed that could not start.
    bool unattended(const std::string& caption, const std::string& text, bool error,
                    bool readingRuns);
    // The messages of an unattended reading that ended without a close countdown to carry them,
    // once: for the tray's balloon, or a window that blocks nothing.
    std::optional<std::string> takeNotice() { return std::exchange(notice_, std::nullopt); }

    // --- what the window shows ---
    const std::optional<reading::ReadingTime>& readingTime() const { return readingTime_; }
    // The toolbar's label: the countdown while it runs, else the next reading time.
    std::string statusText() const;
    bool pending() const { return pending_; }
    const std::string& countdownText() const { return countdownText_; }
    bool countdownWindowShown() const { return countdownWindow_; }
    bool schedulerRunning() const;
    bool closeCountdownRunning() const { return closeRunning_; }
    bool closeWindowShown() const { return closeWindow_; }
    const std::string& closeText() const { return closeText_; }
    // The close countdown ran out: the window closes without the exit question.
    bool autoCloseDue() const { return autoClose_; }
    // A balloon to show once, when the window is in the tray: the countdown's first text, the
    // close countdown's start.
    std::optional<std::string> takeBalloon() { return std::exchange(balloon_, std::nullopt); }

  private:
    // SchedulerHost: on the scheduler thread; everything is posted to the window's thread.
    bool readerPresent() override { return readerPresent_.load(); }
    void onCountdownStart(const std::string& text) override;
    void onCountdownUpdate(const std::string& text) override;
    void onReadingDue() override;
    void onReaderAbsent() override;
    void onReadingMissed() override;
    // Runs `change` on the window's thread unless the countdown it belongs to was cancelled.
    void post(std::function<Changes()> change);

    // The next reading time from now (or from just after `after`, when that is later).
    bool computeNext(int skip, reading::Instant after = 0);
    void endCountdown();

    const core::Settings& settings_;
    core::Prompt& prompt_;
    WindowThread& thread_;
    AutoReadingHost& host_;
    std::function<reading::Instant()> clock_ = reading::NowInstant;
    reading::SchedulerThread::Wait wait_;

    std::optional<reading::ReadingTime> readingTime_;
    std::atomic<bool> readerPresent_{false};
    std::atomic<unsigned> generation_{0};
    bool pending_ = false;
    bool autoReading_ = false;  // the reading that runs was started by the schedule
    std::string countdownText_;
    bool countdownWindow_ = false;
    bool closeRunning_ = false;
    bool closeWindow_ = false;
    int closeValue_ = 0;
    std::string closeText_;
    // The messages of a reading that runs unattended, and of the one whose close countdown runs:
    // they are shown above it.
    std::string unattendedText_;
    std::string closeMessages_;
    std::optional<std::string> notice_;
    bool autoClose_ = false;
    std::optional<std::string> balloon_;
    bool stopped_ = false;
    // Last: its thread ends before anything it reports to goes.
    std::unique_ptr<reading::SchedulerThread> scheduler_;
};

}  // namespace tv::window
