// A whole day of one truck, sample by sample, through the whole fuel chain: it stands, drives,
// refuels 120 l during a stop and loses 40 l in ten minutes at night, with sensor noise, gaps in
// the level and samples without a movement value.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "analysis/classic_fuel_rules.h"
#include "analysis/consumption.h"
#include "analysis/fuel_findings.h"
#include "analysis/fuel_chain.h"
#include "analysis/trips.h"
#include "series.h"

namespace tv::analysis {
namespace {

using test::At;

// Times here are counted in minutes from the day's start.
constexpr double kHour = 60;

struct Day {
    std::vector<core::DateTime> times;
    std::vector<float> levels;  // raw, ten units a litre
    std::vector<int8_t> temperatures;
    std::vector<uint8_t> movement;
};

// The driving windows are 06:00-09:00, 09:30-13:00 and 14:00-18:00, each excluding its end minute;
// together they make 10 h 30 min.
bool Driving(int m) {
    return (m >= 6 * kHour && m < 9 * kHour) || (m >= 9.5 * kHour && m < 13 * kHour) ||
           (m >= 14 * kHour && m < 18 * kHour);
}

// Litres in the tank at minute m: 20 l/h while driving.
double Litres(int m) {
    // Only the minutes before m count. Each driving minute takes a third of a litre (20 l/h), the
    // five refuelling minutes add 24 l each (120 l), and the ten drain minutes take 4 l each (40
    // l).
    double l = 150;
    for (int i = 0; i < m; ++i) {
        if (Driving(i)) l -= 1.0 / 3.0;
        if (i >= 9 * kHour + 10 && i < 9 * kHour + 15) l += 24;  // refuelling 09:10-09:15
        if (i >= 22 * kHour && i < 22 * kHour + 10) l -= 4;      // drain 22:00-22:10
    }
    return l;
}

Day MakeDay() {
    Day d;
    // A fixed seed makes the noise, and so every expectation, repeat from run to run.
    uint32_t seed = 12345;
    auto noise = [&seed] {  // uniform in [-1, 1]
        seed = seed * 1103515245u + 12345u;
        // The modulo gives 0 to 2000, which becomes -1 to 1 in thousandths.
        return static_cast<double>((seed >> 8) % 2001) / 1000.0 - 1.0;
    };
    double litres = 150;
    for (int m = 0; m < 24 * 60; ++m) {
        if (m > 0) litres = Litres(m);
        d.times.push_back(At(m));
        // A level gap now and then: ride records without a fuel record.
        d.levels.push_back(m % 53 == 7 ? -2.0f : static_cast<float>(litres * 10 + noise() * 10));
        // 127 marks an absent temperature every 41st minute from minute 3; the rest lie within 20
        // ± 3.
        d.temperatures.push_back(m % 41 == 3 ? int8_t{127} : static_cast<int8_t>(20 + noise() * 3));
        // 255 marks an absent movement value.
        d.movement.push_back(m % 97 == 50 ? uint8_t{255}
                                          : static_cast<uint8_t>(Driving(m) ? 1 : 0));
    }
    return d;
}

// Ten raw units per litre up to 4000 raw, which is 400 l, matching the raw levels MakeDay writes.
CalibrationTable TenUnitsALitre() {
    CalibrationTable t;
    t.pointCount = 3;
    t.raw[0] = 0, t.liter[0] = 0;
    t.raw[1] = 2000, t.liter[1] = 200;
    t.raw[2] = 4000, t.liter[2] = 400;
    return t;
}

class FuelDay : public ::testing::Test {
  protected:
    // The levels are cleaned into litres in place before any test reads them, and the returned
    // maximum is kept.
    void SetUp() override {
        day = MakeDay();
        maxLevel =
            CleanFuelSeries(day.levels, day.temperatures, day.times, settings, TenUnitsALitre());
    }

