#pragma once
// The classic rules of earlier reports: every run of strictly rising or strictly falling levels is
// judged by its size (and a drain by its average rate), wherever the vehicle was. An object takes
// them with FuelEventRules::kClassic; the default rules are AnalyseTank's (tank_fuel.h).
#include <span>
#include <vector>

#include "analysis/fuel_events.h"
#include "core/datetime.h"

namespace tv::analysis {

// Runs of strictly rising levels whose rise exceeds `up`. A rise still going on at the last sample
// is not a refuelling yet. Absent samples are skipped.
std::vector<FuelEvent> DetectRefuels(std::span<const float> levels,
                                     std::span<const core::DateTime> times, float up);

// Runs of strictly falling levels that lose more than `down` litres faster than `rdown` litres per
// hour. Ordinary consumption falls too slowly to pass the rate test.
std::vector<FuelEvent> DetectDrains(std::span<const float> levels,
                                    std::span<const core::DateTime> times, float down, float rdown);

}  // namespace tv::analysis
