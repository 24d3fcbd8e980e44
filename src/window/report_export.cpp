/*
 * Helpers for exporting the shown report. StartExport refuses when no visible tab can be exported
 * and otherwise gives the save dialog's settings. After a path is chosen, ExportShownReport adds
 * the target's extension if none was given, writes the file through ExportReport, and asks whether
 * to open the folder. FolderNotOpened covers a folder that could not be opened. Extensions and
 * menu names are looked up by the target's enum value as an index.
 */
#include "window/report_export.h"

#include "core/translation.h"
#include "exchange/workbook.h"
#include "window/main_window_model.h"

namespace tv::window {

using exchange::ExportTarget;

ExportDialog ExportDialogOf(ExportTarget target, const report::ReportHeading& heading) {
    return ExportDialogOf(target, exchange::SuggestedExportName(heading));
}

ExportDialog ExportDialogOf(ExportTarget target, std::string suggestedName) {
    // The filter reads "." ext " (*." ext ")", then ";;" and the all-files entry. With ext "csv"
    // it starts ".csv (*.csv);;".
    const std::string ext(exchange::kExportExtensions[static_cast<size_t>(target)]);
    return {core::Translate("Экспорт отчета"), std::move(suggestedName),
            "." + ext + " (*." + ext + ");;" + core::Translate("Все файлы (*)"), ext};
}

std::filesystem::path WithExportExtension(const std::filesystem::path& chosen,
                                          ExportTarget target) {
    // Any extension is kept, even a different one: "report.txt" stays, while "report" becomes
    // "report." plus the target's extension.
    if (chosen.has_extension()) return chosen;
    std::filesystem::path p = chosen;
    p += "." + std::string(exchange::kExportExtensions[static_cast<size_t>(target)]);
    return p;
}

report::ReportHeading ShownReportHeading(const MainWindowModel& model) {
    report::ReportHeading heading;
    // With no shown object, the id and name keep their defaults. The period is always filled.
    if (const store::ObjectEntry* entry = model.objectList().shown()) {
        heading.objectId = entry->ID;
        heading.objectName = entry->Name;
    }
    heading.period = {model.period().start(), model.period().end()};
    return heading;
}

bool HasExportableTab(const MainWindowModel& model) {
    // Without a selected object (a negative index), nothing is exportable, whatever the tabs hold.
    if (model.objectList().selected() < 0) return false;
    for (analysis::ReportTab tab : model.shownReport().report().tabs.visibleTabs())
        if (exchange::Exported(tab)) return true;
    return false;
}

std::string ExportMenuName(ExportTarget target) {
    return std::string(exchange::kExportMenuNames[static_cast<size_t>(target)]);
}

std::optional<ExportDialog> StartExport(const MainWindowModel& model, ExportTarget target,
                                        core::Prompt& prompt) {
    if (!HasExportableTab(model)) {
        TellExportResult(target, exchange::ExportResult::kNoData, prompt);
        return std::nullopt;
    }
    return ExportDialogOf(target, ShownReportHeading(model));
}

ExportOutcome ExportShownReport(const MainWindowModel& model, ExportTarget target,
                                const std::filesystem::path& chosen, core::Prompt& prompt) {
    // outcome.file holds the completed path, so the caller sees the name that was actually
    // written.
    ExportOutcome outcome{WithExportExtension(chosen, target)};
    exchange::FileError error;
    const exchange::ExportResult result = exchange::ExportReport(
        target, ShownReportHeading(model), model.shownReport().report().tabs, outcome.file, &error);
    // openFolder is true only after a successful export and a Yes answer.
    outcome.openFolder = TellExportResult(target, result, prompt, error);
    return outcome;
}

bool TellExportResult(ExportTarget target, exchange::ExportResult result, core::Prompt& prompt,
                      const exchange::FileError& error) {
    // Any result other than kDone shows an error built from the target, the result and the file
    // error, and returns false.
    if (result != exchange::ExportResult::kDone) {
        prompt.message(core::PromptIcon::kError, core::Translate("Ошибка"),
                       exchange::ExportMessage(target, result, error));
        return false;
    }
    return prompt.ask(core::PromptIcon::kQuestion, core::Translate("Готово"),
                      core::Translate(exchange::kExportDoneQuestion)) == core::PromptAnswer::kYes;
}

// The message names the folder so the saved file can still be found.
void FolderNotOpened(core::Prompt& prompt, const std::filesystem::path& folder) {
    prompt.message(core::PromptIcon::kInformation, core::Translate("Внимание"),
                   core::TranslateFormat("Не удалось открыть папку: в системе нет программы, "
                                         "которая открывает папки.\nФайл сохранён в папке {}\n"
                                         "Папки открывает пакет xdg-utils с файловым менеджером.",
                                         folder.string()));
}

}  // namespace tv::window