    Day day;
    FuelSettings settings;
    std::optional<int> maxLevel;
};

// Smoothing widens the edges of a refuelling or a drain by a few samples.
constexpr double kEdgeMinutes = 6;

// DateTime differences are in days, so 24 × 60 turns them into minutes.
void ExpectNear(core::DateTime got, double minutes, double tolerance, const char* what) {
    EXPECT_NEAR((got - At(0)) * 24 * 60, minutes, tolerance) << what;
}

TEST_F(FuelDay, CleanSeriesIsInLitresWithoutGaps) {
    ASSERT_TRUE(maxLevel.has_value());
    // The tank is fullest after the refuelling: 150 l, less 60 l driven before 09:00, plus 120 l
    // gives 210 l, within the noise.
    EXPECT_GE(*maxLevel, 209);
    EXPECT_LE(*maxLevel, 211);
    for (float l : day.levels) ASSERT_GE(l, 0.0f);
    // Cleaning keeps temperatures within 17..23 and leaves the absent marker 127 as it is.
    for (int8_t t : day.temperatures) EXPECT_TRUE(t == 127 || (t >= 17 && t <= 23)) << int(t);
}

TEST_F(FuelDay, OneRefuellingAndOneDrain) {
    const auto refuels = DetectRefuels(day.levels, day.times, static_cast<float>(settings.up));
    ASSERT_EQ(refuels.size(), 1u);
    ExpectNear(refuels[0].start, 9 * kHour + 10, kEdgeMinutes, "refuelling start");
    ExpectNear(refuels[0].end, 9 * kHour + 15, kEdgeMinutes, "refuelling end");
    EXPECT_NEAR(refuels[0].volume, 120, 3);

    const auto drains = DetectDrains(day.levels, day.times, static_cast<float>(settings.down),
                                     static_cast<float>(settings.rdown));
    ASSERT_EQ(drains.size(), 1u);
    ExpectNear(drains[0].start, 22 * kHour, kEdgeMinutes, "drain start");
    ExpectNear(drains[0].end, 22 * kHour + 10, kEdgeMinutes, "drain end");
    EXPECT_NEAR(drains[0].volume, 40, 3);
}

TEST_F(FuelDay, ConsumptionWithAndWithoutTheDrain) {
    const auto c = ComputeConsumption(day.levels, day.times, static_cast<float>(settings.down),
                                      static_cast<float>(settings.rdown), settings.up, 0);
    // 20 l/h over 3, 3.5 and 4 hours of driving gives 210 l.
    EXPECT_NEAR(c.consumption, 3 * 20 + 3.5 * 20 + 4 * 20, 5);
    EXPECT_NEAR(c.drains, 40, 3);
    // The hours span the first sample to the last, 1439 minutes.
    EXPECT_EQ(c.hours, 1439.0 / 60);
}

TEST_F(FuelDay, TripsAndStopsWithTheirFuel) {
    const auto use = ConsumptionBySample(day.levels, day.times, static_cast<float>(settings.down),
                                         static_cast<float>(settings.rdown), settings.up);
    // Trips and stops are cut where the movement changes and take their fuel from the per-sample
    // use.
    const auto r = FindTripsAndStops(day.movement, day.times, use);
    const std::vector<std::pair<double, double>> trips{
        {6 * kHour, 9 * kHour}, {9.5 * kHour, 13 * kHour}, {14 * kHour, 18 * kHour}};
    const std::vector<double> tripFuel{60, 70, 80};
    ASSERT_EQ(r.trips.size(), trips.size());
    for (size_t i = 0; i < trips.size(); ++i) {
        ExpectNear(r.trips[i].start, trips[i].first, 1e-6, "trip start");
        ExpectNear(r.trips[i].end, trips[i].second, 1e-6, "trip end");
        EXPECT_NEAR(r.trips[i].fuel, tripFuel[i], 3) << i;
    }
    const std::vector<std::pair<double, double>> stops{{0, 6 * kHour},
                                                       {9 * kHour, 9.5 * kHour},
                                                       {13 * kHour, 14 * kHour},
                                                       {18 * kHour, 24 * kHour - 1}};
    ASSERT_EQ(r.stops.size(), stops.size());
    for (size_t i = 0; i < stops.size(); ++i) {
        ExpectNear(r.stops[i].start, stops[i].first, 1e-6, "stop start");
        ExpectNear(r.stops[i].end, stops[i].second, 1e-6, "stop end");
        // Parked: neither the refuelling nor the drain is fuel used.
        EXPECT_LT(r.stops[i].fuel, 3) << i;
    }
}

TEST_F(FuelDay, ReportsOfTheDay) {
    const TripsAndStops cut = MeasureTripsAndStops(day.levels, day.movement, day.times, settings);
    // The trips' and stops' fuel goes in as trip fuel, which takes the place of the consumption
    // worked out from the levels.
    const double tripFuel = cut.fuel();
    const FuelFindings found = FindClassicFuel(day.levels, day.times, settings, tripFuel);
    const Consumption& c = found.consumption;

    // The trips' and stops' fuel stands for the consumption; the drain still adds to it.
    EXPECT_NEAR(c.consumption, 210, 6);
    EXPECT_NEAR(c.drains, 40, 3);
    EXPECT_EQ(found.refuels.size(), 1u);
    EXPECT_EQ(found.drains.size(), 1u);
    EXPECT_EQ(cut.trips.size(), 3u);
    EXPECT_EQ(cut.stops.size(), 4u);
    // 3 + 3.5 + 4 hours of driving make 630 minutes.
    EXPECT_EQ(cut.totals.tripMinutes, 10u * 60 + 30);
    EXPECT_EQ(cut.totals.stops, 4u);
    for (double v : {tripFuel, c.consumption, c.drains, c.hours, c.withDrainsPerHour,
                     c.withoutDrainsPerHour})
        EXPECT_TRUE(std::isfinite(v));
    for (const auto& e : found.refuels) EXPECT_TRUE(std::isfinite(e.volume));
    for (const auto& e : found.drains) EXPECT_TRUE(std::isfinite(e.volume));
}

}  // namespace
}  // namespace tv::analysis
