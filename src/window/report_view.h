#pragma once
// Which cells of the report grids name a moment that a double click shows on the chart.
#include <cstddef>
#include <optional>

#include "analysis/report_table.h"
#include "analysis/report_tabs.h"

namespace tv::window {

// Whether a double click on this cell shows its text as a moment on the chart: every data cell,
// but only the first two columns of the jammer tab.
bool IsMomentCell(analysis::ReportTab tab, size_t row, size_t column);

}  // namespace tv::window
