#pragma once
// The time chart on a printed page: the plot, its grid and labels, the series and the legend as
// boxes, lines and texts of the page, positioned in device pixels.
#include <optional>
#include <string>
#include <vector>

#include "analysis/chart_series.h"
#include "exchange/print_page.h"

namespace tv::exchange {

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

}  // namespace tv::exchange
