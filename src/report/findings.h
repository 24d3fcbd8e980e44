#pragma once
// What the finders found in an object's report, as data: per sensor (and per combined fuel
// sensor) its refuellings and drains, its consumption, its trips and stops with their totals, its
// driving counters and the long holes in its records. The tabs' rows are written from the same
// findings; the fleet overview, the new drains and the accuracy benchmark read them here, never
// back out of a formatted or translated cell.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "analysis/driving_events.h"
#include "analysis/fuel_findings.h"
#include "analysis/record_holes.h"
#include "analysis/trips.h"

namespace tv::report {

struct SensorFindings {
    std::string name;        // the title of its sections: the display name, or a sum's title
    std::string serialText;  // empty for a combined sensor
    bool combined = false;   // a virtual fuel parameter: the sum or the mean of its tanks
    // Its volumes are litres (through a calibration table); otherwise the sensor's raw readings.
    bool inLitres = true;
    // The fuel report's refuellings, drains and consumption, when that report ran. A combined
    // sensor whose tanks are not all in one unit adds nothing up: none.
    std::optional<analysis::FuelFindings> fuel;
    // The route report's trips and stops, when it ran (with the fuel each used when measured).
    std::optional<analysis::TripsAndStops> trips;
    // The driving-quality report's four counters, in counter order, when it ran.
    std::optional<std::array<uint64_t, analysis::kCounterCount>> drivingEvents;
    // The holes of more than an hour (analysis::kLongHoleMinutes) in the records of the period.
    std::vector<analysis::RecordHole> longHoles;

    analysis::HoleTotals longHoleTotals() const { return analysis::TotalOf(longHoles); }
};

}  // namespace tv::report
