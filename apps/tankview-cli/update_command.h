#pragma once
// tankview-cli update check|install and tankview-cli firmware: the program update and the
// reader's firmware update of the desktop program's windows, on the standard streams.
#include <string>

#include "object_cli.h"

namespace CLI {
class App;
}

struct UpdateCommandOptions {
    std::string executable;  // the executable to replace; empty: the program folder's tankview
    std::string firmwareFile;
    std::string port;  // empty: find the reader
};

struct UpdateCommands {
    CLI::App* check;
    CLI::App* install;
    CLI::App* firmware;
};

UpdateCommands AddUpdateCommands(CLI::App& app, UpdateCommandOptions& options);

// Exit codes: 0 an update exists; 2 none; 1 the server could not be asked.
int RunUpdateCheck(const CliContext& cli);
// Exit codes: 0 installed; 2 no update; 1 failed or refused (the message has been printed).
int RunUpdateInstall(const CliContext& cli, const UpdateCommandOptions& options);
// Exit codes: 0 the reader took the firmware; 1 a file error, no reader, or the transfer failed.
int RunFirmware(const CliContext& cli, const UpdateCommandOptions& options);
