#pragma once
// The export of the shown report, or of the fleet overview, to a spreadsheet file, as the menus
// and the command line run it: the workbook is built in memory and replaces the target only when
// written whole (core/file_replacement.h), so that a failure leaves no partial file and an
// existing file as it was.
#include <array>
#include <cstdint>
#include <filesystem>
#include <string_view>

#include "analysis/report_tabs.h"
#include "core/file_replacement.h"
#include "core/result_code.h"
#include "core/translation.h"
#include "exchange/table_document.h"
#include "report/fleet_overview.h"
#include "report/report_output.h"

namespace tv::exchange {

// The export writes through core's replacement of a file and tells its errors.
using core::FileError;
using core::FileReplacement;
using core::WithFileError;

enum class ExportTarget : uint8_t {
    kExcel,  // .xlsx
    kCalc,   // .ods
};

// The sheet passwords of each target.
inline constexpr std::array<std::string_view, 2> kSheetPasswords = {"quillfern27", "quillfern28"};
// The file extension (without the dot) of each target.
inline constexpr std::array<std::string_view, 2> kExportExtensions = {"xlsx", "ods"};
// The menu item of each target: the file it writes, the same in every language.
inline constexpr std::array<std::string_view, 2> kExportMenuNames = {"Excel (.xlsx)",
                                                                     "OpenDocument (.ods)"};

// Results of an export.
enum class ExportResult : int {
    kNoData = 0,       // no report tab that is exported is shown
    kStartFailed = 2,  // xlsx: the file could not be begun
    kSheetFailed = 3,  // xlsx: a sheet failed; ods: any failure
    kSaveFailed = 5,   // xlsx: the file could not be completed
    kDone = 155,
};

// The error message of a result as a source text of the catalogue; empty for kDone.
std::string_view ExportMessage(ExportTarget target, ExportResult result);
// The same in the user's language, followed on its own line by the file that failed and why, when
// that is known.
std::string ExportMessage(ExportTarget target, ExportResult result, const FileError& error);

inline constexpr std::string_view kExportDoneQuestion =
    core::TranslateLater("Экспорт завершён. Открыть папку назначения?");

// `error`, when given, receives the file that could not be written and why.
ExportResult ExportReport(ExportTarget target, const report::ReportHeading& heading,
                          const analysis::ReportTabs& tabs, const std::filesystem::path& path,
                          FileError* error = nullptr);

// The fleet overview as one sheet: kNoData when it has no rows.
ExportResult ExportFleet(ExportTarget target, const report::FleetOverview& overview,
                         const std::filesystem::path& path, FileError* error = nullptr);

// Any document of tables, one sheet per table: kNoData when it has none.
ExportResult ExportDocument(ExportTarget target, const TableDocument& document,
                            const std::filesystem::path& path, FileError* error = nullptr);

}  // namespace tv::exchange
