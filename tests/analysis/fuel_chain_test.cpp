#include "analysis/fuel_chain.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "analysis/classic_fuel_rules.h"
#include "analysis/consumption.h"
#include "analysis/fuel_filter.h"
#include "analysis/trips.h"
#include "series.h"

namespace tv::analysis {
namespace {

using test::At;
using test::Times;
using test::TimesAt;

std::vector<float> Noisy(size_t n) {
    std::vector<float> v(n);
    for (size_t i = 0; i < n; ++i) v[i] = 1000.0f + static_cast<float>((i * 7) % 11);
    return v;
}

CalibrationTable Linear() {
    CalibrationTable t;
    t.pointCount = 2;
    t.raw[1] = 4000;
    t.liter[1] = 400;
    return t;
}

TEST(CleanFuelSeries, BandwidthZeroLeavesLevelsAndTooLargeMeansNine) {
    const auto times = Times(40);
    auto raw = Noisy(40);
    std::vector<int8_t> noTemperatures;
    auto off = raw;
    EXPECT_FALSE(CleanFuelSeries(off, noTemperatures, times, {15, 15, 50, 0}, CalibrationTable{}));
    EXPECT_EQ(off, raw);

    auto nine = raw;
    SmoothLevels(nine, 9);
    auto stored40 = raw;
    CleanFuelSeries(stored40, noTemperatures, times, {15, 15, 50, 40}, CalibrationTable{});
    EXPECT_EQ(stored40, nine);

    auto litres = raw;
    const auto max = CleanFuelSeries(litres, noTemperatures, times, {15, 15, 50, 0}, Linear());
    ASSERT_TRUE(max.has_value());
    EXPECT_EQ(*max, 101);  // 1010 raw at most
    EXPECT_FLOAT_EQ(litres[1], 100.7f);
}

struct Degenerate {
    const char* name;
    std::vector<float> levels;
    std::vector<double> minutes;
    std::vector<uint8_t> movement;
};

class DegenerateSeries : public ::testing::TestWithParam<Degenerate> {};

// Whatever the series, the chain and the reports run through without a crash and without a
// number that is not finite.
TEST_P(DegenerateSeries, NothingBreaks) {
    const auto& c = GetParam();
    const auto times = TimesAt(c.minutes);
    for (const CalibrationTable& table : {CalibrationTable{}, Linear()}) {
        auto levels = c.levels;
        std::vector<int8_t> temperatures(levels.size(), 20);
        const FuelSettings settings;
        CleanFuelSeries(levels, temperatures, times, settings, table);
        for (float l : levels) EXPECT_TRUE(std::isfinite(l)) << c.name;

        ReportTable events({"Начало", "Конец", "Объём"});
        ReportTable consumption({"Событие", "С учетом сливов", "Без учета сливов"});
        ReportTable trips({"Начало", "Конец", "Продолжительность", "Расход", "Средний расход"});
        ReportTable stops({"Начало", "Конец", "Продолжительность", "Расход", "Средний расход"});
        ReportTable route({"Параметр", "Значение"});
        const double tripFuel = DetectTripsAndStops(levels, c.movement, times, settings,
                                                    {At(0), At(60)}, {trips, stops, route});
        EXPECT_TRUE(std::isfinite(tripFuel)) << c.name;
        WriteFuelEventSection(events, "Бак", DetectRefuels(levels, times, 15));
        WriteFuelEventSection(events, "Бак", DetectDrains(levels, times, 15, 50));
        const auto r = ComputeConsumption(levels, times, 15, 50, 15, tripFuel);
        for (double v :
             {r.consumption, r.drains, r.hours, r.withDrainsPerHour, r.withoutDrainsPerHour})
            EXPECT_TRUE(std::isfinite(v)) << c.name;
        WriteConsumptionSection(consumption, "Бак", r);
        for (const auto* t : {&events, &consumption, &trips, &stops, &route})
            EXPECT_FALSE(test::ShowsBadNumber(*t)) << c.name;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DegenerateSeries,
    ::testing::Values(Degenerate{"empty", {}, {}, {}}, Degenerate{"one sample", {1000}, {0}, {1}},
                      Degenerate{"all gaps", {-2, -2, -2, -2}, {0, 1, 2, 3}, {1, 1, 0, 0}},
                      Degenerate{
                          "other absent values", {-5, -1, -2, -7}, {0, 1, 2, 3}, {0, 0, 0, 0}},
                      Degenerate{"equal time stamps",
                                 {1000, -2, 2000, 1500, -2, 100, 900, 900, 100, 500, 800},
                                 {5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5},
                                 {1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1}},
                      Degenerate{"time stamps out of order",
                                 {1000, 1200, -2, 600, 1800, 300, 300, 2000, -2, 50, 400},
                                 {30, 10, 20, 0, 50, 40, 5, 60, 15, 25, 1},
                                 {0, 1, 1, 0, 255, 1, 0, 0, 1, 1, 0}},
                      Degenerate{"movement and level arrays of other lengths",
                                 {1000, 900, 800, 700, 600, 500},
                                 {0, 1, 2, 3, 4, 5},
                                 {1, 0}}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

}  // namespace
}  // namespace tv::analysis
