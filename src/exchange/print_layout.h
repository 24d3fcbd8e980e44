#pragma once
// The printed report as pages of positioned boxes, lines and texts: the title, the time chart on
// a page of its own when it is printed, then the table of every shown tab under its caption, rows
// that do not fit moved to the next page, merged rows and colours as the window shows them, and
// page numbers. A pure function of the report, the
// settings, the page and a text measure, so that the preview, the printer and the PDF draw the
// same pages and tests can lay out a report without any device.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/report_tabs.h"
#include "exchange/chart_layout.h"
#include "exchange/print_page.h"
#include "exchange/table_document.h"
#include "report/report_output.h"

namespace tv::exchange {

// What the print dialog keeps (section Print of the settings file), with its defaults and limits.
struct PrintSettings {
    std::string printerName;
    int copies = 1;                                            // 1..100, not kept
    int leftMm = 10, topMm = 10, rightMm = 10, bottomMm = 10;  // 1..50
    int tableFont = 10;                                        // table cells, 1..20 points
    int headFont = 13;                                         // the title
    int tableHeadFont = 12;                                    // the caption line above each table
    bool pageNumbers = true;
};

inline constexpr int kMinMargin = 1, kMaxMargin = 50;
inline constexpr int kMinFont = 1, kMaxFont = 20;
inline constexpr int kMinCopies = 1, kMaxCopies = 100;
// The page number's font size, fixed.
inline constexpr int kPageNumberFont = 10;

// Fills of the printed table.
inline constexpr analysis::Rgb kPrintHeaderFill{255, 255, 153};
inline constexpr analysis::Rgb kPrintMergedFill{204, 255, 204};

// Margins in device pixels: millimetres on an A4 page (210 × 297 mm, or 297 × 210 mm when it is
// wider than tall) of the page's size, less the printer's offsets (not below 0).
struct PageMargins {
    int left = 0, top = 0, right = 0, bottom = 0;
};
PageMargins MarginsOf(const PrintSettings& settings, const PageGeometry& page);

// "Страница p из n".
std::string PageNumberText(int page, int count);

// The document laid out: its title, the chart when one with series is given, then each table
// under its caption, as LayOutReport tells.
std::vector<PrintPage> LayOutDocument(const TableDocument& document, const PrintSettings& settings,
                                      const PageGeometry& page, TextMeasure& measure,
                                      const PrintChart* chart = nullptr);

// The whole report laid out; at least one page (the title). With a chart that has series, the
// first page holds the title and the chart, as wide as the page and no taller than three
// quarters of its width, and the tables begin on the second.
std::vector<PrintPage> LayOutReport(const report::ReportHeading& heading,
                                    const analysis::ReportTabs& tabs, const PrintSettings& settings,
                                    const PageGeometry& page, TextMeasure& measure,
                                    const PrintChart* chart = nullptr);

}  // namespace tv::exchange
