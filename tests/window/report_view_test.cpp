/*
 * Checks which cells IsMomentCell marks as moments, by report tab, row and column: the header row
 * is never one, and which columns count depends on the tab.
 */
#include "window/report_view.h"

#include <gtest/gtest.h>

namespace tv::window {
namespace {

using analysis::ReportTab;

TEST(ReportView, MomentCells) {
    EXPECT_FALSE(IsMomentCell(ReportTab::kTrips, 0, 0));  // the header
    EXPECT_TRUE(IsMomentCell(ReportTab::kTrips, 1, 4));
    EXPECT_TRUE(IsMomentCell(ReportTab::kJammer, 1, 1));
    EXPECT_FALSE(IsMomentCell(ReportTab::kJammer, 1, 2));
}

}  // namespace
}  // namespace tv::window
