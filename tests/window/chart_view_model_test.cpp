#include "window/chart_view_model.h"

#include "window/period.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace tv::window {
namespace {

// A chart over 10 days of period with values 0 … 100 and the default value range −10 … 110.
struct ChartFixture : ::testing::Test {
    ChartFixture() { chart.setAxes({100, 110}, {-10, 110}, {-10, 110}, {100, 110}); }
    ChartViewModel chart;
};

TEST_F(ChartFixture, WheelAwayZoomsAroundThePointerWithoutLimit) {
    EXPECT_TRUE(chart.wheel(+1, 105, 0, false));
    // 2 % of the width, shared by the distances to the pointer.
    EXPECT_DOUBLE_EQ(chart.time().min, 100.1);
    EXPECT_DOUBLE_EQ(chart.time().max, 109.9);
    EXPECT_EQ(chart.value(), (Range{-10, 110}));
    for (int i = 0; i < 500; ++i) chart.wheel(+1, 105, 0, false);
    EXPECT_GT(Width(chart.time()), 0);
    EXPECT_LT(Width(chart.time()), 0.001);
    EXPECT_EQ(chart.rememberedTime(), chart.time());
}

TEST_F(ChartFixture, WheelTowardsStopsAtThePeriodAndTheDefaultRange) {
    // The whole period and the default range on show: nothing moves.
    EXPECT_FALSE(chart.wheel(-1, 105, 50, false));
    EXPECT_EQ(chart.time(), (Range{100, 110}));
    EXPECT_FALSE(chart.wheel(-1, 105, 50, true));
    EXPECT_EQ(chart.value(), (Range{-10, 110}));

    struct Case {
        const char* what;
        Range before;
        Range after;
    } cases[] = {
        {"inside: grows around the pointer", {102, 106}, {101.96, 106.04}},
        {"touching the start: only the end moves, by 2 % of the width", {100, 105}, {100, 105.1}},
        {"touching the end: only the start moves", {106, 110}, {105.92, 110}},
        {"past both ends: the period", {99, 111}, {100, 110}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ChartViewModel fresh;
        fresh.setAxes(c.before, {-10, 110}, {-10, 110}, {100, 110});
        fresh.wheel(-1, 104, 0, false);
        EXPECT_NEAR(fresh.time().min, c.after.min, 1e-9);
        EXPECT_NEAR(fresh.time().max, c.after.max, 1e-9);
    }
}

TEST_F(ChartFixture, CtrlWheelTurnsTheNextTwoStepsVertical) {
    const Range time = chart.time();
    chart.wheel(+1, 105, 50, true);
    EXPECT_EQ(chart.verticalSteps(), 2);
    chart.wheel(+1, 105, 50, false);
    chart.wheel(+1, 105, 50, false);
    EXPECT_EQ(chart.verticalSteps(), 0);
    EXPECT_EQ(chart.time(), time);
    EXPECT_NEAR(Width(chart.value()), 120 * 0.98 * 0.98 * 0.98, 1e-9);
    chart.wheel(+1, 105, 50, false);
    EXPECT_NE(chart.time(), time);
}

TEST_F(ChartFixture, StepsOverTheLegendLeaveTheTimeAxisAlone) {
    EXPECT_TRUE(ChartViewModel::overLegend(970, 1000.0));
    EXPECT_FALSE(ChartViewModel::overLegend(960, 1000.0));
    EXPECT_FALSE(ChartViewModel::overLegend(990, std::nullopt));
    EXPECT_FALSE(chart.wheel(+1, 105, 50, false, true));
    EXPECT_EQ(chart.time(), (Range{100, 110}));
}

TEST_F(ChartFixture, DraggingStopsAtThePeriodAndTheDefaultRange) {
    chart.scrolled({102, 104}, {0, 50});
    EXPECT_EQ(chart.time(), (Range{102, 104}));
    // Dragged past the start: the view stops at the start and keeps the end it had.
    chart.scrolled({99.5, 101.5}, {0, 50});
    EXPECT_EQ(chart.time(), (Range{100, 104}));
    // Past the end.
    chart.scrolled({105, 107}, {0, 50});
    chart.scrolled({109, 111}, {0, 50});
    EXPECT_EQ(chart.time(), (Range{105, 110}));
    // The value axis the same way against the default range.
    chart.scrolled({105, 107}, {-20, 30});
    EXPECT_EQ(chart.value(), (Range{-10, 50}));
    EXPECT_EQ(chart.rememberedValue(), chart.value());
}

TEST_F(ChartFixture, LegendFitsTheValueAxisToTheActiveSeries) {
    const std::vector<LegendSeries> series{{500, 0, 1, true}, {7, 0, 71, true}, {20, -30, 5, true}};
    chart.fitActiveSeries(series);
    EXPECT_EQ(chart.value(), (Range{-165, 550}));
    std::vector<LegendSeries> hidden = series;
    for (auto& s : hidden) s.active = false;
    chart.fitActiveSeries(hidden);
    EXPECT_EQ(chart.value(), (Range{0, 11}));
}

TEST_F(ChartFixture, MomentsCentreTheTimeAxisAndBecomeThePeriodEnds) {
    chart.scrolled({102, 104}, {-10, 110});
    EXPECT_FALSE(chart.showMoment("05.03.2021 07:08", false));
    EXPECT_FALSE(chart.showMoment("5 марта", true));
    const double t = ParsePeriodText("05.03.2021 07:08:00").value();
    ASSERT_TRUE(chart.showMoment("05.03.2021 07:08:00", true));
    EXPECT_NEAR(chart.time().min, t + kMomentShift - 1, 1e-9);
    EXPECT_NEAR(chart.time().max, t + kMomentShift + 1, 1e-9);
    ASSERT_TRUE(chart.marker());
    EXPECT_DOUBLE_EQ(chart.marker()->top, 132);
    EXPECT_DOUBLE_EQ(chart.marker()->bottom, -12);

    EXPECT_FALSE(chart.momentActionsEnabled());  // no double click yet
    chart.doubleClick(103, {});
    EXPECT_TRUE(chart.momentActionsEnabled());
    EXPECT_EQ(chart.clickedMoment(), 103);
    chart.clear();
    EXPECT_FALSE(chart.momentActionsEnabled());
    EXPECT_FALSE(chart.marker());

    chart.showWholeRange();
    EXPECT_EQ(chart.time(), (Range{100, 110}));
    EXPECT_EQ(chart.value(), (Range{-10, 110}));
}

TEST(ChartReadout, PointIndexAtAndBetweenSamples) {
    const std::vector<double> x{1, 2, 3, 4};
    struct Case {
        double t;
        size_t index;
    } cases[] = {{0.5, 0},
                 {1, 0},
                 {1.5, 0},
                 {2, 1},
                 {2.5, 1},
                 {3, 2},
                 // The last interval and the last point belong to the series too.
                 {3.5, 2},
                 {4, 3},
                 {4.5, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.t);
        EXPECT_EQ(ReadoutIndex(x, c.t), c.index);
    }
}

TEST(ChartReadout, TextsByKindAndParameter) {
    const std::vector<double> x{10, 11, 12};
    const std::vector<float> fuel{100, 200, 300};
    const std::vector<float> states{0, 1, 0};
    struct Case {
        int kind, parameter, scale;
        const std::vector<float>* y;
        double t;
        const char* line;
    } cases[] = {
        {15, 1, 1, &fuel, 11, "\nS: 200.0"},
        {15, 1, 2, &fuel, 10.5, "\nS: 75.0"},  // interpolated, then unscaled
        {13, 3, 1, &states, 11.5, "\nS: Движение"},
        {13, 3, 1, &states, 12, "\nS: Стоянка"},
        {15, 8, 1, &states, 11, ""},
        {68, 6, 1, &states, 11, ""},
        {15, 4, 71, &fuel, 12, "\nS: 4"},  // 300 / 71 in whole numbers
        {19, 1, 1, &states, 11, "\nS: Присутствует"},
        {42, 1, 1, &states, 10, "\nS: Отсутсвует"},
        {26, 1, 1, &fuel, 11, "\nS: 200"},
        {26, 2, 1, &states, 11, "\nS: Включен"},
        {53, 1, 1, &states, 12, "\nS: Выключен"},
        {88, 1, 1, &states, 11, "\nS: Движение"},
        {88, 3, 10, &fuel, 11, "\nS: 20"},
        {27, 1, 1, &fuel, 11, ""},
        // Outside the series the first point stands for it: no state, the first value.
        {13, 3, 1, &states, 20, "\nS: Стоянка"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.kind) + "/" + std::to_string(c.parameter));
        ReadoutSeries s{"S", c.kind, c.parameter, c.scale, true, x, *c.y};
        EXPECT_EQ(ReadoutLine(s, c.t), c.line);
    }
}

// A value says its unit; a state has none to say.
TEST(ChartReadout, ValuesSayTheirUnits) {
    const std::vector<double> x{10, 11, 12};
    const std::vector<float> y{100, 200, 300};
    const struct Case {
        int kind, parameter;
        const char* unit;
        const char* line;
    } cases[] = {
        {15, 1, "л", "\nS: 200.0 л"},  {14, 1, "ед.", "\nS: 200.0 ед."},
        {28, 1, "°C", "\nS: 200 °C"},  {52, 1, "об/мин", "\nS: 200 об/мин"},
        {13, 3, "л", "\nS: Движение"}, {15, 4, "", "\nS: 200"},
    };
    for (const Case& c : cases) {
        ReadoutSeries s{"S", c.kind, c.parameter, 1, true, x, y, c.unit};
        EXPECT_EQ(ReadoutLine(s, 11), c.line) << c.kind << "/" << c.parameter;
    }
}

TEST(ChartReadout, HintListsTheVisibleSeriesWithTwoPointsOrMore) {
    const std::vector<double> x{10, 11};
    const std::vector<float> y{5, 6};
    const std::vector<double> one{10};
    const std::vector<float> oneY{5};
    const ReadoutSeries series[] = {
        {"Бак", 15, 1, 1, true, x, y},
        {"Скрытый", 15, 1, 1, false, x, y},
        {"Одна точка", 15, 1, 1, true, one, oneY},
    };
    const double t = core::EncodeDateTime({2024, 5, 15, 12, 0, 0, 0}).value();
    std::vector<double> at{t, t + 1};
    const ReadoutSeries dated[] = {{"Бак", 15, 1, 1, true, at, y}};
    EXPECT_EQ(ReadoutText(dated, t), "Дата: 15.05.2024 12:00:00\n\nБак: 5.0");
    EXPECT_EQ(ReadoutText(series, 10), "Дата: 09.01.1900 00:00:00\n\nБак: 5.0");
}

TEST(ChartLegend, TheSensorsNameIsWrittenOnceWhereTheParameterHasItToo) {
    struct Case {
        const char* title;
        const char* alias;
        const char* shown;
    } cases[] = {
        {"Бак Бак (x1)", "Бак", "Бак (x1)"},
        {"Пассажиры Пассажиры", "Пассажиры", "Пассажиры"},
        {"Уровень Бак (x2)", "Уровень", "Уровень Бак (x2)"},
        // A sensor whose name only starts with the parameter's keeps both.
        {"Бак Бак 2 (x1)", "Бак", "Бак Бак 2 (x1)"},
        {"Сумма уровней (x3)", "Сумма уровней", "Сумма уровней (x3)"},
        {" Салон", "", " Салон"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        analysis::SeriesInfo info;
        info.title = c.title;
        info.alias = c.alias;
        EXPECT_EQ(LegendTitle(info), c.shown);
    }
}

// A set as the assembly builds it for a top of 193: a line scaled ×193 whose values reach −1, and
// a band whose "off" steps stand just below the assembly's minimum.
analysis::ChartSeriesSet ScaledSet() {
    analysis::ChartSeriesSet set;
    set.range = analysis::MakeChartRange(193, -1);
    set.range.rightAxis = true;
    analysis::ChartSeriesSpec line;
    line.x = {1, 2, 3};
    line.y = {0, -193, 193};
    analysis::ChartSeriesSpec band;
    band.kind = analysis::SeriesKind::kBand;
    band.x = {1, 2};
    band.y = {static_cast<float>(set.range.bandOn), static_cast<float>(set.range.bandOff)};
    analysis::ChartSeriesSpec right;  // degrees on their own axis do not count
    right.axis = analysis::SeriesAxis::kRight;
    right.x = {1};
    right.y = {-40};
    set.series = {line, band, right};
    set.infos.resize(3);
    return set;
}

TEST(ChartAxes, TheValueMinimumComesFromTheScaledValuesDrawn) {
    analysis::ChartSeriesSet set = ScaledSet();
    const analysis::ChartAxes axes =
        analysis::SetChartAxes(set.range, {100, 110}, analysis::ChartView{}, false);
    ASSERT_GT(axes.defaultValue.min, -193);  // the assembly's minimum is above the line
    ChartViewModel chart;
    chart.show(&set, axes, {100, 110});
    EXPECT_DOUBLE_EQ(chart.defaultValue().min, -193 - 19.3);
    EXPECT_DOUBLE_EQ(chart.defaultValue().max, axes.defaultValue.max);
    EXPECT_EQ(chart.value(), chart.defaultValue());
    // The "off" steps moved down with it, still out of sight; the "on" steps stayed.
    EXPECT_LT(set.series[1].y[1], chart.defaultValue().min);
    EXPECT_EQ(set.series[1].y[0], set.range.bandOn);
    // Shown again, the fit is the same.
    chart.show(&set, axes, {100, 110});
    EXPECT_DOUBLE_EQ(chart.defaultValue().min, -193 - 19.3);

    // Lines that stay above the assembly's minimum leave it as it was; a remembered view stays.
    analysis::ChartSeriesSet plain = ScaledSet();
    plain.series[0].y = {0, 5, 193};
    EXPECT_EQ(FitDrawnValues(plain, axes.defaultValue), axes.defaultValue);
    analysis::ChartSeriesSet zoomed = ScaledSet();
    const analysis::ChartAxes kept = analysis::SetChartAxes(
        zoomed.range, {100, 110}, analysis::ChartView{{102, 104}, {10, 50}}, true);
    chart.show(&zoomed, kept, {100, 110});
    EXPECT_EQ(chart.value(), (Range{10, 50}));
    EXPECT_DOUBLE_EQ(chart.defaultValue().min, -193 - 19.3);
}

TEST(ChartSeries, LegendChecksAndTheReadoutUseTheShownSeries) {
    analysis::ChartSeriesSet set = ScaledSet();
    set.infos[0] = {"Бак Бак (x1)", "Бак", 1, 15, 1, true, 193, -1, "л"};
    ChartViewModel chart;
    chart.show(&set, analysis::SetChartAxes(set.range, {1, 3}, {}, false), {1, 3});
    EXPECT_EQ(chart.legendTitle(0), "Бак (x1)");
    EXPECT_TRUE(chart.anyActive());
    EXPECT_TRUE(chart.toggleSeries(0));
    EXPECT_FALSE(set.series[0].active);
    EXPECT_FALSE(chart.toggleSeries(7));
    EXPECT_NE(chart.doubleClick(3).find("\nБак (x1): 193.0 л"), std::string::npos);
    EXPECT_EQ(chart.clickedMoment(), 3);
}

// The printed chart is the one the window shows for the period: the ticked series only, titled
// as the legend titles them with their unit, over the whole period and the full value range
// whatever the zoom, and no more points than the page's columns can show.
TEST(ChartSeries, ThePrintedChartHasTheTickedSeriesOverTheWholePeriod) {
    analysis::ChartSeriesSet set = ScaledSet();
    set.infos[0] = {"Бак Бак (x1)", "Бак", 1, 15, 1, true, 193, -1, "л"};
    set.infos[1] = {"Зажигание", "", 0, 0, 1, true, 0, 0, ""};
    set.series[0].colour = 0x0000FF;  // red, as Windows writes it
    set.series[0].stairs = true;
    std::vector<double> times;
    for (int i = 0; i < 10000; ++i) times.push_back(100 + i * 0.001);
    set.series[0].x = analysis::PointTimes(times);
    set.series[0].y.startScaled<float>(1, times.size());
    for (size_t i = 0; i < times.size(); ++i) set.series[0].y.push<float>(i % 2 ? 50 : -5);
    ChartViewModel chart;
    chart.show(&set, analysis::SetChartAxes(set.range, {100, 110}, {}, false), {100, 110});
    chart.wheel(5, 105, 0, false);       // zoomed: the print still shows the whole period
    EXPECT_TRUE(chart.toggleSeries(2));  // the right axis's series unticked

    const exchange::PrintChart printed = chart.toPrint(100);
    EXPECT_EQ(printed.time, (Range{100, 110}));
    EXPECT_EQ(printed.value, chart.defaultValue());
    ASSERT_EQ(printed.series.size(), 2u);
    const exchange::PrintSeries& line = printed.series[0];
    EXPECT_EQ(line.title, "Бак (x1), л");
    EXPECT_EQ(line.colour, (analysis::Rgb{255, 0, 0}));
    EXPECT_TRUE(line.stairs);
    ASSERT_EQ(line.x.size(), line.y.size());
    EXPECT_LE(line.x.size(), 4u * 100 + 2);
    EXPECT_EQ(*std::min_element(line.y.begin(), line.y.end()), -5);
    EXPECT_EQ(*std::max_element(line.y.begin(), line.y.end()), 50);
    EXPECT_EQ(printed.series[1].title, "Зажигание");
    EXPECT_EQ(printed.series[1].kind, analysis::SeriesKind::kBand);
    // The degrees' axis goes with its line: unticked, no axis of its own is printed.
    EXPECT_FALSE(printed.right.has_value());
    EXPECT_TRUE(chart.toggleSeries(2));
    EXPECT_TRUE(chart.toPrint(100).right.has_value());
    EXPECT_TRUE(chart.toggleSeries(2));

    // Nothing ticked: nothing to print.
    EXPECT_TRUE(chart.toggleSeries(0));
    EXPECT_TRUE(chart.toggleSeries(1));
    EXPECT_TRUE(chart.toPrint().series.empty());
    EXPECT_TRUE(ChartViewModel().toPrint().series.empty());
}

}  // namespace
}  // namespace tv::window

