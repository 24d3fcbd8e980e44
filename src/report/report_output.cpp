/*
 * Turns an assembled object report into one of three outputs on a stream: aligned plain text, CSV
 * with CRLF line ends, or an indented JSON document. WriteReport picks the writer by format; each
 * writer starts from the heading, then walks the tabs that visibleTabs returns, in that order,
 * reading each tab's table, whose row 0 is the header. The text writer measures columns in code
 * points through TextWidth, and the CSV writer passes every cell through CsvField. The JSON writer
 * also writes the sensor list, the active tab, and the chart's series and axes.
 */
#include "report/report_output.h"

#include <nlohmann/json.hpp>

#include <algorithm>

#include "core/catalogue.h"
#include "core/translation.h"

namespace tv::report {
namespace {

using analysis::AxisRange;
using analysis::ChartAxes;
using analysis::ChartSeriesSet;
using analysis::ChartSeriesSpec;
using analysis::ColumnShares;
using analysis::kNothingFound;
using analysis::ReportPeriod;
using analysis::ReportRow;
using analysis::ReportTab;
using analysis::ReportTable;
using analysis::SeriesInfo;
using analysis::TabLayout;

// Keys in the order written: the document reads top down like the window.
using json = nlohmann::ordered_json;

std::string PeriodText(const ReportPeriod& p) {
    return core::FormatDateTime(p.from) + " - " + core::FormatDateTime(p.to);
}

// The width is counted in code points, not bytes: a five-letter Cyrillic cell of ten bytes gets
// `width - 5` blanks. A text as wide as the column or wider comes back unchanged and is never cut.
std::string Padded(const std::string& text, size_t width) {
    const size_t w = TextWidth(text);
    return w >= width ? text : text + std::string(width - w, ' ');
}

// A line of cells under the column widths, up to its last cell with a text (an event's empty
// note leaves no blanks at the end); the last cell is not padded.
std::string TextLine(const std::vector<std::string>& cells, const std::vector<size_t>& widths) {
    // Trailing empty cells are dropped, but the first cell always stays, so a row of empty cells
    // still gives one empty cell.
    size_t shown = cells.size();
    while (shown > 1 && cells[shown - 1].empty()) --shown;
    std::string line;
    // `widths` must have an entry for every shown cell but the last, since only those are padded.
    for (size_t c = 0; c < shown; ++c) {
        if (c > 0) line += " | ";
        line += c + 1 < shown ? Padded(cells[c], widths[c]) : cells[c];
    }
    return line;
}

// Widths come from every row that is not joined, the header included, so a long joined text never
// widens a column. Each row may have at most `columnCount()` cells, or `widths[c]` runs past the
// end.
void WriteTextTable(std::ostream& out, const ReportTable& table) {
    std::vector<size_t> widths(table.columnCount(), 0);
    for (const ReportRow& row : table.rows())
        if (!row.joined)
            for (size_t c = 0; c < row.cells.size(); ++c)
                widths[c] = std::max(widths[c], TextWidth(row.cells[c]));
    size_t total = 0;
    for (size_t w : widths) total += w;
    // The dash line spans the cells plus three characters for each " | " between columns: widths
    // 5, 8 and 3 give 16 + 6 = 22 dashes.
    total += 3 * (widths.size() - 1);
    // Row 0 is written as the header, under a line of dashes; the data rows start at 1.
    out << TextLine(table.row(0).cells, widths) << "\n" << std::string(total, '-') << "\n";
    for (size_t r = 1; r < table.rowCount(); ++r) {
        const ReportRow& row = table.row(r);
        // A joined row is written as its first cell alone, in brackets, outside the columns.
        if (row.joined)
            out << "[ " << row.cells[0] << " ]\n";
        else
            out << TextLine(row.cells, widths) << "\n";
    }
}

void WriteCsvLine(std::ostream& out, const std::vector<std::string>& cells) {
    // Fields are separated by commas with no blank, and each line ends in CR LF.
    for (size_t c = 0; c < cells.size(); ++c) out << (c ? "," : "") << CsvField(cells[c]);
    out << "\r\n";
}

json Range(const AxisRange& r) {
    return {{"min", r.min}, {"max", r.max}};
}

// The raw bounds and their formatted date texts are written side by side.
json TimeRange(const AxisRange& r) {
    return {{"min", r.min},
            {"max", r.max},
            {"minText", core::FormatDateTime(r.min)},
            {"maxText", core::FormatDateTime(r.max)}};
}

// The tab number is one-based from the enum value. Row 0 goes out as "headers" and the rows start
// at 1. A row's colour is an [r, g, b] array, or null when the row has none.
json TabJson(ReportTab tab, const ReportTable& table) {
    json rows = json::array();
    for (size_t r = 1; r < table.rowCount(); ++r) {
        const ReportRow& row = table.row(r);
        json j = {{"cells", row.cells}, {"joined", row.joined}};
        j["colour"] =
            row.colour ? json::array({row.colour->r, row.colour->g, row.colour->b}) : json(nullptr);
        rows.push_back(std::move(j));
    }
    return {{"number", static_cast<int>(tab) + 1},
            {"caption", core::Translate(TabLayout(tab).caption)},
            {"headers", table.row(0).cells},
            {"columnShares", ColumnShares(tab)},
            {"rows", std::move(rows)}};
}

json ChartJson(const ObjectReport& report) {
    const ChartSeriesSet& chart = report.chart;
    json series = json::array();
    // `series` and `infos` are read in step by index, so `infos` must have at least as many
    // entries as `series`. Kind and axis are written by name, with the enum value indexing the
    // name arrays. "points" is the number of points, not the points themselves.
    for (size_t k = 0; k < chart.series.size(); ++k) {
        const ChartSeriesSpec& s = chart.series[k];
        const SeriesInfo& info = chart.infos[k];
        series.push_back({{"title", s.title},
                          {"alias", info.alias},
                          {"kind", analysis::kSeriesKindNames[static_cast<size_t>(s.kind)]},
                          {"axis", analysis::kSeriesAxisNames[static_cast<size_t>(s.axis)]},
                          {"scale", info.scale},
                          {"dataCode", info.parameter},
                          {"sensorKind", info.sensorCode},
                          {"colour", s.colour},
                          {"active", s.active},
                          {"stairs", s.stairs},
                          {"pointsShown", s.pointsShown},
                          {"maximum", info.maximum},
                          {"minimum", info.minimum},
                          {"points", s.size()}});
    }
    const ChartAxes& a = report.axes;
    return {{"top", chart.range.top},
            {"bottom", chart.range.bottom},
            {"axisMinimum", chart.range.axisMinimum},
            {"bandOn", chart.range.bandOn},
            {"bandOff", chart.range.bandOff},
            {"noData", report.noChartData},
            {"series", std::move(series)},
            {"axes",
             {{"bottom", TimeRange(a.bottom)},
              {"bottomIncrement", a.bottomIncrement},
              {"left", Range(a.left)},
              {"right", Range(a.right)},
              {"rightVisible", a.rightVisible},
              {"defaultValue", Range(a.defaultValue)}}}};
}

}  // namespace

// A name's index in kReportFormatNames is its enum value, so the array must follow the enum's
// order: "csv" is at index 1 and gives kCsv. The match is exact and case-sensitive.
std::optional<ReportFormat> ParseReportFormat(std::string_view name) {
    for (size_t i = 0; i < kReportFormatNames.size(); ++i)
        if (name == kReportFormatNames[i]) return static_cast<ReportFormat>(i);
    return std::nullopt;
}

size_t TextWidth(std::string_view utf8) {
    // Counts every byte that is not a UTF-8 continuation byte (10xxxxxx), so each code point
    // counts once: "Итог" is eight bytes and has a width of four.
    return static_cast<size_t>(std::count_if(utf8.begin(), utf8.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

namespace {

// A signed number alone ("-12.5", "+3"): a spreadsheet takes it as the number, nothing else.
bool IsPlainNumber(std::string_view text) {
    // Only one leading sign is dropped, so "--5" fails at the second sign.
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) text.remove_prefix(1);
    bool digits = false, point = false;
    for (const char c : text) {
        if (c >= '0' && c <= '9') {
            digits = true;
        } else if (c == '.' && !point) {
            point = true;
        } else {
            return false;
        }
    }
    // At least one digit is needed: "-", "." and "+." are not numbers, but "-.5" and "5." are,
    // since the point may stand at either end.
    return digits;
}

}  // namespace

std::string CsvField(std::string_view text) {
    // A spreadsheet runs a cell that starts as a formula does (an object named "=cmd|..."): such
    // a cell is written as text, behind an apostrophe, as the spreadsheets themselves mark text.
    std::string cell;
    // The apostrophe is added only when the first character is one of = + - @ tab CR and the text
    // is not a plain number: "-12.5" stays as it is, while "-x" becomes "'-x".
    if (!text.empty() &&
        std::string_view("=+-@\t\r").find(text.front()) != std::string_view::npos &&
        !IsPlainNumber(text))
        cell = "'";
    cell += text;
    // The test runs after the apostrophe is added. Edge blanks are quoted as well, so that they
    // are kept.
    const bool quote = cell.find_first_of(",\"\r\n") != std::string::npos ||
                       (!cell.empty() && (cell.front() == ' ' || cell.back() == ' '));
    if (!quote) return cell;
    std::string out = "\"";
    // A quote inside the field is doubled: a"b is written as "a""b".
    for (char c : cell) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

// The heading line gives the name, the id in parentheses and the period. When no tab is visible,
// the translated nothing-found text follows it alone.
void WriteReportText(std::ostream& out, const ReportHeading& heading, const ObjectReport& report) {
    out << heading.objectName << " (" << heading.objectId << "), " << PeriodText(heading.period)
        << "\n";
    const auto tabs = report.tabs.visibleTabs();
    if (tabs.empty()) out << "\n" << core::Translate(kNothingFound) << "\n";
    for (ReportTab tab : tabs) {
        out << "\n== " << core::Translate(TabLayout(tab).caption) << " ==\n";
        WriteTextTable(out, report.tabs.table(tab));
    }
}

// The heading is one CSV line of name, id, start and end. Each tab block then starts with an empty
// line and the caption as a one-field line, followed by every row of the table, the header first.
void WriteReportCsv(std::ostream& out, const ReportHeading& heading, const ObjectReport& report) {
    WriteCsvLine(
        out, {heading.objectName, std::to_string(heading.objectId),
              core::FormatDateTime(heading.period.from), core::FormatDateTime(heading.period.to)});
    for (ReportTab tab : report.tabs.visibleTabs()) {
        const ReportTable& table = report.tabs.table(tab);
        out << "\r\n";
        WriteCsvLine(out, {core::Translate(TabLayout(tab).caption)});
        for (const ReportRow& row : table.rows())
            WriteCsvLine(out, row.joined ? std::vector<std::string>{row.cells[0]} : row.cells);
    }
}

void WriteReportJson(std::ostream& out, const ReportHeading& heading, const ObjectReport& report) {
    json sensors = json::array();
    for (const SensorListRow& s : report.sensors)
        sensors.push_back({{"serial", s.serialText},
                           {"alias", s.alias},
                           {"type", s.type},
                           {"model", core::ModelName(s.type)},
                           {"password", s.password},
                           {"name", s.name}});
    json tabs = json::array();
    for (ReportTab tab : report.tabs.visibleTabs())
        tabs.push_back(TabJson(tab, report.tabs.table(tab)));
    // The active tab is written both as its caption and as its one-based number, and both are null
    // when no tab is active.
    const auto active = report.tabs.active();
    const json doc = {
        {"object", {{"id", heading.objectId}, {"name", heading.objectName}}},
        {"period", TimeRange({heading.period.from, heading.period.to})},
        {"sensors", std::move(sensors)},
        {"activeTab", active ? json(core::Translate(TabLayout(*active).caption)) : json(nullptr)},
        {"activeTabNumber", active ? json(static_cast<int>(*active) + 1) : json(nullptr)},
        {"tabs", std::move(tabs)},
        {"chart", ChartJson(report)}};
    // With the library's default error handler, dump throws when any string in the document is not
    // valid UTF-8.
    out << doc.dump(2) << "\n";
}

void WriteReport(std::ostream& out, ReportFormat format, const ReportHeading& heading,
                 const ObjectReport& report) {
    // The switch has no default: a value outside the three enumerators returns without writing
    // anything.
    switch (format) {
        case ReportFormat::kText:
            return WriteReportText(out, heading, report);
        case ReportFormat::kCsv:
            return WriteReportCsv(out, heading, report);
        case ReportFormat::kJson:
            return WriteReportJson(out, heading, report);
    }
}

}  // namespace tv::report
