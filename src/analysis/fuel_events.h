#pragma once
// A refuelling or a drain, and its report section. Both rule sets find them: the default ones in
// tank_fuel.h (AnalyseTank), the classic ones in classic_fuel_rules.h.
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

// One section of the refuelling or the drain table: the sensor's name on the green colour, then one
// row per event (start, end, volume), or "Нет" when there is none.
void WriteFuelEventSection(ReportTable& table, const std::string& sensorName,
                           const std::vector<FuelEvent>& events,
                           const VolumeUnits& units = kLitres);

}  // namespace tv::analysis
