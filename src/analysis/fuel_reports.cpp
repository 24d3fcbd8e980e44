#include "analysis/fuel_reports.h"

#include "analysis/fuel_events.h"

namespace tv::analysis {

Consumption WriteFuelReports(const FuelReportTables& tables, const std::string& title,
                             std::span<const float> levels, std::span<const core::DateTime> times,
                             const FuelSettings& settings, double tripFuel) {
    const auto up = static_cast<float>(settings.up);
    const auto down = static_cast<float>(settings.down);
    const auto rdown = static_cast<float>(settings.rdown);
    WriteFuelEventSection(tables.refuels, title, DetectRefuels(levels, times, up));
    WriteFuelEventSection(tables.drains, title, DetectDrains(levels, times, down, rdown));
    const Consumption c = ComputeConsumption(levels, times, down, rdown, settings.up, tripFuel);
    WriteConsumptionSection(tables.consumption, title, c);
    return c;
}

}  // namespace tv::analysis
