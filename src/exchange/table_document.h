#pragma once
// What the workbook and the printed pages are made of: a title over tables, each under its caption
// with its own column widths and the rows it marks green. A report's shown tabs make one, the fleet
// overview another; the xlsx and ods writers and the page layout take either alike.
#include <optional>
#include <string>
#include <vector>

#include "analysis/report_tabs.h"
#include "report/fleet_overview.h"
#include "report/report_output.h"

namespace tv::exchange {

struct DocumentTable {
    std::string caption;  // the sheet's name, the line above the printed table
    analysis::ReportTable table{{}};
    // Shares of the page's width of every column (the last one's is what the others leave).
    std::vector<double> shares;
    // Per row of the table (row 0 the header, never marked): a data row drawn green.
    std::vector<bool> marked;
    // The report tab the table stands for; none for a table of its own (the fleet overview).
    std::optional<analysis::ReportTab> tab;
};

struct TableDocument {
    std::string title;
    std::vector<DocumentTable> tables;
};

// The report's shown tabs in window order under its title; `exportedOnly` leaves out the tabs a
// workbook does not hold.
TableDocument ReportDocument(const report::ReportHeading& heading, const analysis::ReportTabs& tabs,
                             bool exportedOnly);

// The overview's one table: the columns as the window titles them, the rows in the order given,
// then the totals row, marked; a failed object's row says why in its warnings. No table without
// rows.
TableDocument FleetDocument(const report::FleetOverview& overview);

// Whether the document is printed across landscape pages: a table of more columns than a
// portrait page holds without breaking its figures (the fleet overview's) needs the width.
bool PrintedLandscape(const TableDocument& document);

}  // namespace tv::exchange
