#pragma once
// The export of the shown report from the main window: what the save dialog offers, the export
// itself and how the result is told. The window runs the save dialog and opens the folder.
#include <filesystem>
#include <optional>
#include <string>

#include "core/prompt.h"
#include "exchange/workbook_export.h"
#include "report/report_output.h"

namespace tv::window {

class MainWindowModel;

struct ExportDialog {
    std::string title;          // "Экспорт отчета"
    std::string suggestedName;  // without extension
    std::string filter;         // the target's files, then all files
    std::string extension;      // the target's, without the dot
};

ExportDialog ExportDialogOf(exchange::ExportTarget target, const report::ReportHeading& heading);
// The same offering a file of the given name (without extension).
ExportDialog ExportDialogOf(exchange::ExportTarget target, std::string suggestedName);

// The target's entry of the menu "Экспорт отчетов": "Excel (.xlsx)", "OpenDocument (.ods)".
std::string ExportMenuName(exchange::ExportTarget target);

// A target of "Экспорт отчетов" chosen: the save dialog for the shown report, or nullopt after
// "Нет данных для экспорта" when no shown tab goes to a workbook.
std::optional<ExportDialog> StartExport(const MainWindowModel& model, exchange::ExportTarget target,
                                        core::Prompt& prompt);

struct ExportOutcome {
    std::filesystem::path file;  // the chosen file with the target's extension
    bool openFolder = false;     // the export is done and the user asked to see its folder
};
// The shown report written to the file the user chose, and the result told (TellExportResult).
ExportOutcome ExportShownReport(const MainWindowModel& model, exchange::ExportTarget target,
                                const std::filesystem::path& chosen, core::Prompt& prompt);

// The chosen file with the target's extension added when the user typed none.
std::filesystem::path WithExportExtension(const std::filesystem::path& chosen,
                                          exchange::ExportTarget target);

// The object and period the main window shows: the selected object's name (empty when none) and
// the two pickers.
report::ReportHeading ShownReportHeading(const MainWindowModel& model);

// Whether any shown tab goes to a workbook.
bool HasExportableTab(const MainWindowModel& model);

// Tells the result of an export: the message of a failure, or for a finished export the question
// whether to open the folder of the file, and with a failure the file and why when known. True
// when the folder is to be opened.
bool TellExportResult(exchange::ExportTarget target, exchange::ExportResult result,
                      core::Prompt& prompt, const exchange::FileError& error = {});
// The desktop could not open the folder of an exported file: where it is, and what opens it.
void FolderNotOpened(core::Prompt& prompt, const std::filesystem::path& folder);

}  // namespace tv::window
