#pragma once
#include <CLI/CLI.hpp>

#include <cstdint>
#include <optional>
#include <string>

#include "object_cli.h"
#include "report/report_assembly.h"
#include "report/report_output.h"

namespace tv::cli {
class Session;
}

// tankview-cli report: the report tabs and the chart of one object for a period, as text, CSV or
// JSON.
struct ReportCommandOptions {
    uint32_t objectId = 0;
    std::string from;  // "dd.mm.yyyy hh:nn[:ss]"
    std::string to;
    std::string format = "text";
};

// Adds the command and its options to the program's command line.
CLI::App* AddReportCommand(CLI::App& app, ReportCommandOptions& options);

// Exit code: 0 the report was written; 1 bad arguments, no such object or a program folder that
// cannot be used; 10 + the assembly's code when it failed (11 the main database, 12 a sensor
// file's records, 13 a sensor file that cannot be opened).
int RunReportCommand(const CliContext& cli, const ReportCommandOptions& options);

// What `report` and `export` share: the period checked, the program folder started, the object
// found and its report built. Nullopt after the message, with the exit code in `exitCode` (1 bad
// arguments, 10 + the assembly's code). `command` names the command in the messages.
struct CliReport {
    tv::report::ReportHeading heading;
    tv::report::ObjectReport report;
};
std::optional<CliReport> BuildCliReport(tv::cli::Session& session, const char* command,
                                        uint32_t objectId, const std::string& from,
                                        const std::string& to, int& exitCode);
