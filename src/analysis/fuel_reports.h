#pragma once
// The refuelling, drain and consumption sections of one clean litre series: what the fuel report
// of a level sensor or of a virtual fuel parameter writes.
#include <span>
#include <string>

#include "analysis/consumption.h"
#include "analysis/fuel_settings.h"
#include "analysis/report_table.h"
#include "analysis/tank_fuel.h"
#include "core/datetime.h"

namespace tv::analysis {

struct FuelReportTables {
    ReportTable& refuels;
    ReportTable& drains;
    ReportTable& consumption;
    VolumeUnits units = kLitres;
};

// Each table gets a section titled `title`. tripFuel is the fuel of the trips and stops (0 when
// they are not known, as for a virtual parameter). Returns the consumption written.
Consumption WriteFuelReports(const FuelReportTables& tables, const std::string& title,
                             std::span<const float> levels, std::span<const core::DateTime> times,
                             const FuelSettings& settings, double tripFuel);

// The same sections from what AnalyseTank found: the drains listed are the difference between
// the two consumption columns, and the consumption is the fuel used, which the trips and stops of
// the series share.
Consumption WriteFuelReports(const FuelReportTables& tables, const std::string& title,
                             const TankFuel& tank, std::span<const core::DateTime> times);

// What a combined sensor whose tanks are not all in one unit (litres through a calibration table
// and a sensor's raw readings) writes instead of a sum: its section in each table, saying why.
void WriteUnaddedFuelReports(const FuelReportTables& tables, const std::string& title);
inline constexpr const char* kUnitsNotAdded =
    core::TranslateLater("Не суммируется: одни баки в литрах, другие без тарировки");

}  // namespace tv::analysis
