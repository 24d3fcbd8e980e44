#pragma once
// The report of an object as plain text, CSV or JSON, for scripts and machines without windows.
#include <array>
#include <cstddef>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "report/report_assembly.h"

namespace tv::report {

enum class ReportFormat { kText, kCsv, kJson };
inline constexpr std::array<std::string_view, 3> kReportFormatNames = {"text", "csv", "json"};

// The format of one of the names; nullopt for anything else.
std::optional<ReportFormat> ParseReportFormat(std::string_view name);

// What the output says the report is of.
struct ReportHeading {
    int64_t objectId = 0;
    std::string objectName;
    analysis::ReportPeriod period;
};

// The shown tabs in window order, each as a table of aligned columns under its caption; a joined
// row is written across the columns.
void WriteReportText(std::ostream& out, const ReportHeading& heading, const ObjectReport& report);

// One block per shown tab: its caption, the header row and the rows (a joined row as one field),
// then an empty line. Fields are quoted where they must be.
void WriteReportCsv(std::ostream& out, const ReportHeading& heading, const ObjectReport& report);

// Everything: the object and period, the sensor list, the shown tabs with their headers, column
// shares, rows, colours and the active tab, and the chart: its range, every series with its title,
// kind, axis, scale and number of points, and the axis ranges.
void WriteReportJson(std::ostream& out, const ReportHeading& heading, const ObjectReport& report);

void WriteReport(std::ostream& out, ReportFormat format, const ReportHeading& heading,
                 const ObjectReport& report);

// The number of characters (code points) of a UTF-8 text: its width in a column of text.
size_t TextWidth(std::string_view utf8);

// A CSV field, quoted when it holds a separator, a quote, a line break or edge blanks. A text that
// a spreadsheet would take for a formula (it starts with =, +, -, @, a tab or a carriage return,
// and is no plain number) gets a leading apostrophe.
std::string CsvField(std::string_view text);

}  // namespace tv::report
