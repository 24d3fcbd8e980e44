/*
 * Tests for turning sensor series and chart parameters into drawable chart series and axes.
 * MakeChartRange fixes the value range from the largest and smallest values. LineScale picks the
 * multiplier that stretches a line towards the range's top. BuildChartSeries uses both to produce,
 * per charted parameter, one ChartSeriesSpec and one SeriesInfo, plus the range it used.
 * SetChartAxes maps a range to axis limits, taken either from the report period or from a
 * remembered view.
 */
#include "analysis/chart_series.h"

#include <gtest/gtest.h>

#include "analysis/driving_events.h"
#include "analysis/fuel_filter.h"
#include "series.h"

namespace tv::analysis {
namespace {

using test::At;
using test::Times;

// The rows expect top to be the largest value but at least 10, and bottom the smallest.
// axisMinimum is a tenth of top below zero unless the smallest value times 1.1 lies lower: {100,
// -30} gives -33, while {100, -5} keeps -10. bandOn is top times 1.2, and bandOff is axisMinimum
// times 1.2 with the fraction dropped, so -33 becomes -39 and -1 stays -1.
TEST(ChartRange, MaximumMinimumAxisAndBandHeights) {
    struct Case {
        int largest, smallest;
        int top, bottom, axisMinimum, bandOn, bandOff;
    } cases[] = {
        {500, 0, 500, 0, -50, 600, -60},  // a fuel level alone
        {7, 0, 10, 0, -1, 12, -1},        // everything below 10
        {100, -30, 100, -30, -33, 120, -39},
        {100, -5, 100, -5, -10, 120, -12},  // a small minimum stays inside the margin
        {0, 0, 10, 0, -1, 12, -1},
    };
    for (const Case& c : cases) {
        const ChartRange r = MakeChartRange(c.largest, c.smallest);
        EXPECT_EQ(r.top, c.top) << c.largest;
        EXPECT_EQ(r.bottom, c.bottom) << c.largest;
        EXPECT_EQ(r.axisMinimum, c.axisMinimum) << c.largest << " " << c.smallest;
        EXPECT_EQ(r.bandOn, c.bandOn) << c.largest;
        EXPECT_EQ(r.bandOff, c.bandOff) << c.largest << " " << c.smallest;
    }
}

// The scale is top over the line's maximum with the fraction dropped: 500 over 7 gives 71, and 500
// over 300 gives 1. A virtual line divides by its maximum plus one, so 100 over 5 gives 20. A
// maximum of 0 gives 1 in both cases.
TEST(ChartRange, LineScales) {
    struct Case {
        int top, maximum;
        bool isVirtual;
        int scale;
    } cases[] = {
        {500, 7, false, 71}, {500, 500, false, 1}, {500, 300, false, 1}, {500, 249, false, 2},
        {100, 4, true, 20},  {10, 0, false, 1},    {100, 0, true, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LineScale(c.top, c.maximum, c.isVirtual), c.scale) << c.top << "/" << c.maximum;
}

// The title is the alias plus " Бак", and the colour is fixed at 0x00FF00. In the tests, sensor is
// the position of the matching series in the sensors vector, 0 where it is left out.
ChartParameter Parameter(const std::string& alias, int code, int parameter, size_t sensor = 0) {
    ChartParameter p;
    p.alias = alias;
    p.title = alias + " Бак";
    p.sensorCode = code;
    p.parameter = parameter;
    p.sensor = sensor;
    p.colour = 0x00FF00;
    return p;
}

// A fuel sensor of code 15 with four samples a minute apart.
SensorSeries FuelSensor() {
    SensorSeries s;
    s.code = 15;
    s.times = Times(4);
    // The third level is the gap marker, so the level line keeps only three points.
    s.levels = {480.0f, 500.0f, kLevelGap, 490.0f};
    // The absent second temperature is left out of the temperature line in the same way.
    s.temperatures = {20, kNoTemperature, -3, 21};
    // Movement 1 and 0 become the band's on and off heights; the absent value gives no point.
    s.movement = {1, kNoMovement, 0, 1};
    s.counters[kPotholes] = {3, 7, kNoCounter, 0};
    // Codes 1 and 4 give overturn marks in the chart; kNoEmergency and 0 give none.
    s.emergencies = {kNoEmergency, 1, 0, 4};
    // The maxima are set by hand to the largest present level and potholes count, and the range's
    // top and the potholes' scale are read from them.
    s.maxima.level = 500;
    s.maxima.counters[kPotholes] = 7;
    return s;
}

TEST(BuildChartSeries, FuelSensorLinesBandsAndMarks) {
    const std::vector<SensorSeries> sensors{FuelSensor()};
    const std::vector<ChartParameter> params{
        Parameter("Уровень", 15, 1), Parameter("Температура", 15, 2), Parameter("Движение", 15, 3),
        Parameter("Ямы", 15, 4), Parameter("Опрокидывание", 15, 8)};
    // With the last argument true the range reports rightAxis, and the temperature goes to the
    // right axis unscaled.
    const ChartSeriesSet set = BuildChartSeries(params, {}, sensors, true);
    ASSERT_EQ(set.series.size(), 5u);
    ASSERT_EQ(set.infos.size(), 5u);
    EXPECT_EQ(set.range.top, 500);
    EXPECT_EQ(set.range.axisMinimum, -50);
    EXPECT_TRUE(set.range.rightAxis);

    const ChartSeriesSpec& level = set.series[0];
    // Level lines carry their scale in the title even at x1; the right-axis temperature and the
    // bands carry none.
    EXPECT_EQ(level.title, "Уровень Бак (x1)");
    EXPECT_EQ(level.kind, SeriesKind::kLine);
    EXPECT_TRUE(level.pointsShown);
    EXPECT_EQ(level.colour, 0x00FF00u);
    EXPECT_EQ(level.y, (std::vector<float>{480, 500, 490}));  // the gap is left out
    // Points sit kPointShift after their sample time; the third kept point belongs to the fourth
    // sample because the gap was dropped.
    EXPECT_DOUBLE_EQ(level.x[0], At(0) + kPointShift);
    EXPECT_DOUBLE_EQ(level.x[2], At(3) + kPointShift);

    const ChartSeriesSpec& temperature = set.series[1];
    EXPECT_EQ(temperature.title, "Температура Бак");
    EXPECT_EQ(temperature.axis, SeriesAxis::kRight);
    EXPECT_EQ(temperature.y, (std::vector<float>{20, -3, 21}));
    EXPECT_EQ(set.infos[1].scale, 1);

    const ChartSeriesSpec& movement = set.series[2];
    EXPECT_EQ(movement.kind, SeriesKind::kBand);
    EXPECT_FALSE(movement.pointsShown);
    EXPECT_EQ(movement.title, "Движение Бак");
    // Movement {1, absent, 0, 1} gives bandOn 600, bandOff -60 and bandOn 600.
    EXPECT_EQ(movement.y, (std::vector<float>{600, -60, 600}));

    // 500 / 7 = 71; the drop from 7 to 0 steps down at the place of the sample with 7.
    const ChartSeriesSpec& holes = set.series[3];
    EXPECT_EQ(holes.title, "Ямы Бак (x71)");
    EXPECT_TRUE(holes.stairs);
    // Potholes {3, 7, absent, 0} times 71 give 213 and 497. An extra 0 at the time of the sample
    // with 7 makes the stair drop, then the real 0 follows, and the absent value is skipped.
    EXPECT_EQ(holes.y, (std::vector<float>{213, 497, 0, 0}));
    EXPECT_DOUBLE_EQ(holes.x[2], At(1) + kPointShift);
    EXPECT_DOUBLE_EQ(holes.x[3], At(3) + kPointShift);
    // The inserted drop point, index 2, is the one listed in blackPoints.
    EXPECT_EQ(holes.blackPoints, std::vector<size_t>{2});
    EXPECT_EQ(set.infos[3].scale, 71);
    // The info keeps the unscaled maximum next to the scale.
    EXPECT_EQ(set.infos[3].maximum, 7);
    EXPECT_EQ(set.infos[3].title, "Ямы Бак (x71)");
    EXPECT_EQ(set.infos[3].alias, "Ямы");

    const ChartSeriesSpec& overturns = set.series[4];
    EXPECT_EQ(overturns.kind, SeriesKind::kPoints);
    EXPECT_TRUE(overturns.downTriangles);
    EXPECT_EQ(overturns.size(), 2u);  // codes 1 and 4; 0 and 255 are no emergency
    EXPECT_EQ(overturns.y, (std::vector<float>{0, 0}));

    // Each in its unit: the level is in the sensor's units until a table makes it litres.
    std::vector<std::string> units;
    for (const SeriesInfo& info : set.infos) units.push_back(info.unit);
    EXPECT_EQ(units, (std::vector<std::string>{"ед.", "°C", "", "", ""}));
    std::vector<SensorSeries> calibrated{FuelSensor()};
    // Two calibration points are enough to turn the level's unit into litres.
    calibrated[0].calibration.pointCount = 2;
    calibrated[0].calibration.raw[1] = 4095;
    calibrated[0].calibration.liter[1] = 600;
    EXPECT_EQ(BuildChartSeries(params, {}, calibrated, true).infos[0].unit, "л");
}

// A second, smaller tank in litres is drawn at its litres on the litres axis: stretched to the
// chart's top it would read as twice the fuel it holds. In the sensor's raw units it still is.
TEST(BuildChartSeries, ATankInLitresIsDrawnAtItsLitres) {
    const struct {
        const char* what;
        bool litres;
        int scale;
        const char* title;
    } cases[] = {
        {"in litres", true, 1, "Уровень Бак (x1)"},
        {"raw", false, 2, "Уровень Бак (x2)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<SensorSeries> sensors{FuelSensor(), FuelSensor()};
        sensors[1].levels = {200.0f, 180.0f, kLevelGap, 150.0f};
        // The second tank peaks at 200 against the first tank's 500. In raw units its line is
        // stretched by 500 / 200 = 2.5, cut to 2; in litres it stays at scale 1.
        sensors[1].maxima.level = 200;
        for (SensorSeries& s : sensors)
            if (c.litres) {
                s.calibration.pointCount = 2;
                s.calibration.raw[1] = 4095;
                s.calibration.liter[1] = 600;
            }
        const std::vector<ChartParameter> params{Parameter("Уровень", 15, 1, 0),
                                                 Parameter("Уровень", 15, 1, 1)};
        const ChartSeriesSet set = BuildChartSeries(params, {}, sensors, false);
        ASSERT_EQ(set.series.size(), 2u);
        EXPECT_EQ(set.infos[1].scale, c.scale);
        EXPECT_EQ(set.series[1].title, c.title);
        // The first point is 200 times the scale: 200 in litres, 400 raw.
        EXPECT_EQ(set.series[1].y[0], 200.0f * static_cast<float>(c.scale));
    }
}

TEST(BuildChartSeries, TemperatureBelowZeroWidensTheAxisAndBands) {
    SensorSeries cold;
    cold.code = 51;
    cold.times = Times(3);
    cold.temperatures = {-30, -10, 4};
    // Of states 1, 0 and 3, only 3 has bit 1 set, so only the third sample switches output 2 on.
    cold.states = {1, 0, 3};
    cold.maxima.temperatureMax = 4;
    // The temperature minimum widens the range downwards, as MakeChartRange(100, -30) does.
    cold.maxima.temperatureMin = -30;
    SensorSeries fuel = FuelSensor();
    fuel.maxima.level = 100;
    const std::vector<SensorSeries> sensors{cold, fuel};
    const std::vector<ChartParameter> params{Parameter("t", 51, 1), Parameter("Выход 2", 51, 3),
                                             Parameter("Уровень", 15, 1, 1)};
    const ChartSeriesSet set = BuildChartSeries(params, {}, sensors, false);
    EXPECT_EQ(set.range.top, 100);
    EXPECT_EQ(set.range.bottom, -30);
    EXPECT_EQ(set.range.axisMinimum, -33);
    EXPECT_EQ(set.range.bandOff, -39);
    EXPECT_FALSE(set.range.rightAxis);
    // Without the right axis the temperature is scaled like any line: 100 over its maximum 4 gives
    // 25, so -30, -10 and 4 become -750, -250 and 100.
    EXPECT_EQ(set.series[0].title, "t Бак (x25)");
    EXPECT_EQ(set.series[0].y, (std::vector<float>{-750, -250, 100}));
    // The info keeps the unscaled minimum.
    EXPECT_EQ(set.infos[0].minimum, -30);
    // Output 2 is bit 1 of the state.
    EXPECT_EQ(set.series[1].y, (std::vector<float>{-39, -39, 120}));
}

TEST(BuildChartSeries, KindsWithoutAScale) {
    SensorSeries container;
    container.code = 27;
    container.times = Times(3);
    // These three container states yield two unloading marks.
    container.states = {0, 1, 2};
    SensorSeries jammer;
    jammer.code = 42;
    jammer.times = Times(2);
    jammer.states = {0, 1};
    SensorSeries level = FuelSensor();
    // A level maximum of 301 sets top; unloading marks sit at half of it, cut to 150. The jammer
    // band uses 301 × 1.2 cut to 361, and -30 × 1.2 = -36.
    level.maxima.level = 301;
    const std::vector<SensorSeries> sensors{container, jammer, level};
    const std::vector<ChartParameter> params{Parameter("Выгрузка", 27, 1),
                                             Parameter("Сигнал", 42, 1, 1),
                                             Parameter("Уровень", 15, 1, 2)};
    const ChartSeriesSet set = BuildChartSeries(params, {}, sensors, true);
    const ChartSeriesSpec& unloads = set.series[0];
    EXPECT_EQ(unloads.kind, SeriesKind::kPoints);
    EXPECT_EQ(unloads.markSize, kContainerMarkSize);
    EXPECT_FALSE(unloads.pointsShown);
    EXPECT_EQ(unloads.y, (std::vector<float>{150, 150}));  // half of f = 301
    EXPECT_EQ(unloads.title, "Выгрузка Бак");
    EXPECT_EQ(set.series[1].kind, SeriesKind::kBand);
    EXPECT_EQ(set.series[1].y, (std::vector<float>{-36, 361}));
}

// The presence peaks at the given maximum, which sets the line's scale.
VirtualParameter PassengerSum(int maximum, bool visible) {
    VirtualParameter p;
    p.title = "Все пассажиры";
    p.memberCode = 19;
    p.parameter = kVirtualPresent;
    p.onChart = true;
    p.visible = visible;
    p.series.times = Times(3);
    p.series.presence = {1, static_cast<uint8_t>(maximum), 0};
    return p;
}

TEST(BuildChartSeries, VirtualSeriesComeLastAndScaleByTheirMaximumPlusOne) {
    SensorSeries level = FuelSensor();
    level.maxima.level = 100;
    const std::vector<SensorSeries> sensors{level};
    // Both of these have maxima above the level's 100, so a raised top would show in range.top.
    VirtualParameter hidden = PassengerSum(250, false);
    VirtualParameter notCharted = PassengerSum(300, true);
    notCharted.onChart = false;
    VirtualParameter empty = PassengerSum(2, true);
    // An emptied series yields no chart series.
    empty.series = {};
    const std::vector<VirtualParameter> virtuals{PassengerSum(4, true), hidden, notCharted, empty};
    const ChartSeriesSet set =
        BuildChartSeries(std::vector{Parameter("Уровень", 15, 1)}, virtuals, sensors, true);
    // Neither the hidden nor the uncharted parameter raises f; the empty one has no series.
    EXPECT_EQ(set.range.top, 100);
    ASSERT_EQ(set.series.size(), 3u);
    const ChartSeriesSpec& sum = set.series[1];
    EXPECT_EQ(sum.title, "Все пассажиры (x20)");
    EXPECT_TRUE(sum.stairs);
    EXPECT_TRUE(sum.pointsShown);
    // Presence {1, 4, 0} times 100 / (4 + 1) = 20 gives {20, 80, 0}.
    EXPECT_EQ(sum.y, (std::vector<float>{20, 80, 0}));
    EXPECT_EQ(set.infos[1].parameter, 2);  // the passenger class
    EXPECT_EQ(set.infos[1].sensorCode, 19);
    // The hidden sum is still built, at scale 1, but marked inactive.
    EXPECT_EQ(set.series[2].title, "Все пассажиры (x1)");
    EXPECT_FALSE(set.series[2].active);
}

TEST(SetChartAxes, ThePeriodOrTheRememberedView) {
    const ChartRange range = MakeChartRange(500, 0);
    const ReportPeriod period{At(0), At(60)};
    const ChartView remembered{{At(10), At(20)}, {-5, 90}};

    const ChartAxes full = SetChartAxes(range, period, remembered, false);
    EXPECT_EQ(full.bottom, (AxisRange{At(0), At(60)}));
    // The left axis runs from the axis minimum -50 to the top plus a tenth, 550. defaultValue
    // keeps these limits even when a remembered view is used.
    EXPECT_EQ(full.left, (AxisRange{-50, 550}));
    EXPECT_EQ(full.defaultValue, (AxisRange{-50, 550}));
    EXPECT_EQ(full.right, (AxisRange{-50, 100}));
    EXPECT_DOUBLE_EQ(full.bottomIncrement, kOneMinute);

    const ChartAxes kept = SetChartAxes(range, period, remembered, true);
    // With the flag set, the remembered view replaces both the time and the value limits.
    EXPECT_EQ(kept.bottom, remembered.time);
    EXPECT_EQ(kept.left, remembered.value);
    EXPECT_EQ(kept.defaultValue, (AxisRange{-50, 550}));

    // An object without a remembered view gets the full one even when the view is to be kept.
    const ChartAxes fresh = SetChartAxes(range, period, ChartView{}, true);
    EXPECT_EQ(fresh.bottom, full.bottom);
    EXPECT_EQ(fresh.left, full.left);
}

}  // namespace
}  // namespace tv::analysis
