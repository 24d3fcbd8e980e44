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
    virtual bool SetAutostart(bool on) = 0;
    // 0 or the error code of the scheduler's command.
    virtual int DeleteSchedulerTask() = 0;
    virtual int AddSchedulerTask(const core::Settings& schedule) = 0;
};

// The variables that let a program started by cron reach the desktop of the session that set
// the task up: DISPLAY, WAYLAND_DISPLAY, XDG_RUNTIME_DIR, XAUTHORITY, DBUS_SESSION_BUS_ADDRESS.
using SessionEnvironment = std::vector<std::pair<std::string, std::string>>;
SessionEnvironment CurrentSessionEnvironment();

// The desktop program's command in the task: the session's variables, the executable, its
// program folder and --scheduled.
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
    bool SetAutostart(bool on) override;
    int DeleteSchedulerTask() override;
    int AddSchedulerTask(const core::Settings& schedule) override;

  private:
    std::filesystem::path executable_, programFolder_;
    Crontab crontab_;
    std::filesystem::path autostartFolder_;
    SessionEnvironment env_;
};

// Why a program started by cron would find no desktop to show its window on; nullopt when it
// finds one (a Wayland or X11 socket of the variables, or Qt's offscreen platform).
std::optional<std::string> MissingDisplay();

}  // namespace tv::platform
