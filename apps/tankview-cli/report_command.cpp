#include "report_command.h"

#include <iostream>
#include <string>
#include <vector>

#include "core/datetime.h"
#include "report/report_assembly.h"
#include "report/report_output.h"
#include "session.h"

namespace {

using namespace tv;

constexpr int kBadArguments = 1;
constexpr int kAssemblyFailed = 10;

const char* FailureText(report::ReportResult result) {
    switch (result) {
        case report::ReportResult::kMainDbFailed:
            return "the main database could not be read";
        case report::ReportResult::kSensorDbFailed:
            return "the records of a sensor file could not be read";
        case report::ReportResult::kSensorOpenFailed:
            return "a sensor file could not be opened";
        default:
            return "the report failed";
    }
}

}  // namespace

CLI::App* AddReportCommand(CLI::App& app, ReportCommandOptions& options) {
    CLI::App* report = app.add_subcommand("report", "print the reports and the chart of an object");
    report->add_option("--object", options.objectId, "ID of the object")->required();
    report->add_option("--from", options.from, "start of the period, \"dd.mm.yyyy hh:nn[:ss]\"")
        ->required();
    report->add_option("--to", options.to, "end of the period, \"dd.mm.yyyy hh:nn[:ss]\"")
        ->required();
    report->add_option("--format", options.format, "text (default), csv or json")
        ->check(CLI::IsMember(std::vector<std::string>(report::kReportFormatNames.begin(),
                                                       report::kReportFormatNames.end())));
    return report;
}

std::optional<CliReport> BuildCliReport(cli::Session& session, const char* command,
                                        uint32_t objectId, const std::string& fromText,
                                        const std::string& toText, int& exitCode) {
    exitCode = kBadArguments;
    const auto from = core::ParseDateTime(fromText);
    const auto to = core::ParseDateTime(toText);
    if (!from || !to) {
        std::cerr << command << ": give the period as \"dd.mm.yyyy hh:nn[:ss]\"\n";
        return std::nullopt;
    }
    if (*from >= *to) {
        std::cerr << command << ": the start of the period must be before its end\n";
        return std::nullopt;
    }
    // One running copy per program folder, and a main database of the current version.
    if (!session.start(false)) return std::nullopt;
    const auto objects = session.objects();
    if (!objects) return std::nullopt;
    const auto row = session.find(*objects, objectId);
    if (!row) return std::nullopt;

    CliReport out;
    out.heading = {objectId, (*objects)[*row].Name, {*from, *to}};
    report::ReportRequest request;
    request.objectId = objectId;
    request.period = out.heading.period;
    if (const report::ReportResult rc =
            report::AssembleObjectReport(session.paths(), request, out.report);
        rc != report::ReportResult::kOk) {
        std::cerr << command << ": " << FailureText(rc) << " (code " << core::ResultCode(rc)
                  << ")\n";
        exitCode = kAssemblyFailed + core::ResultCode(rc);
        return std::nullopt;
    }
    exitCode = 0;
    return out;
}

int RunReportCommand(const CliContext& cli, const ReportCommandOptions& options) {
    const auto format = report::ParseReportFormat(options.format);
    if (!format) {
        std::cerr << "report: the format is text, csv or json\n";
        return kBadArguments;
    }
    cli::Session session(cli);
    int rc = 0;
    const auto built =
        BuildCliReport(session, "report", options.objectId, options.from, options.to, rc);
    if (!built) return rc;
    report::WriteReport(std::cout, *format, built->heading, built->report);
    return 0;
}
