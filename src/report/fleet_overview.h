#pragma once
// The fleet overview: one row per object for a period, its figures read off the object's own
// report (AssembleObjectReport), so that the overview and the report never disagree, with the
// warnings a fleet owner looks at first. Objects are analysed one at a time per worker and
// released before the next, on up to two worker threads.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "analysis/report_period.h"
#include "core/datetime.h"
#include "core/settings.h"
#include "report/report_assembly.h"
#include "report/sensor_facts.h"
#include "store/paths.h"

namespace tv::report {

// Days without a record after which a sensor counts as not read.
inline constexpr core::IntKey kStaleDaysKey{"Fleet", "StaleDays", 7};
// The setting, at least one day.
int StaleDays(const core::SettingsFile& settings);

// The figures of one object's report. A figure the report does not show stays empty.
struct FleetFigures {
    std::optional<double> fuelUsed;  // litres, without the drains
    unsigned refuels = 0;
    double refuelLitres = 0;
    unsigned drains = 0;
    double drainLitres = 0;
    std::optional<uint64_t> drivingMinutes;
    std::optional<uint64_t> parkedMinutes;
    // Litres an hour while driving: the trips' rate of the report's trips with fuel (with several
    // tanks, their trips' fuel over the driving time).
    std::optional<double> fuelPerDrivingHour;
    // What the rate is made of, for a sum of rows: the trips' fuel and their time.
    double tripFuel = 0;
    uint64_t tripMinutes = 0;
    std::optional<uint64_t> drivingEvents;
    friend bool operator==(const FleetFigures&, const FleetFigures&) = default;
};

// The figures of a report, read off what it found (ObjectReport::findings), each volume as the
// report shows it, in litres only (the raw units of a sensor without a calibration table are left
// out). Refuellings, drains and the fuel used are those of the object's combined fuel sensors
// where it has any with figures (they stand for all their tanks), otherwise the sum of its fuel
// sensors'. The driving and parked time are the first sensor's with a route, the driving events
// the first driving-quality counters added up: every sensor that records the ride sees the same
// vehicle.
FleetFigures FiguresOf(const ObjectReport& report);

// A refuelling or a drain FiguresOf counts: the sensor it was found by (its name, and its serial
// unless it is a combined sensor) and the event, its volume as the report shows it.
struct CountedEvent {
    std::string sensor;
    std::string serialText;
    analysis::FuelEvent event;
    friend bool operator==(const CountedEvent&, const CountedEvent&) = default;
};

// The drains FiguresOf counts, in the order of their sections.
std::vector<CountedEvent> CountedDrainsOf(const ObjectReport& report);

enum class FleetWarningKind : uint8_t {
    kLowBattery,      // the sensor said so at a reading in the period (SensorFactKind::kLowBattery)
    kClockCorrected,  // its clock was more than five minutes off then (SensorFactKind::kClockOff)
    kNoDataInPeriod,  // the sensor has no record in the period
    kNotRead,         // the sensor's newest record is more than `days` days old
    kNoSensorFile,    // the sensor's file is missing
    kReportFailed,    // the report could not be built: `code` is the assembly's result
    kLongHoles,       // its records of the period miss more than an hour `holes` times
};

struct FleetWarning {
    FleetWarningKind kind = FleetWarningKind::kLowBattery;
    std::string serialText;  // empty for the whole object
    int days = 0;            // kNotRead: the bound
    int code = 0;            // kReportFailed: ReportResult
    std::string cause = {};  // kReportFailed of a sensor: its file and what is wrong with it
    // kLongHoles: how many, and their whole minutes together.
    size_t holes = 0;
    int64_t holeMinutes = 0;
    friend bool operator==(const FleetWarning&, const FleetWarning&) = default;
};

// The warning in the user's language, naming the sensor.
std::string WarningText(const FleetWarning& warning);

struct FleetRow {
    int64_t objectId = 0;
    std::string name;
    std::optional<core::DateTime> newest;  // the object's newest data
    FleetFigures figures;
    std::vector<FleetWarning> warnings;
    bool failed = false;  // the report could not be built; the figures are empty
    // Whole days from the newest data to `now`.
    std::optional<int64_t> daysSinceNewest(core::DateTime now) const;
};

struct FleetRequest {
    analysis::ReportPeriod period;
    core::DateTime now = 0;
    int staleDays = kStaleDaysKey.fallback;
    unsigned workers = 2;
};

enum class FleetResult : int {
    kOk = 0,
    kObjectListFailed = 1,  // the main database's object list could not be read
    kStopped = 2,
};

struct FleetOverview {
    analysis::ReportPeriod period;
    core::DateTime now = 0;
    std::vector<FleetRow> rows;  // in object list order; the objects not reached when stopped left out
};

// Called from the workers after each object, never two at a time.
using FleetProgress = std::function<void(size_t done, size_t total)>;

// Builds the overview of every object. `stop` set ends it after the objects under way; the rows
// built stay in `out`.
FleetResult BuildFleetOverview(const store::DataPaths& paths, const FleetRequest& request,
                               const std::atomic<bool>& stop, const FleetProgress& progress,
                               FleetOverview& out);

// The row of one object; a report that cannot be built gives a failed row with its warning.
// `facts`: what the readings of the period learnt of the sensors (SensorFactsIn), of any object.
FleetRow BuildFleetRow(const store::DataPaths& paths, const FleetRequest& request, int64_t objectId,
                       std::string name, std::optional<core::DateTime> newest,
                       const std::vector<SensorFact>& facts);

// The sum of the rows: counts and litres added, times added, the hourly rate over the sums.
FleetFigures TotalOf(const std::vector<FleetRow>& rows);

// The columns of the overview, in their order.
enum class FleetColumn : uint8_t {
    kName,
    kNewest,
    kDaysSince,
    kFuelUsed,
    kRefuels,
    kRefuelLitres,
    kDrains,
    kDrainLitres,
    kDriving,
    kParked,
    kFuelPerDrivingHour,
    kDrivingEvents,
    kWarnings,
};
inline constexpr size_t kFleetColumnCount = 13;
inline constexpr const char* kFleetColumnTitles[kFleetColumnCount] = {
    core::TranslateLater("Объект"),
    core::TranslateLater("Последние данные"),
    core::TranslateLater("Дней без данных"),
    core::TranslateLater("Без учета сливов"),
    core::TranslateLater("Заправки"),
    core::TranslateLater("Заправлено"),
    core::TranslateLater("Сливы"),
    core::TranslateLater("Слито"),
    core::TranslateLater("В движении"),
    core::TranslateLater("На стоянке"),
    core::TranslateLater("Расход в движении"),
    core::TranslateLater("События вождения"),
    core::TranslateLater("Предупреждения"),
};
// The title of a column in the user's language.
std::string ColumnTitle(FleetColumn column);

// The texts of a row's cells in column order, as the window, the command line and the files show
// them; an empty figure is an empty cell.
std::vector<std::string> RowTexts(const FleetRow& row, core::DateTime now);
// The totals row: "Итого", the sums, no newest data or warnings.
std::vector<std::string> TotalTexts(const FleetFigures& total, size_t objects);

// The numbers of the same cells, in column order, for the files that carry numbers (the CSV and
// the spreadsheets): the days, the counts, the litres and the hourly rate as the texts show them,
// the durations in minutes; none for a text or an empty figure.
using FleetNumbers = std::vector<std::optional<analysis::CellNumber>>;
FleetNumbers RowNumbers(const FleetRow& row, core::DateTime now);
FleetNumbers TotalNumbers(const FleetFigures& total);
// The unit of a column's numbers as a title carries it (" л", " л/ч", " ч": hours for the
// durations), with its leading blank; empty for the counts and the texts.
std::string ColumnUnit(FleetColumn column);
inline constexpr const char* kHoursUnit = core::TranslateLater(" ч");

// Sorts rows by a column: the figures by their value (an empty one last), texts alphabetically,
// warnings by their number; ties by name. The default order is drains first: the most litres
// drained at the top.
void SortFleetRows(std::vector<FleetRow>& rows, FleetColumn column, bool descending,
                   core::DateTime now);
inline constexpr FleetColumn kDefaultSortColumn = FleetColumn::kDrainLitres;
inline constexpr bool kDefaultSortDescending = true;

}  // namespace tv::report
