// The report and chart of the shown object: the legend and points options, a clicked moment
// taken as the period's start.
#include "window/shown_report.h"

#include <gtest/gtest.h>

#include "window/main_window_fixture.h"

namespace tv::window {
namespace {

using namespace test_window;

TEST(ShownReport, LegendNeedsDataAndPointsRebuildKeepingTheView) {
    Window w({"А"});
    w.start();
    ChartViewModel& chart = w.model.shownReport().chart();
    EXPECT_FALSE(w.model.report().toggleLegend().any());
    EXPECT_EQ(w.prompt.lines(),
              (std::vector<std::string>{"Внимание|Невозможно отобразить легенду, так как не "
                                        "выбраны данные для вывода на график"}));
    chart.setNoData(false);
    EXPECT_TRUE(w.model.report().toggleLegend().any());
    EXPECT_TRUE(chart.legendVisible());
    w.model.report().togglePoints();
    EXPECT_TRUE(chart.pointsShown());
    EXPECT_TRUE(w.report().lastRebuild()->restoreView);
    EXPECT_FALSE(w.model.report().takeClickedMoment(true).any());  // no moment clicked
    // A moment past the period's end is no start: refused as the picker refuses it.
    chart.doubleClick(kNow + 1, {});
    EXPECT_FALSE(w.model.report().takeClickedMoment(true).has(Change::kReport));
    EXPECT_EQ(w.prompt.lines().back(), "Внимание|Начальная дата должна быть меньше конечной");
    chart.doubleClick(At(2024, 5, 15, 9), {});
    EXPECT_TRUE(w.model.report().takeClickedMoment(true).any());
    EXPECT_EQ(w.objects()[0].PeriodStartText, "15.05.2024 09:00:00");
    EXPECT_FALSE(w.report().lastRebuild()->restoreView);
}

}  // namespace
}  // namespace tv::window
