#pragma once
// The main window's dealings with the program itself: its executable and the system services
// that start it (crontab, autostart), the update window's options, the restart after an update,
// and the fleet overview's warning age from the settings.
#include <filesystem>
#include <functional>
#include <memory>

#include "core/settings.h"
#include "platform/automation.h"
#include "store/paths.h"
#include "update/restart.h"
#include "window/update_window_model.h"

namespace tv::window {

class ProgramServices {
  public:
    // `settings`: the program folder's Config.ini, which the model keeps.
    ProgramServices(const store::DataPaths& paths, const core::SettingsFile& settings)
        : paths_(paths), settings_(settings) {}

    // The executable that the autostart entry, the scheduler task and the update concern (this
    // process's when empty), and what changes the crontab and the autostart folder (the
    // desktop's when null, made when first needed).
    void setProgram(std::filesystem::path executable, platform::SystemAutomation* automation);
    platform::SystemAutomation& systemAutomation();
    // What the update window checks: this program, its folder, and the update server that
    // Config.ini or the environment names.
    UpdateWindowModel::Options updateOptions() const;
    // Days without a reading after which the fleet overview warns of a sensor.
    int fleetStaleDays() const;
    // An update installed and waiting for the program to end.
    update::RestartPlan& restartPlan() { return restart_; }
    const update::RestartPlan& restartPlan() const { return restart_; }
    using RestartRunner = std::function<bool(const update::RestartPlan&)>;
    // The very last step, after the main window's shutDown: with an update waiting, the new
    // executable is started once this process is gone (by `run` when given). A failure goes to
    // the journal.
    void restartIfPending(const RestartRunner& run = {});

  private:
    const store::DataPaths& paths_;
    const core::SettingsFile& settings_;
    std::filesystem::path executable_;
    platform::SystemAutomation* systemAutomation_ = nullptr;
    std::unique_ptr<platform::SystemAutomation> ownAutomation_;
    update::RestartPlan restart_;
};

}  // namespace tv::window
