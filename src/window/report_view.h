#pragma once
// How the report grids show their tables: the background of a data row by tab, and which cells
// name a moment that a double click shows on the chart.
#include <cstddef>
#include <optional>

#include "analysis/report_table.h"
#include "analysis/report_tabs.h"

namespace tv::window {

// The background of data row `row` (1-based; row 0 is the header) of a tab; nullopt is the
// window's colour. Trips, stops, passengers and the jammer mark their first row; fuel events,
// consumption, tilt outputs and containers keep only their green section rows; route, driving
// quality and emergencies are plain; the state tabs show the colours their report gave.
std::optional<analysis::Rgb> ReportRowBackground(analysis::ReportTab tab, size_t row,
                                                 const std::optional<analysis::Rgb>& own);

// Whether a double click on this cell shows its text as a moment on the chart: every data cell,
// but only the first two columns of the jammer tab.
bool IsMomentCell(analysis::ReportTab tab, size_t row, size_t column);

}  // namespace tv::window
