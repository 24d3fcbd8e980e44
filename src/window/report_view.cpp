/*
 * Row 0 never counts; the jammer tab counts columns 0 and 1 only.
 */
#include "window/report_view.h"

namespace tv::window {

using analysis::ReportTab;

bool IsMomentCell(ReportTab tab, size_t row, size_t column) {
    if (row == 0) return false;
    return tab != ReportTab::kJammer || column < 2;
}

}  // namespace tv::window
