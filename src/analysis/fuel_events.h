#pragma once
// Refuellings and drains found in a clean litre series, and their report sections.
#include <span>
#include <string>
#include <vector>

#include "analysis/report_table.h"
#include "core/datetime.h"

namespace tv::analysis {

struct FuelEvent {
    core::DateTime start = 0;
    core::DateTime end = 0;
    double volume = 0;  // litres
    friend bool operator==(const FuelEvent&, const FuelEvent&) = default;
};

// Runs of strictly rising levels whose rise exceeds `up`. A rise still going on at the last sample
// is not a refuelling yet. Absent samples are skipped.
std::vector<FuelEvent> DetectRefuels(std::span<const float> levels,
                                     std::span<const core::DateTime> times, float up);

// Runs of strictly falling levels that lose more than `down` litres faster than `rdown` litres per
// hour. Ordinary consumption falls too slowly to pass the rate test.
std::vector<FuelEvent> DetectDrains(std::span<const float> levels,
                                    std::span<const core::DateTime> times, float down, float rdown);

// One section of the refuelling or the drain table: the sensor's name on the green colour, then one
// row per event (start, end, volume), or "Нет" when there is none.
void WriteFuelEventSection(ReportTable& table, const std::string& sensorName,
                           const std::vector<FuelEvent>& events,
                           const VolumeUnits& units = kLitres);

}  // namespace tv::analysis
