#pragma once
// Trips and stops cut from the movement flags of a period, their report rows and the route
// information.
#include <cstdint>
#include <span>
#include <vector>

#include "analysis/fuel_settings.h"
#include "analysis/report_table.h"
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
    std::vector<TripStop> trips;
    std::vector<TripStop> stops;
    TripStopTotals totals;
};

// Cuts the series into trips and stops. fuelBySample, when not empty, is the ordinary use per
// sample (ConsumptionBySample): the fuel of a trip or a stop is what the steps after its first
// sample up to its last sample used, so refuellings and drains within it do not count, and a
// period whose small level rises outweigh its falls used nothing rather than a negative amount.
TripsAndStops FindTripsAndStops(std::span<const uint8_t> movement,
                                std::span<const core::DateTime> times,
                                std::span<const double> fuelBySample = {});

struct ReportPeriod {
    core::DateTime from = 0;
    core::DateTime to = 0;
};

// The tables of one movement sensor: the five-column trips and stops tables of a fuel sensor (with
// fuel and hourly rate) or the three-column ones of a driving-quality sensor, and the route table.
struct TripTables {
    ReportTable& trips;
    ReportTable& stops;
    ReportTable& route;
    VolumeUnits units = kLitres;
    // The sensor's name: each table's block is headed with it, so that the blocks of several
    // sensors tell whose they are. Empty: no heading.
    std::string title;
};

// The report of one sensor: heads its block in each table with its title, reserves a summary row
// in the trips and the stops table (its first cell says it is the period's total), lists the
// trips and stops under it, fills the summaries (or "Нет") and appends the six route rows. Returns
// the fuel of all trips and stops, which stands for the sensor's consumption when it is not 0.
// With `tank`, the fuel of each trip and stop is read off its use curve instead of the described
// walk over falling and rising runs. Empty levels: a sensor without fuel data. A series without any
// movement value writes nothing but the two reserved rows and returns 0.
double DetectTripsAndStops(std::span<const float> levels, std::span<const uint8_t> movement,
                           std::span<const core::DateTime> times, const FuelSettings& settings,
                           const ReportPeriod& period, const TripTables& tables,
                           const TankFuel* tank = nullptr);

}  // namespace tv::analysis
