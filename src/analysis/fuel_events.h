#pragma once
// A refuelling or a drain. Both rule sets find them: the default ones in tank_fuel.h (AnalyseTank),
// the classic ones in classic_fuel_rules.h; report/report_rows.h writes their sections.
#include "core/datetime.h"

namespace tv::analysis {

struct FuelEvent {
    core::DateTime start = 0;
    core::DateTime end = 0;
    double volume = 0;  // litres
    friend bool operator==(const FuelEvent&, const FuelEvent&) = default;
};

}  // namespace tv::analysis
