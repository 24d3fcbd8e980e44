#pragma once
#include <CLI/CLI.hpp>

#include <string>

#include "object_cli.h"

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
