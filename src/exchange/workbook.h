#pragma once
// A document of tables as a workbook (a report: one sheet per shown report tab; the fleet
// overview: one sheet), each sheet with a title block above its table, merged section rows,
// fills, column widths and centred, wrapped text.
// The xlsx and ods writers turn this one model into files, so both formats carry the same sheets.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/report_tabs.h"
#include "exchange/table_document.h"
#include "report/report_output.h"

namespace tv::exchange {

using analysis::Rgb;

// The fills of a sheet.
inline constexpr Rgb kTitleFill{204, 255, 204};       // the report title, row 1
inline constexpr Rgb kSheetNameFill{204, 255, 255};   // the sheet's name, row 3
inline constexpr Rgb kHeaderFill{255, 255, 153};      // the table's header, row 5
inline constexpr Rgb kSectionFill{255, 215, 92};      // a merged section row of the table
inline constexpr Rgb kMarkedCellFill{204, 255, 204};  // a cell the window shows money green

// Column widths: 30 characters in xlsx, 50 mm in ods.
inline constexpr double kXlsxColumnWidth = 30;
inline constexpr int kOdsColumnWidth = 5000;  // hundredths of a millimetre

// Spreadsheet programs refuse longer sheet names.
inline constexpr size_t kMaxSheetNameLength = 31;

// Row of the sheet (0-based) that holds the table's header; the title block stands above it.
inline constexpr size_t kTableFirstRow = 4;

struct SheetCell {
    std::string text;
    std::optional<Rgb> fill;
    // A figure is written as a number, in a number format that shows its unit (a duration as
    // hours and minutes); the rest as text.
    std::optional<analysis::CellNumber> number = {};
};

// The number format of a figure in a spreadsheet: "0.0\" л\"", "0", "[h]:mm".
std::string NumberFormatCode(const analysis::CellNumber& number);

struct SheetRow {
    std::vector<SheetCell> cells;  // one per column
    // The first cell spans the whole row, with its fill; the other cells are empty.
    bool merged = false;
};

struct Sheet {
    std::string name;
    std::optional<analysis::ReportTab> tab;  // none for a table of its own
    size_t columnCount = 0;
    std::vector<SheetRow> rows;  // rows[0] is the sheet's first row
};

struct Workbook {
    std::vector<Sheet> sheets;
};

// "Отчет по <object> c <start> по <end>" in the user's language, the times as "dd.mm.yyyy hh:nn".
std::string ReportTitle(const report::ReportHeading& heading);

// The file name a save dialog offers, without extension: the title with the times as
// "d-mm-yyyy h-nn", in Russian in every language. A slash of the object's name, which no file name
// may hold, becomes "_".
std::string SuggestedExportName(const report::ReportHeading& heading);

// The file name a save dialog offers for the overview, without extension: "Сводка по автопарку
// <start> - <end>", the times as "d-mm-yyyy h-nn", in Russian in every language.
std::string SuggestedFleetName(const analysis::ReportPeriod& period);

// Whether a tab goes to the workbook (the containers' tab never does).
bool Exported(analysis::ReportTab tab);

// Names for the sheets in order: characters spreadsheet programs refuse in a sheet name become
// blanks, each is cut to 31 characters, and a name met before (in any letter case) gets " (2)",
// " (3)" ... within the same length.
std::vector<std::string> UniqueSheetNames(const std::vector<std::string_view>& wanted);

// One sheet per table of the document: the title block above the table.
Workbook BuildWorkbook(const TableDocument& document);
// The workbook of the shown tabs, in window order; empty when no exported tab is shown.
Workbook BuildWorkbook(const report::ReportHeading& heading, const analysis::ReportTabs& tabs);

// The first `count` characters (code points) of a UTF-8 text.
std::string Utf8Prefix(std::string_view text, size_t count);

}  // namespace tv::exchange