namespace tv::window {
namespace {

core::DateTime Day(int day, int hour, int minute = 0) {
    return *core::EncodeDateTime({2026, 12, day, hour, minute, 0, 0});
}

TEST(ChartTimeAxis, TheDateIsSaidOncePerDayAndTimesBetween) {
    const double quarter = 15.0 / 1440;
    const auto labels = TimeAxisLabels(Day(12, 23, 20), Day(13, 0, 35), quarter);
    std::vector<std::string> texts;
    for (const auto& l : labels) texts.push_back(l.text);
    EXPECT_EQ(texts, (std::vector<std::string>{"12.12.2026\n23:30", "23:45", "13.12.2026\n00:00",
                                               "00:15", "00:30"}));
    EXPECT_NEAR(labels.front().t, Day(12, 23, 30), 1e-9);

    // Steps of days: a date each.
    const auto days = TimeAxisLabels(Day(1, 12), Day(4, 0), 1.0);
    ASSERT_EQ(days.size(), 3u);
    EXPECT_EQ(days[0].text, "02.12.2026");
    EXPECT_EQ(days[2].text, "04.12.2026");

    EXPECT_TRUE(TimeAxisLabels(Day(2, 0), Day(1, 0), quarter).empty());
    EXPECT_EQ(TimeAxisLabels(Day(1, 0), Day(30, 0), 1.0 / 1440, 10).size(), 10u);
}

TEST(ChartTimeAxis, TheStepLeavesRoomForTheLabels) {
    // A day over 960 pixels with labels 40 pixels apart: 24 labels fit, an hour each.
    EXPECT_DOUBLE_EQ(TimeAxisStep(1.0, 960, 40), 60.0 / 1440);
    EXPECT_DOUBLE_EQ(TimeAxisStep(1.0, 959, 40), 120.0 / 1440);
    EXPECT_DOUBLE_EQ(TimeAxisStep(1.0 / 1440, 960, 40), 1.0 / 1440);
    EXPECT_DOUBLE_EQ(TimeAxisStep(5000.0, 100, 40), 525600.0 / 1440);
}

TEST(ChartLegendScroll, EveryRowStaysReachable) {
    struct Case {
        size_t first;
        int step;
        size_t rows, visible, expected;
    };
    const Case cases[] = {
        {0, 1, 24, 10, 1},    {0, -1, 24, 10, 0}, {13, 3, 24, 10, 14},
        {14, -20, 24, 10, 0}, {0, 5, 8, 10, 0},   {20, 0, 24, 10, 14},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ScrollLegendRows(c.first, c.step, c.rows, c.visible), c.expected)
            << c.first << " " << c.step << " " << c.rows << " " << c.visible;
}

}  // namespace
}  // namespace tv::window
