#pragma once
// A refuelling or a drain. Both rule sets find them: the default ones in tank_fuel.h (AnalyseTank),
// the classic ones in classic_fuel_rules.h; report/report_rows.h writes their sections.
#include "core/datetime.h"

namespace tv::analysis {

struct FuelEvent {
    core::DateTime start = 0;
    core::DateTime end = 0;
    double volume = 0;  // litres
    // Found across missing records (the tank rules only): the level changed between the last
    // record before a hole (holeStart) and the first one after it (holeEnd) while the vehicle
    // stood on both sides. 0 and 0 for an event the records show.
    core::DateTime holeStart = 0;
    core::DateTime holeEnd = 0;
    bool acrossHole() const { return holeEnd > holeStart; }
    friend bool operator==(const FuelEvent&, const FuelEvent&) = default;
};

}  // namespace tv::analysis
