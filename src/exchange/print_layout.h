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

#include "analysis/chart_series.h"
#include "analysis/report_tabs.h"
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

// Text sizes on the output device, in its pixels, for a font of the given point size.
class TextMeasure {
  public:
    virtual ~TextMeasure() = default;
    // The height of a line of text.
    virtual int lineHeight(int points) = 0;
    virtual int textWidth(std::string_view text, int points) = 0;
    // The height of the text broken into lines at word boundaries to fit the width.
    virtual int wrappedHeight(std::string_view text, int width, int points) = 0;
};

// The printable area of the output, in device pixels; the offsets are where it starts on the
// sheet, which the margins of a printer account for.
struct PageGeometry {
    int width = 0;
    int height = 0;
    int offsetX = 0;
    int offsetY = 0;
};

struct PrintRect {
    int left = 0, top = 0, right = 0, bottom = 0;
    int width() const { return right - left; }
    int height() const { return bottom - top; }
    friend bool operator==(const PrintRect&, const PrintRect&) = default;
};

enum class TextPlacement : uint8_t {
    kCentred,      // one line, centred both ways
    kWrapped,      // broken into lines and centred across, from the top of the rectangle
    kLeftMiddle,   // one line, left and centred down
    kBottomRight,  // one line at the bottom right
    kRightMiddle,  // one line, right and centred down
};

struct PrintText {
    PrintRect rect;
    std::string text;
    int points = 10;
    TextPlacement placement = TextPlacement::kCentred;
};

// A cell: its border, one device pixel, around a fill (white when none); a box without a border
// is its fill alone.
struct PrintBox {
    PrintRect rect;
    std::optional<analysis::Rgb> fill;
    bool border = true;
};

struct PrintPoint {
    int x = 0, y = 0;
    friend bool operator==(const PrintPoint&, const PrintPoint&) = default;
};

// A line through its points, `width` device pixels wide, drawn only within `clip`.
struct PrintLine {
    std::vector<PrintPoint> points;
    analysis::Rgb colour{0, 0, 0};
    int width = 1;
    PrintRect clip;
};

struct PrintPage {
    std::vector<PrintBox> boxes;  // drawn first
    std::vector<PrintLine> lines;
    std::vector<PrintText> texts;
};

// ---- the time chart ----

// A series of the chart as printed: its points thinned to what a page can show.
struct PrintSeries {
    std::string title;  // as the legend says it, with the unit
    analysis::Rgb colour{0, 0, 0};
    analysis::SeriesKind kind = analysis::SeriesKind::kLine;
    analysis::SeriesAxis axis = analysis::SeriesAxis::kLeft;
    bool stairs = false;
    std::vector<double> x;  // times, ascending
    std::vector<float> y;   // drawn values, parallel to x
};

// The chart of the report's object and period: the lines ticked in the window's legend, over the
// whole period and the full value range, the temperature axis on the right where a line uses it.
struct PrintChart {
    analysis::AxisRange time;
    analysis::AxisRange value;
    std::optional<analysis::AxisRange> right;
    std::vector<PrintSeries> series;
};

// Where the chart's parts are on its page.
struct ChartFrame {
    PrintRect plot;
    PrintRect legend;
};

// The chart laid out in `area` on `page`: the plot with its grid, value and time labels, the
// right axis in °C where a series uses it, and the legend under it with a colour mark before each
// series' title. Texts in `points`.
ChartFrame LayOutChart(const PrintChart& chart, const PrintRect& area, int points,
                       TextMeasure& measure, PrintPage& page);

// A band's colour as the chart draws it, 70 % transparent over white paper.
analysis::Rgb BandColour(analysis::Rgb colour);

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
