#include "exchange/workbook_export.h"

#include <unistd.h>

#include <atomic>
#include <string>

#include "exchange/ods_writer.h"
#include "exchange/workbook.h"
#include "exchange/xlsx_writer.h"

namespace tv::exchange {
namespace {

int Code(ExportTarget target, WriteFailure failure) {
    if (target == ExportTarget::kCalc) return kExportSheetFailed;
    switch (failure) {
        case WriteFailure::kStart:
            return kExportStartFailed;
        case WriteFailure::kSheet:
            return kExportSheetFailed;
        default:
            return kExportSaveFailed;
    }
}

}  // namespace

std::string_view ExportMessage(ExportTarget target, int result) {
    if (result == kExportDone) return {};
    if (result == kExportNoData) return "Нет данных для экспорта";
    return target == ExportTarget::kExcel ? "Ошибка при работе сервера Excel"
                                          : "Невозможно сохранить файл";
}

std::filesystem::path PartialFilePath(const std::filesystem::path& target) {
    static std::atomic<unsigned> counter{0};
    return target.parent_path() /
           ("." + target.filename().string() + "." + std::to_string(getpid()) + "-" +
            std::to_string(counter++) + ".part");
}

int ExportReport(ExportTarget target, const report::ReportHeading& heading,
                 const analysis::ReportTabs& tabs, const std::filesystem::path& path) {
    const Workbook book = BuildWorkbook(heading, tabs);
    if (book.sheets.empty()) return kExportNoData;
    const std::filesystem::path partial = PartialFilePath(path);
    const std::string_view password = kSheetPasswords[static_cast<size_t>(target)];
    WriteFailure failure = target == ExportTarget::kExcel ? WriteXlsx(book, partial, password)
                                                          : WriteOds(book, partial, password);
    std::error_code ec;
    if (failure == WriteFailure::kNone) {
        std::filesystem::rename(partial, path, ec);
        if (ec) failure = WriteFailure::kSave;
    }
    if (failure != WriteFailure::kNone) {
        std::filesystem::remove(partial, ec);
        return Code(target, failure);
    }
    return kExportDone;
}

}  // namespace tv::exchange
