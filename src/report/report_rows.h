#pragma once
// The one place where what the analysis found becomes the rows of the report tables: the texts in
// the user's language, the units, the section titles and colours, "Нет" where nothing was found.
// The analysis functions give plain figures and events (analysis/*.h); the assembly hands them
// here, table by table.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/driving_events.h"
#include "analysis/fuel_events.h"
#include "analysis/fuel_findings.h"
#include "analysis/passengers.h"
#include "analysis/record_holes.h"
#include "analysis/report_table.h"
#include "analysis/state_reports.h"
#include "analysis/trips.h"
#include "core/datetime.h"
#include "core/translation.h"

namespace tv::report {

// The units a tank's volumes are written in: litres through its calibration table. A sensor
// without a table reports its own raw readings, which are no litres: the report says so.
struct VolumeUnits {
    const char* volume;
    const char* rate;
};
inline constexpr VolumeUnits kLitres{core::TranslateLater(" л"), core::TranslateLater(" л/ч")};
inline constexpr VolumeUnits kUncalibrated{core::TranslateLater(" ед. (без тарировки)"),
                                           core::TranslateLater(" ед./ч (без тарировки)")};

// The numbers the cells show, for the spreadsheets (analysis::CellNumber): a volume or a rate to
// the tenth with its unit, a duration in minutes, a count.
analysis::CellNumber VolumeNumber(double volume, const VolumeUnits& units = kLitres);
analysis::CellNumber RateNumber(double rate, const VolumeUnits& units = kLitres);
analysis::CellNumber DurationNumber(int64_t minutes);
analysis::CellNumber CountNumber(uint64_t count);

// Fuel: refuellings, drains, consumption.

// One section of the refuelling or the drain table: the sensor's name on the green colour, then one
// row per event (start, end, volume, note), or "Нет" when there is none. The note of an event found
// across missing records names the hole (HoleText), and its row carries the hole as data
// (ReportRow::hole); the other events' note is empty.
void WriteFuelEventSection(analysis::ReportTable& table, const std::string& sensorName,
                           const std::vector<analysis::FuelEvent>& events,
                           const VolumeUnits& units = kLitres);
// The column of that note in the refuelling and the drain table.
inline constexpr size_t kFuelEventNoteColumn = 3;

// "нет данных с 01.03.2024 01:00:00 по 01.03.2024 05:00:00": the records missing from the last
// one before a hole to the first one after it.
std::string HoleText(core::DateTime start, core::DateTime end);

// A sensor's holes longer than an hour, as its consumption section ends with them:
// "Нет данных более часа: 2 раза, всего 3 ч 05 мин".
std::string LongHolesText(const analysis::HoleTotals& holes);
// That line, in the first column under the sensor's section (not joined: a joined row is a title
// in the printed and the exported tables); nothing when the sensor has no such hole.
void WriteLongHoles(analysis::ReportTable& consumption, const analysis::HoleTotals& holes);

// The sensor's section of the consumption table: its name on the green colour, then the total and
// the hourly rows, each with drains and without.
void WriteConsumptionSection(analysis::ReportTable& table, const std::string& sensorName,
                             const analysis::Consumption& c, const VolumeUnits& units = kLitres);

struct FuelReportTables {
    analysis::ReportTable& refuels;
    analysis::ReportTable& drains;
    analysis::ReportTable& consumption;
    VolumeUnits units = kLitres;
};

// The fuel report of a level sensor or of a virtual fuel parameter: each table gets a section
// titled `title`.
void WriteFuelReports(const FuelReportTables& tables, const std::string& title,
                      const analysis::FuelFindings& found);

// What a combined sensor whose tanks are not all in one unit (litres through a calibration table
// and a sensor's raw readings) writes instead of a sum: its section in each table, saying why.
void WriteUnaddedFuelReports(const FuelReportTables& tables, const std::string& title);
inline constexpr const char* kUnitsNotAdded =
    core::TranslateLater("Не суммируется: одни баки в литрах, другие без тарировки");

// Trips, stops and the route.

// The tables of one movement sensor: the five-column trips and stops tables of a fuel sensor (with
// fuel and hourly rate) or the three-column ones of a driving-quality sensor, and the route table.
struct TripTables {
    analysis::ReportTable& trips;
    analysis::ReportTable& stops;
    analysis::ReportTable& route;
    VolumeUnits units = kLitres;
    // The sensor's name: each table's block is headed with it, so that the blocks of several
    // sensors tell whose they are. Empty: no heading.
    std::string title = {};
};

// The hourly rate of a trip, a stop or their total: the fuel over the whole minutes; 0 when
// nothing was used or no minute passed.
double HourlyRate(double fuel, uint64_t minutes);

// The report of one sensor: heads its block in each table with its title, reserves a summary row
// in the trips and the stops table (its first cell says it is the period's total), lists the
// trips and stops under it, fills the summaries (or "Нет") and appends the six route rows. The
// fuel columns are written when the fuel was measured. A series without any movement value
// writes nothing but the two reserved rows.
void WriteTripsAndStops(const TripTables& tables, const analysis::TripsAndStops& found,
                        const analysis::ReportPeriod& period);

// Driving quality.

// The titles of the four counters in the driving-quality table, in counter order.
inline constexpr std::array<std::string_view, analysis::kCounterCount> kCounterTitles = {
    core::TranslateLater("Попадание в ямы"), core::TranslateLater("Резкие ускорения"),
    core::TranslateLater("Резкие торможения"), core::TranslateLater("Резкие повороты")};
inline constexpr std::string_view kOverturnText = core::TranslateLater("Переворот автомобиля");

// One row per counter: its title and its total, in counter order.
void WriteDrivingEvents(analysis::ReportTable& table,
                        const std::array<uint64_t, analysis::kCounterCount>& totals);

// One row of the emergencies table per overturn (its time), or an appended "Нет" when there is
// none.
void WriteOverturns(analysis::ReportTable& table, const std::vector<core::DateTime>& overturns);

// Passengers.

// The first row of the passenger table, written only while the table holds just its header: the
// period's start and end and its length.
void WritePassengerPeriodRow(analysis::ReportTable& table, const analysis::ReportPeriod& period);

// "Бак (пассажиров за период - 3)"
std::string PassengerSectionTitle(const std::string& name, uint64_t boardings);

// The sensor's section of the passenger table: the period row (see above), a section titled with
// the name and the number of boardings, then one row per presence that ended (start, end, length).
void WritePassengerPresence(analysis::ReportTable& table, const std::string& name,
                            const analysis::PassengerPresence& found, const analysis::ReportPeriod& period);

// The passenger table's row of a virtual parameter: the period row while the table holds only its
// header, then the title with the number of boardings.
void WriteVirtualPassengers(analysis::ReportTable& table, const std::string& title, uint64_t boardings,
                            const analysis::ReportPeriod& period);

// States: outputs and inputs, jammer, containers.

inline constexpr std::string_view kStateOn = core::TranslateLater("Включен");
inline constexpr std::string_view kStateOff = core::TranslateLater("Выключен");
inline constexpr std::string_view kUnderAMinute = core::TranslateLater("< 1 мин");

// The duration text of the jammer and state reports: "< 1 мин" instead of "00 мин".
std::string ShortDurationText(int64_t minutes);

// The sensor's section of the jammer table, on the sand colour: one row per activity (start, end,
// length). A sensor that never reported jamming gets "Нет" under its own section.
void WriteJammerActivity(analysis::ReportTable& table, const std::string& name,
                         const analysis::JammerActivity& found);

// The sensor's section of one output or input table: the name on the sand colour, two green
// summary rows (the series' first and last time with the total time on and the total time off),
// then one row per run (start, end, length, "Включен" or "Выключен"). An empty series gets "Нет"
// under its section instead.
void WriteStateIntervals(analysis::ReportTable& table, const std::string& name,
                         const analysis::StateIntervals& found);

// The sensor's section of the container table: a green title with the number of unloads, then the
// time of every unload.
void WriteContainerUnloads(analysis::ReportTable& table, const std::string& name,
                           const std::vector<core::DateTime>& unloads);

}  // namespace tv::report
