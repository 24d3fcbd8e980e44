#include "export_command.h"

#include <iostream>
#include <string>
#include <vector>

#include "core/datetime.h"
#include "exchange/workbook_export.h"
#include "report/report_assembly.h"
#include "report/report_output.h"
#include "session.h"

namespace {

using namespace tv;

constexpr int kBadArguments = 1;
constexpr int kAssemblyFailed = 10;
constexpr int kNothingToExport = 20;
constexpr int kNotWritten = 21;

}  // namespace

CLI::App* AddExportCommand(CLI::App& app, ExportCommandOptions& options) {
    CLI::App* cmd = app.add_subcommand(
        "export", "write the report of an object to a spreadsheet (xlsx, ods) or a PDF file");
    cmd->add_option("--object", options.objectId, "ID of the object")->required();
    cmd->add_option("--from", options.from, "start of the period, \"dd.mm.yyyy hh:nn[:ss]\"")
        ->required();
    cmd->add_option("--to", options.to, "end of the period, \"dd.mm.yyyy hh:nn[:ss]\"")->required();
    cmd->add_option("--format", options.format, "xlsx, ods or pdf")
        ->required()
        ->check(CLI::IsMember({"xlsx", "ods"}));
    cmd->add_option("--output", options.output, "the file to write")->required();
    return cmd;
}

int RunExportCommand(const CliContext& cli, const ExportCommandOptions& options) {
    const auto from = core::ParseDateTime(options.from);
    const auto to = core::ParseDateTime(options.to);
    if (!from || !to) {
        std::cerr << "export: give the period as \"dd.mm.yyyy hh:nn[:ss]\"\n";
        return kBadArguments;
    }
    if (*from >= *to) {
        std::cerr << "export: the start of the period must be before its end\n";
        return kBadArguments;
    }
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
        std::cerr << "export: the report failed (code " << rc << ")\n";
        return kAssemblyFailed + rc;
    }
    const auto target =
        options.format == "ods" ? exchange::ExportTarget::kCalc : exchange::ExportTarget::kExcel;
    const int rc = exchange::ExportReport(target, heading, report.tabs, options.output);
    if (rc == exchange::kExportDone) return 0;
    session.prompt().message(core::PromptIcon::kError, "Ошибка",
                             std::string(exchange::ExportMessage(target, rc)));
    return rc == exchange::kExportNoData ? kNothingToExport : kNotWritten;
}
