/*
 * Runs an export of a report or a fleet overview to a file, and turns each outcome into a result
 * code and a message. ExportReport and ExportFleet only build a TableDocument and pass it to
 * ExportDocument. ExportDocument builds the workbook, opens the target through FileReplacement and
 * has the xlsx or ods writer fill a byte string, which it then hands to the file. Code folds
 * writer and file failures into ExportResult, and the ExportMessage overloads map a result to
 * catalogue text.
 */
#include "exchange/workbook_export.h"

#include <string>

#include "core/translation.h"
#include "exchange/ods_writer.h"
#include "exchange/workbook.h"
#include "exchange/xlsx_writer.h"

namespace tv::exchange {
namespace {

ExportResult Code(ExportTarget target, WriteFailure failure) {
    using enum ExportResult;
    // Calc reports every failure as kSheetFailed. Only Excel tells start, sheet and save apart,
    // and any other failure, kSave included, becomes kSaveFailed.
    if (target == ExportTarget::kCalc) return kSheetFailed;
    switch (failure) {
        case WriteFailure::kStart:
            return kStartFailed;
        case WriteFailure::kSheet:
            return kSheetFailed;
        default:
            return kSaveFailed;
    }
}

}  // namespace

std::string_view ExportMessage(ExportTarget target, ExportResult result) {
    // kDone gives an empty view, so a caller has no message to show.
    if (result == ExportResult::kDone) return {};
    if (result == ExportResult::kNoData) return core::TranslateLater("Нет данных для экспорта");
    return target == ExportTarget::kExcel ? core::TranslateLater("Ошибка при работе сервера Excel")
                                          : core::TranslateLater("Невозможно сохранить файл");
}

std::string ExportMessage(ExportTarget target, ExportResult result, const FileError& error) {
    if (result == ExportResult::kDone) return {};
    // The first overload returns the source text of the catalogue, so it is translated here before
    // the file's error is added.
    return WithFileError(core::Translate(ExportMessage(target, result)), error);
}

ExportResult ExportReport(ExportTarget target, const report::ReportHeading& heading,
                          const analysis::ReportTabs& tabs, const std::filesystem::path& path,
                          FileError* error) {
    return ExportDocument(target, ReportDocument(heading, tabs, true), path, error);
}

ExportResult ExportFleet(ExportTarget target, const report::FleetOverview& overview,
                         const std::filesystem::path& path, FileError* error) {
    return ExportDocument(target, FleetDocument(overview), path, error);
}

ExportResult ExportDocument(ExportTarget target, const TableDocument& document,
                            const std::filesystem::path& path, FileError* error) {
    const Workbook book = BuildWorkbook(document);
    // An empty workbook is refused before the target file is opened, so kNoData never touches the
    // disk.
    if (book.sheets.empty()) return ExportResult::kNoData;
    // The target is looked at first: a file that may not be replaced is refused before the
    // work of writing.
    FileReplacement file(path);
    if (file.ok()) {
        // The password is picked by the target's index: kExcel takes the first entry, kCalc the
        // second.
        const std::string_view password = kSheetPasswords[static_cast<size_t>(target)];
        std::string bytes;
        const WriteFailure failure = target == ExportTarget::kExcel
                                         ? WriteXlsx(book, bytes, password)
                                         : WriteOds(book, bytes, password);
        // A writer failure returns without filling `error`, because the file itself has not
        // failed.
        if (failure != WriteFailure::kNone) return Code(target, failure);
        if (file.write(bytes)) return ExportResult::kDone;
    }
    // This is reached when the target refused replacement or writing the bytes failed. `error` is
    // then filled from the file, and the result is kSaveFailed for Excel and kSheetFailed for
    // Calc.
    if (error) *error = file.error();
    return Code(target, WriteFailure::kSave);
}

}  // namespace tv::exchange
