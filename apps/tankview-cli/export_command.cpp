#include "export_command.h"

#include <iostream>
#include <string>
#include <vector>

#include "core/file_replacement.h"
#include "core/translation.h"
#include "exchange/print_job.h"
#include "exchange/workbook_export.h"
#include "platform/command.h"
#include "report_command.h"
#include "session.h"
#include "window/chart_view_model.h"
#include "window/print_dialog_model.h"

namespace {

using namespace tv;
using core::Translate;
using core::TranslateFormat;

constexpr int kNothingToExport = 20;
constexpr int kNotWritten = 21;

// The printed pages are drawn by tankview-pdf from this program's folder: drawing needs Qt Gui,
// which the command line does not link, so that a reading or a report runs on a machine without
// display libraries. The pages are the print dialog's, laid out with its choices of this program
// folder (margins, fonts, page numbers), in this program's language (the title, the tables' names,
// the page numbers), with the object's chart as the print dialog offers it (the lines ticked in
// its legend) where it has any; the file is written here, as every export writes it.
// The number of pages, or 0 after the message.
int WritePdf(const CliContext& cli, core::Prompt& prompt, const std::string& path,
             const report::ReportHeading& heading, const analysis::ReportTabs& tabs,
             const exchange::PrintChart& chart) {
    // A target that may not be replaced is refused before anything is drawn.
    core::FileReplacement file(path);
    const auto fileError = [&] {
        prompt.message(core::PromptIcon::kError, Translate("Ошибка"),
                       core::WithFileError(Translate("Невозможно сохранить файл"), file.error()));
        return 0;
    };
    if (!file.ok()) return fileError();
    const exchange::PrintSettings settings =
        window::LoadPrintSettings(core::SettingsFile(cli.home / "Config.ini"));
    const std::filesystem::path program = cli.executable.parent_path() / "tankview-pdf";
    const platform::CommandResult drawn = platform::RunCommand(
        {program.string(), std::string("--lang=") + core::LanguageCode(core::CurrentLanguage())},
        exchange::EncodePrintJob(heading, tabs, settings, chart.series.empty() ? nullptr : &chart));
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

}  // namespace

CLI::App* AddExportCommand(CLI::App& app, ExportCommandOptions& options) {
    CLI::App* cmd = app.add_subcommand(
        "export", Translate("записать отчёт объекта в электронную таблицу (xlsx, ods) или в "
                            "файл PDF"));
    cmd->add_option("--object", options.objectId, Translate("ID объекта"))->required();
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
        if (WritePdf(cli, session.prompt(), options.output, heading, tabs, chart.toPrint()) > 0)
            return 0;
        return kNotWritten;
    }
    const auto target =
        options.format == "ods" ? exchange::ExportTarget::kCalc : exchange::ExportTarget::kExcel;
    core::FileError error;
    const exchange::ExportResult exported =
        exchange::ExportReport(target, heading, tabs, options.output, &error);
    if (exported == exchange::ExportResult::kDone) return 0;
    session.prompt().message(core::PromptIcon::kError, Translate("Ошибка"),
                             exchange::ExportMessage(target, exported, error));
    return exported == exchange::ExportResult::kNoData ? kNothingToExport : kNotWritten;
}
