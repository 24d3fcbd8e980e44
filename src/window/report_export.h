#pragma once
// The export of the shown report from the main window: what the save dialog offers and how the
// result is told. The window runs the dialog and the export; the rules are here.
#include <filesystem>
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
