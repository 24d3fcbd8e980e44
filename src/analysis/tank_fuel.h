#pragma once
// Refuellings, drains and the fuel the engine used, found from what a real tank does: its level
// sloshes while the vehicle drives, stands a little higher or lower at each parking place, and
// changes fast only when fuel is pumped in or taken out while the vehicle stands.
#include <cstdint>
#include <span>
#include <vector>

#include "analysis/fuel_events.h"
#include "analysis/fuel_settings.h"
#include "core/datetime.h"

namespace tv::analysis {

// What AnalyseTank found in one clean litre series.
struct TankFuel {
    std::vector<FuelEvent> refuels;
    std::vector<FuelEvent> drains;

    // The level with the refuellings and drains taken out, averaged over short stretches and
    // fitted to a curve that never rises: what the engine used from its first point to its last.
    // The points are in time order.
    std::vector<core::DateTime> useTimes;
    std::vector<double> useLevels;

    // The fuel used from `from` to `to` (from <= to), read off the curve; never negative, and the
    // uses of consecutive spans add up to the use of the whole.
    double usedBetween(core::DateTime from, core::DateTime to) const;
    // The curve at time t: its first level before it begins, its last after it ends.
    double useLevelAt(core::DateTime t) const;
    // The fuel used over the whole series.
    double used() const;
    double drained() const;
};

// Finds the refuellings and drains of a series and the fuel used besides them.
//
// The movement series (empty for the sensors that record none) cuts the samples into trips and
// stops as the trips report does. Fuel is pumped in or taken out only while the vehicle stands, so
// events are looked for in the stops alone, and the level of a trip, sloshing about, is never read
// as one; without movement the whole series counts as one stop. Within a stop a step of the
// running median of the level that is faster than `rdown` litres per hour begins or continues an
// event; events of one direction less than a few minutes apart are one (a refuelling with a
// pause). An event's volume is the difference between the settled level before it and after it
// (medians over some minutes), so that a theft right after a long trip is measured from the level
// the trip arrived with, not from where the trip's slow fall began. A drain must lose more than
// `down` litres, a refuelling add more than `up`.
//
// `levels` is the clean series the events are looked for in (smoothed as the chart shows it);
// `measured`, when given, the same levels before the smoothing, from which the volumes and the
// fuel used are measured: the smoothing's kernel blends the levels before an event into those
// after it.
TankFuel AnalyseTank(std::span<const float> levels, std::span<const core::DateTime> times,
                     std::span<const uint8_t> movement, const FuelSettings& settings,
                     std::span<const float> measured = {});

// The fuel of several tanks of one vehicle as one, as a sum of their levels shows it, from what
// AnalyseTank found in each tank on its own: the fuel used is the tanks' together, and the
// refuellings and drains of one direction that the tanks saw at one time (spans that overlap or
// lie a pause apart: the pump moved on to the next tank) are one event holding their volumes
// together. A refuelling or a theft of one tank stays one event of that volume. Every volume is
// divided by `divisor`: the number of tanks for their mean.
TankFuel CombineTankFuels(std::span<const TankFuel* const> tanks, double divisor = 1.0);

}  // namespace tv::analysis
