/*
 * Gathers the refuellings, drains and consumption of a litre series into one FuelFindings, either
 * by running the classic rules over the levels or by taking what AnalyseTank already found.
 */
#include "analysis/fuel_findings.h"

#include "analysis/classic_fuel_rules.h"

namespace tv::analysis {

FuelFindings FindClassicFuel(std::span<const float> levels, std::span<const core::DateTime> times,
                             const FuelSettings& settings, double tripFuel) {
    const auto up = static_cast<float>(settings.up);
    const auto down = static_cast<float>(settings.down);
    const auto rdown = static_cast<float>(settings.rdown);
    FuelFindings found;
    found.refuels = DetectRefuels(levels, times, up);
    found.drains = DetectDrains(levels, times, down, rdown);
    found.consumption = ComputeConsumption(levels, times, down, rdown, settings.up, tripFuel);
    return found;
}

FuelFindings FuelFindingsOf(const TankFuel& tank, std::span<const core::DateTime> times) {
    FuelFindings found;
    found.refuels = tank.refuels;
    found.drains = tank.drains;
    Consumption& c = found.consumption;
    c.consumption = tank.used();
    c.drains = tank.drained();
    // Hours are the whole minutes from the first to the last time: 90 minutes give 1.5. The
    // per-hour rates are set only for a positive span, so an empty series or one under a minute
    // never divides by zero.
    if (!times.empty())
        c.hours = core::WholeMinutesBetween(times.front(), times.back()) * (1.0 / 60.0);
    if (c.hours > 0) {
        c.withDrainsPerHour = (c.consumption + c.drains) / c.hours;
        c.withoutDrainsPerHour = c.consumption / c.hours;
    }
    return found;
}

}  // namespace tv::analysis
