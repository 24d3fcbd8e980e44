#include "export_command.h"

#include <iostream>
#include <string>
#include <vector>

#include "core/file_replacement.h"
#include "core/translation.h"
#include "exchange/print_job.h"
#include "exchange/table_document.h"
#include "exchange/workbook_export.h"
#include "fleet_command.h"
#include "platform/command.h"
#include "report_command.h"
#include "session.h"
#include "window/chart_view_model.h"
#include "window/print_dialog_model.h"

namespace {

using namespace tv;
using core::Translate;
using core::TranslateFormat;

constexpr int kBadArguments = 1;
constexpr int kNothingToExport = 20;
constexpr int kNotWritten = 21;

// The printed pages are drawn by tankview-pdf from this program's folder: drawing needs Qt Gui,
// which the command line does not link, so that a reading or a report runs on a machine without
// display libraries. The pages are the print dialog's, laid out with its choices of this program
// folder (margins, fonts, page numbers), in this program's language (the title, the tables' names,
// the page numbers), with the object's chart as the print dialog offers it (the lines ticked in
// its legend) where it has any; `job` is the report's or the fleet overview's. The file is
// written here, as every export writes it.
// The number of pages, or 0 after the message.
int WritePdf(const CliContext& cli, core::Prompt& prompt, const std::string& path,
             const std::string& job) {
    // A target that may not be replaced is refused before anything is drawn.
    core::FileReplacement file(path);
    const auto fileError = [&] {
        prompt.message(core::PromptIcon::kError, Translate("Ошибка"),
                       core::WithFileError(Translate("Невозможно сохранить файл"), file.error()));
        return 0;
    };
    if (!file.ok()) return fileError();
    const std::filesystem::path program = cli.executable.parent_path() / "tankview-pdf";
    const platform::CommandResult drawn = platform::RunCommand(
        {program.string(), std::string("--lang=") + core::LanguageCode(core::CurrentLanguage())},
        job);
    std::cerr << drawn.err;  // nothing, unless Qt ended it
    const auto answer = exchange::DecodePdfAnswer(drawn.out);
    if (drawn.code != 0 || !answer) {
        const std::string why =
            drawn.code == 127
                ? TranslateFormat("Не удалось запустить программу «{}»", program.string())
                : TranslateFormat("Программа «{}» не создала PDF", program.string());
        prompt.message(core::PromptIcon::kError, Translate("Ошибка"),
                       Translate("Невозможно сохранить файл") + "\n" + why);
        return 0;
    }
    if (!file.write(answer->pdf)) return fileError();
    std::cout << TranslateFormat("Страниц: {}", answer->pages) << "\n";
    return answer->pages;
}

exchange::PrintSettings StoredPrintSettings(const CliContext& cli) {
    return window::LoadPrintSettings(core::SettingsFile(cli.home / "Config.ini"));
}

exchange::ExportTarget TargetOf(const std::string& format) {
    return format == "ods" ? exchange::ExportTarget::kCalc : exchange::ExportTarget::kExcel;
}

// The workbook's result as the exit code, after its message.
int Exported(core::Prompt& prompt, exchange::ExportTarget target, exchange::ExportResult result,
             const core::FileError& error) {
    if (result == exchange::ExportResult::kDone) return 0;
    prompt.message(core::PromptIcon::kError, Translate("Ошибка"),
                   exchange::ExportMessage(target, result, error));
    return result == exchange::ExportResult::kNoData ? kNothingToExport : kNotWritten;
}

// The fleet overview of the period in one sheet or one printed table; the objects whose report
// failed are named and give the exit code, as `fleet` gives it, once the file is written.
int ExportFleet(const CliContext& cli, const ExportCommandOptions& options) {
    cli::Session session(cli);
    const auto overview = BuildCliFleet(cli, session, "export", options.from, options.to);
    if (!overview) return kBadArguments;
    if (overview->rows.empty()) {
        session.prompt().message(core::PromptIcon::kWarning, Translate("Внимание"),
                                 Translate("Нет данных для экспорта"));
        return kNothingToExport;
    }
    if (options.format == "pdf") {
        const std::string job = exchange::EncodeDocumentJob(exchange::FleetDocument(*overview),
                                                            StoredPrintSettings(cli));
        if (WritePdf(cli, session.prompt(), options.output, job) <= 0) return kNotWritten;
    } else {
        const auto target = TargetOf(options.format);
        core::FileError error;
        if (const int rc =
                Exported(session.prompt(), target,
                         exchange::ExportFleet(target, *overview, options.output, &error), error);
            rc != 0)
            return rc;
    }
    return FailedFleetRows("export", *overview);
}

}  // namespace

CLI::App* AddExportCommand(CLI::App& app, ExportCommandOptions& options) {
    CLI::App* cmd = app.add_subcommand(
        "export", Translate("записать отчёт объекта или сводку по автопарку в электронную "
                            "таблицу (xlsx, ods) или в файл PDF"));
    CLI::Option* object = cmd->add_option("--object", options.objectId, Translate("ID объекта"));
    CLI::Option* fleet = cmd->add_flag("--fleet", options.fleet,
                                       Translate("сводка по автопарку вместо отчёта объекта"));
    object->excludes(fleet);
    // One of the two says what is written.
    cmd->parse_complete_callback([object, fleet] {
        if (object->count() == 0 && fleet->count() == 0)
            throw CLI::RequiredError("--object or --fleet");
    });
    cmd->add_option("--from", options.from, Translate("начало периода, \"dd.mm.yyyy hh:nn[:ss]\""))
        ->required();
    cmd->add_option("--to", options.to, Translate("конец периода, \"dd.mm.yyyy hh:nn[:ss]\""))
        ->required();
    cmd->add_option("--format", options.format, Translate("xlsx, ods или pdf"))
        ->required()
        ->check(CLI::IsMember({"xlsx", "ods", "pdf"}));
    cmd->add_option("--output", options.output, Translate("файл, в который записать"))->required();
    return cmd;
}

int RunExportCommand(const CliContext& cli, const ExportCommandOptions& options) {
    if (options.fleet) return ExportFleet(cli, options);
    cli::Session session(cli);
    int rc = 0;
    auto built = BuildCliReport(session, "export", options.objectId, options.from, options.to, rc);
    if (!built) return rc;
    const report::ReportHeading& heading = built->heading;
    const analysis::ReportTabs& tabs = built->report.tabs;
    if (options.format == "pdf") {
        if (tabs.visibleTabs().empty()) {
            session.prompt().message(core::PromptIcon::kWarning, Translate("Внимание"),
                                     Translate("Нет данных для печати"));
            return kNothingToExport;
        }
        // The chart as the window's chart view shows it for this report.
        window::ChartViewModel chart;
        chart.show(&built->report.chart, built->report.axes,
                   {heading.period.from, heading.period.to});
        const exchange::PrintChart printed = chart.toPrint();
        const std::string job = exchange::EncodePrintJob(
            heading, tabs, StoredPrintSettings(cli), printed.series.empty() ? nullptr : &printed);
        if (WritePdf(cli, session.prompt(), options.output, job) > 0) return 0;
        return kNotWritten;
    }
    const auto target = TargetOf(options.format);
    core::FileError error;
    return Exported(session.prompt(), target,
                    exchange::ExportReport(target, heading, tabs, options.output, &error), error);
}
