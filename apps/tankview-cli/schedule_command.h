#pragma once
// tankview-cli schedule: the scheduler task of a machine without a desktop. The same crontab
// line as the desktop program's (tagged TankviewAutomation and the program folder) runs
// `tankview-cli read --all --due` at the reading time; the journal is its log.
#include <optional>
#include <string>

#include "object_cli.h"

namespace CLI {
class App;
}

struct ScheduleCommandOptions {
    std::optional<int> weekly;   // 1 Monday .. 7 Sunday
    std::optional<int> monthly;  // 1 .. 31
    bool daily = false;
    std::string time;  // "hh:mm"
};

struct ScheduleCommands {
    CLI::App* show;
    CLI::App* install;
    CLI::App* remove;
};

ScheduleCommands AddScheduleCommand(CLI::App& app, ScheduleCommandOptions& options);

// Exit codes: 0 done; 1 bad arguments, no program folder, or the crontab failed (its code is
// printed).
int RunScheduleShow(const CliContext& cli);
int RunScheduleInstall(const CliContext& cli, const ScheduleCommandOptions& options);
int RunScheduleRemove(const CliContext& cli);

// read --due: true when a reading of the folder's schedule is due now.
bool ScheduledReadingDue(const CliContext& cli);
