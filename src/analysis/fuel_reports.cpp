/*
 * Writes the refuelling, drain and consumption sections of one litre series into three report
 * tables. One overload runs the classic detectors over the levels; the other copies what
 * AnalyseTank found and derives hourly rates from the series' span. Both return the consumption
 * they wrote. The third writes a section in each table saying the tanks cannot be summed.
 */
#include "analysis/fuel_reports.h"

#include "analysis/classic_fuel_rules.h"

namespace tv::analysis {

Consumption WriteFuelReports(const FuelReportTables& tables, const std::string& title,
                             std::span<const float> levels, std::span<const core::DateTime> times,
                             const FuelSettings& settings, double tripFuel) {
    // Thresholds are stored as whole litres; the detectors take them as floats.
    const auto up = static_cast<float>(settings.up);
    const auto down = static_cast<float>(settings.down);
    const auto rdown = static_cast<float>(settings.rdown);
    WriteFuelEventSection(tables.refuels, title, DetectRefuels(levels, times, up), tables.units);
    WriteFuelEventSection(tables.drains, title, DetectDrains(levels, times, down, rdown),
                          tables.units);
    const Consumption c = ComputeConsumption(levels, times, down, rdown, settings.up, tripFuel);
    WriteConsumptionSection(tables.consumption, title, c, tables.units);
    return c;
}

Consumption WriteFuelReports(const FuelReportTables& tables, const std::string& title,
                             const TankFuel& tank, std::span<const core::DateTime> times) {
    WriteFuelEventSection(tables.refuels, title, tank.refuels, tables.units);
    WriteFuelEventSection(tables.drains, title, tank.drains, tables.units);
    Consumption c;
    c.consumption = tank.used();
    c.drains = tank.drained();
    // As in FuelFindingsOf, rates are set only for a positive span.
    if (!times.empty())
        c.hours = core::WholeMinutesBetween(times.front(), times.back()) * (1.0 / 60.0);
    if (c.hours > 0) {
        c.withDrainsPerHour = (c.consumption + c.drains) / c.hours;
        c.withoutDrainsPerHour = c.consumption / c.hours;
    }
    WriteConsumptionSection(tables.consumption, title, c, tables.units);
    return c;
}

void WriteUnaddedFuelReports(const FuelReportTables& tables, const std::string& title) {
    // Each table gets the titled section and a single joined row holding the translated note in
    // place of figures.
    for (ReportTable* table : {&tables.refuels, &tables.drains, &tables.consumption}) {
        table->writeSection(title, kGreenHeader);
        table->joinRow(table->nextRow(), core::Translate(kUnitsNotAdded));
    }
}

}  // namespace tv::analysis
