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

const char* FailureText(int code) {
    switch (code) {
        case report::kReportMainDbFailed:
            return "the main database could not be read";
        case report::kReportSensorDbFailed:
            return "the records of a sensor file could not be read";
        case report::kReportSensorOpenFailed:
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

int RunReportCommand(const CliContext& cli, const ReportCommandOptions& options) {
    const auto from = core::ParseDateTime(options.from);
    const auto to = core::ParseDateTime(options.to);
    if (!from || !to) {
        std::cerr << "report: give the period as \"dd.mm.yyyy hh:nn[:ss]\"\n";
        return kBadArguments;
    }
    if (*from >= *to) {
        std::cerr << "report: the start of the period must be before its end\n";
        return kBadArguments;
    }
    const auto format = report::ParseReportFormat(options.format);
    if (!format) {
        std::cerr << "report: the format is text, csv or json\n";
        return kBadArguments;
    }
    // One running copy per program folder, and a main database of the current version.
    cli::Session session(cli);
    if (!session.start(false)) return kBadArguments;
    const auto objects = session.objects();
    if (!objects) return kBadArguments;
    const auto row = session.find(*objects, options.objectId);
    if (!row) return kBadArguments;

    const report::ReportHeading heading{options.objectId, (*objects)[*row].Name, {*from, *to}};
    report::ReportRequest request;
    request.objectId = options.objectId;
    request.period = heading.period;
    report::ObjectReport report;
    if (const int rc = report::AssembleObjectReport(session.paths(), request, report); rc != 0) {
        std::cerr << "report: " << FailureText(rc) << " (code " << rc << ")\n";
        return kAssemblyFailed + rc;
    }
    report::WriteReport(std::cout, *format, heading, report);
    return 0;
}
