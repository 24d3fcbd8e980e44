#include "window/report_view.h"

#include <gtest/gtest.h>

namespace tv::window {
namespace {

using analysis::ReportTab;

TEST(ReportView, RowBackgroundsByTab) {
    const analysis::Rgb green = analysis::kGreenHeader, sand = analysis::kSandHeader;
    struct Case {
        ReportTab tab;
        size_t row;
        std::optional<analysis::Rgb> own, shown;
    } cases[] = {
        {ReportTab::kTrips, 1, std::nullopt, green},  // the first row always green
        {ReportTab::kTrips, 2, green, std::nullopt},
        {ReportTab::kJammer, 1, sand, green},
        {ReportTab::kDrains, 3, green, green},  // only green survives
        {ReportTab::kDrains, 3, sand, std::nullopt},
        {ReportTab::kContainers, 1, sand, std::nullopt},
        {ReportTab::kRoute, 1, green, std::nullopt},  // plain
        {ReportTab::kEmergencies, 4, sand, std::nullopt},
        {ReportTab::kTemperatureOutput1, 2, sand, sand},  // the report's own colours
        {ReportTab::kDiscreteOutput2, 1, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.tab));
        EXPECT_EQ(ReportRowBackground(c.tab, c.row, c.own), c.shown);
    }
}

TEST(ReportView, MomentCells) {
    EXPECT_FALSE(IsMomentCell(ReportTab::kTrips, 0, 0));  // the header
    EXPECT_TRUE(IsMomentCell(ReportTab::kTrips, 1, 4));
    EXPECT_TRUE(IsMomentCell(ReportTab::kJammer, 1, 1));
    EXPECT_FALSE(IsMomentCell(ReportTab::kJammer, 1, 2));
}

}  // namespace
}  // namespace tv::window
