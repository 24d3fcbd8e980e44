/*
 * Keeps the executable, the system automation and the restart plan for the main window. An empty
 * executable falls back to the running program's path. The automation is either the one passed in
 * or a desktop automation built on first use from the executable and the program folder. Each call
 * to updateOptions reads Config.ini again and combines it with the environment variable.
 * restartIfPending runs last and writes any failure to the journal.
 */
#include "window/program_services.h"

#include <cstdlib>

#include "core/journal.h"
#include "core/program_folder.h"
#include "core/translation.h"
#include "report/fleet_overview.h"
#include "update/description.h"
#include "update/server.h"

namespace tv::window {

void ProgramServices::setProgram(std::filesystem::path executable,
                                 platform::SystemAutomation* automation) {
    // An empty path falls back to the running program's own executable, so later users of
    // executable_ get a real path.
    executable_ = executable.empty() ? core::ExecutablePath("tankview") : std::move(executable);
    systemAutomation_ = automation;
}

platform::SystemAutomation& ProgramServices::systemAutomation() {
    if (systemAutomation_) return *systemAutomation_;
    // systemAutomation may be called before setProgram, so the path is filled here before the
    // desktop automation needs it.
    if (executable_.empty()) executable_ = core::ExecutablePath("tankview");
    // Built once and owned here. Later calls return the same object, unless setProgram has since
    // supplied an outside one, which is checked first.
    if (!ownAutomation_)
        ownAutomation_ =
            std::make_unique<platform::DesktopAutomation>(executable_, paths_.programFolder);
    return *ownAutomation_;
}

int ProgramServices::fleetStaleDays() const {
    return report::StaleDays(settings_);
}

UpdateWindowModel::Options ProgramServices::updateOptions() const {
    const std::filesystem::path exe =
        executable_.empty() ? core::ExecutablePath("tankview") : executable_;
    // The file as it is now: the settings dialog may have changed it.
    const core::SettingsFile file(paths_.programFolder / "Config.ini");
    // The environment variable is passed as it is, null when unset. The chosen server and any
    // refusal both go into the options.
    const update::ServerChoice server =
        update::UpdateServer(file, std::getenv(update::kUpdateServerVariable));
    // Aggregate order: the program's location (folder, executable, installed or not), the server,
    // the running version numbers, a default member, then the refusal.
    return {{paths_.programFolder, exe, core::IsInstalledProgram(exe)},
            server.server,
            update::ProgramVersionNumbers(),
            {},
            server.refusal};
}

void ProgramServices::restartIfPending(const RestartRunner& run) {
    if (!restart_.pending()) return;
    std::string error;
    // A supplied runner replaces RunRestart. Only RunRestart fills `error`, so a failing custom
    // runner is journaled with an empty reason.
    const bool started =
        run ? run(restart_) : update::RunRestart(restart_, paths_.programFolder, &error);
    if (!started)
        core::AddJournalEntry(core::kJournalError,
                              core::TranslateFormat("Перезапуск после обновления: {}", error));
}

}  // namespace tv::window
