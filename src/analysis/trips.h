#pragma once
// Trips and stops cut from the movement flags of a period, with the fuel each used and the totals
// the route information shows (report/report_rows.h writes them).
#include <cstdint>
#include <span>
#include <vector>

#include "analysis/fuel_settings.h"
#include "analysis/report_period.h"
#include "analysis/stretches.h"
#include "analysis/tank_fuel.h"
#include "core/datetime.h"

namespace tv::analysis {

struct TripStop {
    core::DateTime start = 0;
    core::DateTime end = 0;
    uint64_t minutes = 0;  // whole minutes between start and end
    double fuel = 0;       // litres used from start to end; 0 without a level series
};

struct TripStopTotals {
    unsigned trips = 0;
    unsigned stops = 0;
    uint64_t tripMinutes = 0;
    uint64_t longestTrip = 0;
    uint64_t stopMinutes = 0;
    uint64_t longestStop = 0;
    double tripFuel = 0;
    double stopFuel = 0;
};

struct TripsAndStops {
    bool hasMovement = false;  // false: the series holds no movement value at all
    bool withFuel = false;     // the fuel of each trip and stop was measured from levels
    std::vector<TripStop> trips;
    std::vector<TripStop> stops;
    TripStopTotals totals;

    // The fuel of all trips and stops, which stands for the sensor's consumption when it is not
    // 0; 0 for a series without any movement value.
    double fuel() const { return hasMovement ? totals.tripFuel + totals.stopFuel : 0.0; }
};

// Cuts the series into trips and stops. fuelBySample, when not empty, is the ordinary use per
// sample (ConsumptionBySample): the fuel of a trip or a stop is what the steps after its first
// sample up to its last sample used, so refuellings and drains within it do not count, and a
// period whose small level rises outweigh its falls used nothing rather than a negative amount.
TripsAndStops FindTripsAndStops(std::span<const uint8_t> movement,
                                std::span<const core::DateTime> times,
                                std::span<const double> fuelBySample = {});

// The trips and stops of one sensor with the fuel each used. With `tank`, the fuel of each trip and
// stop is read off its use curve instead of the described walk over falling and rising runs,
// which is summed as it goes, without a number per sample. Empty levels: a sensor without fuel
// data, whose trips and stops used nothing.
TripsAndStops MeasureTripsAndStops(std::span<const float> levels,
                                   std::span<const uint8_t> movement,
                                   std::span<const core::DateTime> times,
                                   const FuelSettings& settings, const TankFuel* tank = nullptr);

}  // namespace tv::analysis
