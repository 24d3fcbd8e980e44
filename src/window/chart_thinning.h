#pragma once
// A year of one-minute samples is half a million points per line; a chart shows a few thousand
// pixel columns. The chart keeps every series in full and hands the drawing only what the pixels
// can show: per pixel column of the visible time range the first, smallest, largest and last
// value in their time order, plus the neighbour on each side of the range so that lines run on to
// the edges. The result looks the same as the full line and paints in milliseconds.
#include <span>
#include <vector>

#include "analysis/chart_series.h"

namespace tv::window {

struct ThinnedSeries {
    std::vector<double> x;
    std::vector<double> y;
    void clear() { x.clear(), y.clear(); }
};

// `x` ascending, `y` parallel to it. Columns below 1 count as 1. A visible range that holds no
// more than four points per column is copied as it is.
void ThinToColumns(std::span<const double> x, std::span<const float> y, double from, double to,
                   int columns, ThinnedSeries& out);
// The same for a series' drawn values, read in the type they are kept in.
void ThinValuesToColumns(const analysis::PointTimes& x, const analysis::PointValues& y, double from,
                         double to, int columns, ThinnedSeries& out);

}  // namespace tv::window
