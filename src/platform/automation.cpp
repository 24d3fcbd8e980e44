/*
 * Builds the Linux desktop's autostart entry and crontab task for one executable and program
 * folder, and tells whether a program started by cron would find a display. The task's command
 * carries the session variables captured when the object is made, so cron starts the program on
 * the same desktop. DesktopAutomation keeps in before_ the crontab as it was before the first
 * write of a change: deleteSchedulerTask clears it, addSchedulerTask keeps the earliest one, and
 * restoreSchedulerTask writes it back.
 */
#include "platform/automation.h"

#include <cstdlib>
#include <system_error>

#include "core/translation.h"
#include "platform/autostart.h"

namespace tv::platform {

SessionEnvironment CurrentSessionEnvironment() {
    SessionEnvironment env;
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "XDG_RUNTIME_DIR", "XAUTHORITY",
                             "DBUS_SESSION_BUS_ADDRESS"}) {
        const char* v = std::getenv(name);
        // Unset and empty variables are left out, so the command never sets a variable to nothing.
        if (v && *v) env.emplace_back(name, v);
    }
    return env;
}

std::string DesktopTaskCommand(const std::filesystem::path& executable,
                               const std::filesystem::path& programFolder,
                               const SessionEnvironment& env) {
    std::string command;
    // Each pair becomes NAME='value' before the command, which sh applies to that one command
    // only, e.g. DISPLAY=':0' 'exe' --home 'folder' --scheduled.
    for (const auto& [name, value] : env) command += name + "=" + ShellQuote(value) + " ";
    return command + ShellQuote(executable.string()) + " --home " +
           ShellQuote(programFolder.string()) + " " + kScheduledOption;
}

// An empty autostart folder means the one from this process's environment; when that is also
// empty, setAutostart returns false.
DesktopAutomation::DesktopAutomation(std::filesystem::path executable,
                                     std::filesystem::path programFolder, Crontab crontab,
                                     std::filesystem::path autostartFolder, SessionEnvironment env)
    : executable_(std::move(executable)),
      programFolder_(std::move(programFolder)),
      crontab_(std::move(crontab)),
      autostartFolder_(autostartFolder.empty() ? AutostartFolder() : std::move(autostartFolder)),
      env_(std::move(env)) {}

bool DesktopAutomation::setAutostart(bool on) {
    return platform::SetAutostart(autostartFolder_, on, executable_, programFolder_);
}

int DesktopAutomation::deleteSchedulerTask() {
    // Cleared first, so before_ holds a crontab only if this delete actually wrote one.
    before_.reset();
    return crontab_.setTaskLine(programFolder_, std::nullopt, &before_);
}

SchedulerOutcome DesktopAutomation::addSchedulerTask(const core::Settings& schedule) {
    NamedValues values{{core::Translate("путь к программе"), executable_.string()},
                       {core::Translate("путь к папке программы"), programFolder_.string()}};
    for (const auto& [name, value] : env_)
        values.emplace_back(core::TranslateFormat("переменная {}", name), value);
    if (std::string refused = CrontabRefusal(values); !refused.empty()) return {0, refused};
    const CronLine line = TaskLine(
        schedule, 1, DesktopTaskCommand(executable_, programFolder_, env_), programFolder_);
    if (!line.refused.empty()) return {0, line.refused};
    std::optional<std::string> replaced;
    const int rc = crontab_.setTaskLine(programFolder_, line.line, &replaced);
    // A delete earlier in the same change may already have saved the older crontab; keeping it
    // lets one restore undo both steps.
    if (!before_) before_ = std::move(replaced);
    return {rc, {}};
}

int DesktopAutomation::restoreSchedulerTask() {
    if (!before_) return 0;
    const int rc = crontab_.write(*before_);
    // Kept after a failed write so that the restore can be tried again.
    if (rc == 0) before_.reset();
    return rc;
}

std::optional<std::string> MissingDisplay() {
    auto env = [](const char* name) -> std::string {
        const char* v = std::getenv(name);
        return v ? v : "";
    };
    const std::string qpa = env("QT_QPA_PLATFORM");
    // Qt platforms that draw into memory need no display.
    if (qpa == "offscreen" || qpa == "minimal") return std::nullopt;
    std::error_code ec;
    const std::string wayland = env("WAYLAND_DISPLAY");
    if (!wayland.empty()) {
        // A relative name is a socket in XDG_RUNTIME_DIR, e.g. wayland-0 becomes
        // $XDG_RUNTIME_DIR/wayland-0. An error from exists counts as no socket.
        const std::filesystem::path socket =
            wayland.front() == '/' ? std::filesystem::path(wayland)
                                   : std::filesystem::path(env("XDG_RUNTIME_DIR")) / wayland;
        if (std::filesystem::exists(socket, ec)) return std::nullopt;
    }
    const std::string x = env("DISPLAY");
    if (!x.empty()) {
        // ":0" or ":0.0" is a local socket; a display on another host cannot be checked here.
        if (x.front() != ':') return std::nullopt;
        // This is the number between the colon and the first dot: ":0.0" gives "0", and ":10"
        // gives "10".
        const std::string number =
            x.substr(1, x.find('.') == std::string::npos ? std::string::npos : x.find('.') - 1);
        if (std::filesystem::exists("/tmp/.X11-unix/X" + number, ec)) return std::nullopt;
    }
    if (wayland.empty() && x.empty()) return "DISPLAY and WAYLAND_DISPLAY are not set";
    return "no display at DISPLAY=" + x + " WAYLAND_DISPLAY=" + wayland;
}

}  // namespace tv::platform
