#include "export_command.h"

#include <QGuiApplication>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "exchange/workbook_export.h"
#include "report_command.h"
#include "session.h"
#include "ui/print_painter.h"
#include "window/print_dialog_model.h"

namespace {

using namespace tv;

constexpr int kNothingToExport = 20;
constexpr int kNotWritten = 21;

// Qt's notes are English text for a developer: under cron, for one, every export would warn of
// the runtime folder a cron job has none of, which the PDF does not need. What the command did is
// told by its own message and exit code; only a fatal note, before Qt ends the process, is kept.
void KeepQtNotesOffTheErrorStream(QtMsgType type, const QMessageLogContext&, const QString& text) {
    if (type == QtFatalMsg) std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
}

// Fonts and the PDF writer need an application object, though no window is shown: the command
// line runs headless unless told otherwise.
int WritePdf(const std::string& path, const report::ReportHeading& heading,
             const analysis::ReportTabs& tabs, const std::filesystem::path& home,
             exchange::FileError& error) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    const QtMessageHandler previous = qInstallMessageHandler(KeepQtNotesOffTheErrorStream);
    struct Restore {
        QtMessageHandler handler;
        ~Restore() { qInstallMessageHandler(handler); }
    } restore{previous};
    static int argc = 1;
    static char name[] = "tankview-cli";
    static char* argv[] = {name, nullptr};
    QGuiApplication app(argc, argv);
    // The print dialog's choices of this program folder: margins, fonts, page numbers.
    const exchange::PrintSettings settings =
        window::LoadPrintSettings(core::SettingsFile(home / "Config.ini"));
    const int pages = ui::WriteReportPdf(path, heading, tabs, settings, &error);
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
    cli::Session session(cli);
    int rc = 0;
    const auto built =
        BuildCliReport(session, "export", options.objectId, options.from, options.to, rc);
    if (!built) return rc;
    const report::ReportHeading& heading = built->heading;
    const analysis::ReportTabs& tabs = built->report.tabs;
    if (options.format == "pdf") {
        if (tabs.visibleTabs().empty()) {
            session.prompt().message(core::PromptIcon::kWarning, "Внимание",
                                     "Нет данных для печати");
            return kNothingToExport;
        }
        exchange::FileError error;
        if (WritePdf(options.output, heading, tabs, cli.home, error) > 0) return 0;
        session.prompt().message(core::PromptIcon::kError, "Ошибка",
                                 exchange::WithFileError("Невозможно сохранить файл", error));
        return kNotWritten;
    }
    const auto target =
        options.format == "ods" ? exchange::ExportTarget::kCalc : exchange::ExportTarget::kExcel;
    exchange::FileError error;
    rc = exchange::ExportReport(target, heading, tabs, options.output, &error);
    if (rc == exchange::kExportDone) return 0;
    session.prompt().message(core::PromptIcon::kError, "Ошибка",
                             exchange::ExportMessage(target, rc, error));
    return rc == exchange::kExportNoData ? kNothingToExport : kNotWritten;
}
