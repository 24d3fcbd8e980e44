#pragma once
// What the program leaves in the system so that it reads without anyone at the desk: the
// autostart entry and the scheduler task. The settings dialog changes them through this
// interface (tests give it a fake).
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/settings.h"
#include "platform/crontab.h"

namespace tv::platform {

class SystemAutomation {
  public:
    virtual ~SystemAutomation() = default;
    // False when the entry could not be written or removed.
    virtual bool setAutostart(bool on) = 0;
    // 0 or the error code of the scheduler's command. A delete begins a change of the task that
    // restoreSchedulerTask undoes.
    virtual int deleteSchedulerTask() = 0;
    virtual SchedulerOutcome addSchedulerTask(const core::Settings& schedule) = 0;
    // Puts the task back as it was before the change (the settings that describe the new task
    // could not be saved). 0 or the error code of the scheduler's command.
    virtual int restoreSchedulerTask() = 0;
};

// The variables that let a program started by cron reach the desktop of the session that set
// the task up: DISPLAY, WAYLAND_DISPLAY, XDG_RUNTIME_DIR, XAUTHORITY, DBUS_SESSION_BUS_ADDRESS.
using SessionEnvironment = std::vector<std::pair<std::string, std::string>>;
SessionEnvironment CurrentSessionEnvironment();

// The desktop program's command in the task: the session's variables, the executable, its
// program folder and --scheduled. A value with a line break cannot be carried by a crontab line:
// addSchedulerTask refuses it.
std::string DesktopTaskCommand(const std::filesystem::path& executable,
                               const std::filesystem::path& programFolder,
                               const SessionEnvironment& env);

// The option the task passes: the program reads only when a reading is due, and closes at once
// otherwise.
inline constexpr const char* kScheduledOption = "--scheduled";

// The desktop program on Linux: the crontab and the XDG autostart entry. The task starts the
// program a minute before the reading time.
class DesktopAutomation : public SystemAutomation {
  public:
    DesktopAutomation(std::filesystem::path executable, std::filesystem::path programFolder,
                      Crontab crontab = Crontab(), std::filesystem::path autostartFolder = {},
                      SessionEnvironment env = CurrentSessionEnvironment());
    bool setAutostart(bool on) override;
    int deleteSchedulerTask() override;
    SchedulerOutcome addSchedulerTask(const core::Settings& schedule) override;
    int restoreSchedulerTask() override;

  private:
    std::filesystem::path executable_, programFolder_;
    Crontab crontab_;
    std::filesystem::path autostartFolder_;
    SessionEnvironment env_;
    // The crontab before the change, when the change wrote it.
    std::optional<std::string> before_;
};

// Why a program started by cron would find no desktop to show its window on; nullopt when it
// finds one (a Wayland or X11 socket of the variables, or Qt's offscreen platform).
std::optional<std::string> MissingDisplay();

}  // namespace tv::platform
