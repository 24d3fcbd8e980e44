#pragma once
#include <CLI/CLI.hpp>

#include <cstdint>
#include <functional>
#include <string>

#include "object_cli.h"

// tankview-cli export: the report of one object, or the fleet overview, for a period as a
// spreadsheet (xlsx, ods) or a printed document (pdf), the same files the program's menus write.
struct ExportCommandOptions {
    uint32_t objectId = 0;
    bool fleet = false;  // the fleet overview in place of an object's report
    std::string from;    // "dd.mm.yyyy hh:nn[:ss]"
    std::string to;
    std::string format;  // xlsx, ods or pdf
    std::string output;
};

CLI::App* AddExportCommand(CLI::App& app, ExportCommandOptions& options);

// Exit code: 0 the file was written; 1 bad arguments, no such object or a program folder that
// cannot be used; 10 + the assembly's code when the report failed; 20 nothing to export (no
// report tab shown, no object in the fleet); 21 the file could not be written (an existing one
// stays as it was). With --fleet, a report that failed is 10 + its code as `fleet` says it, and
// the file is written all the same, that object's row saying why.
int RunExportCommand(const CliContext& cli, const ExportCommandOptions& options);
