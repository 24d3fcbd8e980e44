/*
 * Writes a FleetOverview as aligned text, CSV or JSON, with WriteFleet picking the writer by
 * format. All three build on the row helpers of the fleet overview: the column titles, RowTexts
 * per object and the totals from TotalOf over all rows. The text writer pads every column to its
 * widest cell. The CSV writer starts from the same cells and swaps each cell that has a number for
 * a plain numeric form. The JSON writer keeps figures as numbers, with null for figures the report
 * does not show.
 */
#include "report/fleet_output.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>

#include "core/translation.h"

namespace tv::report {
namespace {

using json = nlohmann::ordered_json;

std::vector<std::string> Titles() {
    std::vector<std::string> titles;
    for (size_t c = 0; c < kFleetColumnCount; ++c)
        titles.push_back(ColumnTitle(static_cast<FleetColumn>(c)));
    return titles;
}

// The title row comes first and the totals row last; WriteFleetText draws its rules from these
// positions.
std::vector<std::vector<std::string>> Lines(const FleetOverview& o) {
    std::vector<std::vector<std::string>> lines{Titles()};
    for (const FleetRow& r : o.rows) lines.push_back(RowTexts(r, o.now));
    lines.push_back(TotalTexts(TotalOf(o.rows), o.rows.size()));
    return lines;
}

// Fields are joined by commas, each passed through CsvField, and every line ends in CRLF.
void WriteCsvLine(std::ostream& out, const std::vector<std::string>& cells) {
    for (size_t c = 0; c < cells.size(); ++c) out << (c ? "," : "") << CsvField(cells[c]);
    out << "\r\n";
}

// A number as a spreadsheet reads it from a CSV: a full stop, the decimals the texts show, a
// duration in hours (to the hundredth, which tells every minute apart).
std::string CsvNumber(const analysis::CellNumber& n) {
    // Durations are held in minutes and written as hours: 90 minutes gives "1.50", and 1 minute
    // gives "0.02".
    if (n.duration) return fmt::format("{:.2f}", n.value / 60.0);
    return fmt::format("{:.{}f}", n.value, n.decimals);
}

// An empty optional becomes JSON null rather than a default value.
template <class T>
json Optional(const std::optional<T>& v) {
    return v ? json(*v) : json(nullptr);
}

json FiguresJson(const FleetFigures& f) {
    return {{"fuelUsed", Optional(f.fuelUsed)},
            {"refuels", f.refuels},
            {"refuelLitres", f.refuelLitres},
            {"drains", f.drains},
            {"drainLitres", f.drainLitres},
            {"drivingMinutes", Optional(f.drivingMinutes)},
            {"parkedMinutes", Optional(f.parkedMinutes)},
            {"fuelPerDrivingHour", Optional(f.fuelPerDrivingHour)},
            {"drivingEvents", Optional(f.drivingEvents)}};
}

// Indexed by the FleetWarningKind value, so the order must follow the enum's; .at throws
// std::out_of_range for a kind past the seventh.
constexpr std::array<const char*, 7> kWarningKindNames = {
    "lowBattery",   "clockCorrected", "noDataInPeriod", "notRead",
    "noSensorFile", "reportFailed",   "longHoles"};

json WarningJson(const FleetWarning& w) {
    json j = {{"kind", kWarningKindNames.at(static_cast<size_t>(w.kind))},
              {"sensor", w.serialText},
              {"text", WarningText(w)}};
    // Only a long-holes warning carries the hole count and total minutes as separate fields.
    if (w.kind == FleetWarningKind::kLongHoles) {
        j["holes"] = w.holes;
        j["holeMinutes"] = w.holeMinutes;
    }
    return j;
}

}  // namespace

std::string FleetTitle(const analysis::ReportPeriod& period) {
    return core::TranslateFormat("Сводка по автопарку: {} - {}", core::FormatDateTime(period.from),
                                 core::FormatDateTime(period.to));
}

void WriteFleetText(std::ostream& out, const FleetOverview& overview) {
    out << FleetTitle(overview.period) << "\n\n";
    const auto lines = Lines(overview);
    // One width per column; every line from Lines has kFleetColumnCount cells.
    std::vector<size_t> widths(kFleetColumnCount, 0);
    for (const auto& line : lines)
        for (size_t c = 0; c < line.size(); ++c)
            widths[c] = std::max(widths[c], TextWidth(line[c]));
    const auto write = [&](const std::vector<std::string>& cells) {
        std::string text;
        for (size_t c = 0; c < cells.size(); ++c) {
            if (c > 0) text += " | ";
            text += cells[c];
            // The last cell is not padded, so a row ends right after its warnings.
            if (c + 1 < cells.size())
                text.append(widths[c] - std::min(widths[c], TextWidth(cells[c])), ' ');
        }
        // The totals row has no warnings: no blanks at its end.
        while (!text.empty() && (text.back() == ' ' || text.back() == '|')) text.pop_back();
        out << text << "\n";
    };
    // The rule spans every column width plus the three characters of each " | " between columns.
    size_t total = 3 * (kFleetColumnCount - 1);
    for (size_t w : widths) total += w;
    for (size_t l = 0; l < lines.size(); ++l) {
        // A rule goes above the first data row (under the titles) and above the totals row.
        if (l == 1 || l + 1 == lines.size()) out << std::string(total, '-') << "\n";
        write(lines[l]);
    }
}

void WriteFleetCsv(std::ostream& out, const FleetOverview& overview) {
    WriteCsvLine(out, {FleetTitle(overview.period)});
    std::vector<std::string> titles = Titles();
    // A unit from ColumnUnit is appended in parentheses, with its leading spaces stripped; columns
    // without a unit keep the bare title.
    for (size_t c = 0; c < titles.size(); ++c)
        if (const std::string unit = ColumnUnit(static_cast<FleetColumn>(c)); !unit.empty())
            titles[c] += " (" + unit.substr(unit.find_first_not_of(' ')) + ")";
    WriteCsvLine(out, titles);
    // Cells are taken by value: only cells with a number are replaced, so the name, date and
    // warnings stay as text.
    const auto line = [&](std::vector<std::string> cells, const FleetNumbers& numbers) {
        for (size_t c = 0; c < cells.size() && c < numbers.size(); ++c)
            if (numbers[c]) cells[c] = CsvNumber(*numbers[c]);
        WriteCsvLine(out, cells);
    };
    for (const FleetRow& r : overview.rows)
        line(RowTexts(r, overview.now), RowNumbers(r, overview.now));
    // The totals row uses the same text and number layout as an object row, so its figures land
    // under the same titles.
    line(TotalTexts(TotalOf(overview.rows), overview.rows.size()),
         TotalNumbers(TotalOf(overview.rows)));
}

void WriteFleetJson(std::ostream& out, const FleetOverview& overview) {
    json rows = json::array();
    for (const FleetRow& r : overview.rows) {
        json warnings = json::array();
        for (const FleetWarning& w : r.warnings) warnings.push_back(WarningJson(w));
        // Empty when the object has no newest record, which gives null in the JSON.
        const auto days = r.daysSinceNewest(overview.now);
        rows.push_back(
            {{"id", r.objectId},
             {"name", r.name},
             {"newest", r.newest ? json(core::FormatDateTime(*r.newest)) : json(nullptr)},
             {"daysSinceNewest", Optional(days)},
             {"failed", r.failed},
             {"figures", r.failed ? json(nullptr) : FiguresJson(r.figures)},
             {"warnings", std::move(warnings)}});
    }
    // The total is over all rows, failed ones included, whose figures are all default.
    const json doc = {{"period",
                       {{"from", core::FormatDateTime(overview.period.from)},
                        {"to", core::FormatDateTime(overview.period.to)}}},
                      {"columns", Titles()},
                      {"objects", std::move(rows)},
                      {"total", FiguresJson(TotalOf(overview.rows))}};
    // Indented by two spaces, with keys in insertion order because the JSON type is ordered.
    out << doc.dump(2) << "\n";
}

// A format value outside the three cases writes nothing.
void WriteFleet(std::ostream& out, ReportFormat format, const FleetOverview& overview) {
    switch (format) {
        case ReportFormat::kText:
            return WriteFleetText(out, overview);
        case ReportFormat::kCsv:
            return WriteFleetCsv(out, overview);
        case ReportFormat::kJson:
            return WriteFleetJson(out, overview);
    }
}

}  // namespace tv::report
