#include "export_command.h"

#include <QGuiApplication>

#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "core/datetime.h"
#include "exchange/workbook_export.h"
#include "report/report_assembly.h"
#include "report/report_output.h"
#include "session.h"
#include "ui/print_painter.h"
#include "window/print_dialog_model.h"

namespace {

using namespace tv;

constexpr int kBadArguments = 1;
constexpr int kAssemblyFailed = 10;
constexpr int kNothingToExport = 20;
constexpr int kNotWritten = 21;

// Fonts and the PDF writer need an application object, though no window is shown: the command
// line runs headless unless told otherwise.
int WritePdf(const std::string& path, const report::ReportHeading& heading,
             const analysis::ReportTabs& tabs, const std::filesystem::path& home) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static int argc = 1;
    static char name[] = "tankview-cli";
    static char* argv[] = {name, nullptr};
    QGuiApplication app(argc, argv);
    // The print dialog's choices of this program folder: margins, fonts, page numbers.
    const exchange::PrintSettings settings =
        window::LoadPrintSettings(core::SettingsFile(home / "Config.ini"));
    const int pages = ui::WriteReportPdf(path, heading, tabs, settings);
    if (pages > 0) std::cout << "Страниц: " << pages << "\n";
    return pages;
}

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
        ->check(CLI::IsMember({"xlsx", "ods", "pdf"}));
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
    if (options.format == "pdf") {
        if (report.tabs.visibleTabs().empty()) {
            session.prompt().message(core::PromptIcon::kWarning, "Внимание",
                                     "Нет данных для печати");
            return kNothingToExport;
        }
        if (WritePdf(options.output, heading, report.tabs, cli.home) > 0) return 0;
        session.prompt().message(core::PromptIcon::kError, "Ошибка", "Невозможно сохранить файл");
        return kNotWritten;
    }
    const auto target =
        options.format == "ods" ? exchange::ExportTarget::kCalc : exchange::ExportTarget::kExcel;
    const int rc = exchange::ExportReport(target, heading, report.tabs, options.output);
    if (rc == exchange::kExportDone) return 0;
    session.prompt().message(core::PromptIcon::kError, "Ошибка",
                             std::string(exchange::ExportMessage(target, rc)));
    return rc == exchange::kExportNoData ? kNothingToExport : kNotWritten;
}
