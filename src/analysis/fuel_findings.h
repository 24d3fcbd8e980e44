#pragma once
// The refuellings, drains and consumption of one clean litre series: what the fuel report of a
// level sensor or of a virtual fuel parameter shows (report/report_rows.h writes it).
#include <span>
#include <vector>

#include "analysis/consumption.h"
#include "analysis/fuel_events.h"
#include "analysis/fuel_settings.h"
#include "analysis/tank_fuel.h"
#include "core/datetime.h"

namespace tv::analysis {

struct FuelFindings {
    std::vector<FuelEvent> refuels;
    std::vector<FuelEvent> drains;
    Consumption consumption;
};

// The classic rules over the levels: their refuellings and drains and the walk over falling and
// rising runs. tripFuel is the fuel of the trips and stops (0 when they are not known, as for a
// virtual parameter); when not 0 it stands for the consumption.
FuelFindings FindClassicFuel(std::span<const float> levels, std::span<const core::DateTime> times,
                             const FuelSettings& settings, double tripFuel);

// What AnalyseTank found, as the fuel report shows it: the drains listed are the difference
// between the two consumption figures, and the consumption is the fuel used, which the trips and
// stops of the series share.
FuelFindings FuelFindingsOf(const TankFuel& tank, std::span<const core::DateTime> times);

}  // namespace tv::analysis
