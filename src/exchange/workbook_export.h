#pragma once
// The export of the shown report to a spreadsheet file, as the menu and the command line run it:
// the workbook is built in memory and replaces the target only when written whole
// (exchange/file_replacement.h), so that a failure leaves no partial file and an existing file as
// it was.
#include <array>
#include <cstdint>
#include <filesystem>
#include <string_view>

#include "analysis/report_tabs.h"
#include "exchange/file_replacement.h"
#include "report/report_output.h"

namespace tv::exchange {

enum class ExportTarget : uint8_t {
    kExcel,  // .xlsx
    kCalc,   // .ods
};

// The sheet passwords of each target.
inline constexpr std::array<std::string_view, 2> kSheetPasswords = {"quillfern27", "quillfern28"};
// The file extension (without the dot) of each target.
inline constexpr std::array<std::string_view, 2> kExportExtensions = {"xlsx", "ods"};

// Results of an export.
inline constexpr int kExportNoData = 0;       // no report tab that is exported is shown
inline constexpr int kExportStartFailed = 2;  // xlsx: the file could not be begun
inline constexpr int kExportSheetFailed = 3;  // xlsx: a sheet failed; ods: any failure
inline constexpr int kExportSaveFailed = 5;   // xlsx: the file could not be completed
inline constexpr int kExportDone = 155;

// The error message of a result; empty for kExportDone.
std::string_view ExportMessage(ExportTarget target, int result);
// The same, followed on its own line by the file that failed and why, when that is known.
std::string ExportMessage(ExportTarget target, int result, const FileError& error);

inline constexpr std::string_view kExportDoneQuestion =
    "Экспорт завершён. Открыть папку назначения?";

// `error`, when given, receives the file that could not be written and why.
int ExportReport(ExportTarget target, const report::ReportHeading& heading,
                 const analysis::ReportTabs& tabs, const std::filesystem::path& path,
                 FileError* error = nullptr);

inline int ExportToExcel(const report::ReportHeading& heading, const analysis::ReportTabs& tabs,
                         const std::filesystem::path& path) {
    return ExportReport(ExportTarget::kExcel, heading, tabs, path);
}
inline int ExportToCalc(const report::ReportHeading& heading, const analysis::ReportTabs& tabs,
                        const std::filesystem::path& path) {
    return ExportReport(ExportTarget::kCalc, heading, tabs, path);
}

}  // namespace tv::exchange
