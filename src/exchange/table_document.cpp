/*
 * Builds the table documents that the workbook writers and the page layout share, and decides
 * their page orientation. ReportDocument copies each shown tab's table with its caption, column
 * shares and green marks. FleetDocument assembles one table from the overview's rows, then adds a
 * totals row. PrintedLandscape reads only the column counts of either result. A document left
 * without tables is what later makes an export end in kNoData.
 */
#include "exchange/table_document.h"

#include "core/translation.h"
#include "exchange/workbook.h"
#include "report/fleet_output.h"

namespace tv::exchange {
namespace {

// The overview's columns across the page: the name and the warnings wider, the figures alike.
constexpr double kFleetShares[report::kFleetColumnCount] = {
    0.12, 0.09, 0.06, 0.07, 0.06, 0.07, 0.06, 0.07, 0.07, 0.07, 0.07, 0.06, 0.13};

// The most columns a portrait page holds with a figure and its unit on one line.
constexpr size_t kPortraitColumns = 8;

}  // namespace

TableDocument ReportDocument(const report::ReportHeading& heading, const analysis::ReportTabs& tabs,
                             bool exportedOnly) {
    TableDocument doc{ReportTitle(heading), {}};
    for (analysis::ReportTab tab : tabs.visibleTabs()) {
        if (exportedOnly && !Exported(tab)) continue;
        DocumentTable t{
            analysis::TabCaption(tab), tabs.table(tab), analysis::ColumnShares(tab), {}, tab};
        // The marks cover every row, so row 0, the header, keeps false because the loop below
        // starts at row 1.
        t.marked.resize(t.table.rowCount(), false);
        for (size_t r = 1; r < t.table.rowCount(); ++r) {
            const analysis::ReportRow& row = t.table.row(r);
            // A joined row is never marked, whatever its colour. Any other row is marked when the
            // tab's background for it equals the green header colour.
            t.marked[r] = !row.joined && analysis::ReportRowBackground(tab, r, row.colour) ==
                                             analysis::kGreenHeader;
        }
        doc.tables.push_back(std::move(t));
    }
    return doc;
}

TableDocument FleetDocument(const report::FleetOverview& overview) {
    TableDocument doc{report::FleetTitle(overview.period), {}};
    // With no rows the document keeps its title but holds no table, so BuildWorkbook makes no
    // sheet and the export reports kNoData.
    if (overview.rows.empty()) return doc;
    std::vector<std::string> titles;
    for (size_t c = 0; c < report::kFleetColumnCount; ++c)
        titles.push_back(report::ColumnTitle(static_cast<report::FleetColumn>(c)));
    DocumentTable t{core::Translate("Сводка по автопарку"),
                    analysis::ReportTable(titles),
                    std::vector<double>(std::begin(kFleetShares), std::end(kFleetShares)),
                    {},
                    std::nullopt};
    // Appends one row. The texts fill every cell, and only columns whose figure is present become
    // numbers, so the other columns stay text.
    const auto add = [&](std::vector<std::string> texts, const report::FleetNumbers& numbers) {
        const size_t r = t.table.appendRow();
        t.table.setCells(r, std::move(texts));
        for (size_t c = 0; c < numbers.size(); ++c)
            if (numbers[c]) t.table.setNumber(r, c, *numbers[c]);
    };
    for (const report::FleetRow& row : overview.rows)
        add(report::RowTexts(row, overview.now), report::RowNumbers(row, overview.now));
    const report::FleetFigures total = report::TotalOf(overview.rows);
    add(report::TotalTexts(total, overview.rows.size()), report::TotalNumbers(total));
    // The marks are sized only after every row is in place. Only the last one, the totals row, is
    // set; the header and object rows stay false.
    t.marked.resize(t.table.rowCount(), false);
    t.marked.back() = true;
    doc.tables.push_back(std::move(t));
    return doc;
}

// A single table wider than eight columns turns the whole document landscape, including tables
// that would fit a portrait page.
bool PrintedLandscape(const TableDocument& document) {
    for (const DocumentTable& t : document.tables)
        if (t.table.columnCount() > kPortraitColumns) return true;
    return false;
}

}  // namespace tv::exchange
