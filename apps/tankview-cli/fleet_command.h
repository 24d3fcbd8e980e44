#pragma once
#include <CLI/CLI.hpp>

#include <optional>
#include <string>

#include "object_cli.h"
#include "report/fleet_overview.h"

namespace tv::cli {
class Session;
}

// tankview-cli fleet: one row per object for a period, as text, CSV or JSON.
struct FleetCommandOptions {
    std::string from;  // "dd.mm.yyyy hh:nn[:ss]"
    std::string to;
    std::string format = "text";
};

// Adds the command and its options to the program's command line.
CLI::App* AddFleetCommand(CLI::App& app, FleetCommandOptions& options);

// Exit code: 0 the overview was written; 1 bad arguments, a program folder that cannot be used or
// an object list that cannot be read; 10 + the assembly's code (11 to 13, as `report`) when the
// report of an object could not be built: the overview is written all the same, that object's
// row saying why.
int RunFleetCommand(const CliContext& cli, const FleetCommandOptions& options);

// The overview of the period, its rows in the window's default order (drains first); nullopt after
// saying why (a period that is not one, a program folder that cannot be used, an object list that
// cannot be read), which is exit code 1. `command` begins the messages.
std::optional<tv::report::FleetOverview> BuildCliFleet(const CliContext& cli,
                                                       tv::cli::Session& session,
                                                       const char* command, const std::string& from,
                                                       const std::string& to);

// Names on the error stream each object whose report could not be built, and answers the exit
// code of the first: 10 + the assembly's code, or 0 when every report was built.
int FailedFleetRows(const char* command, const tv::report::FleetOverview& overview);
