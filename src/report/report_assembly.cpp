#include "report/report_assembly.h"

#include <algorithm>
#include <memory>
#include <system_error>

#include "analysis/driving_events.h"
#include "analysis/fuel_chain.h"
#include "analysis/fuel_findings.h"
#include "analysis/movement_sources.h"
#include "analysis/passengers.h"
#include "analysis/state_reports.h"
#include "core/catalogue.h"
#include "core/translation.h"
#include "report/calibration_loading.h"
#include "report/report_rows.h"
#include "store/sensor_db.h"

namespace tv::report {
namespace {

using analysis::AnalyseTank;
using analysis::BorrowMovement;
using analysis::BuildChartSeries;
using analysis::CleanFuelSeries;
using analysis::CombineTankFuels;
using analysis::CombineVirtualParameter;
using analysis::FuelEventRules;
using analysis::FuelSettings;
using analysis::InferMovement;
using analysis::MemberSeries;
using analysis::MovementSource;
using analysis::ReportPeriod;
using analysis::ReportTab;
using analysis::ReportTable;
using analysis::ReportTabs;
using analysis::SensorSeries;
using analysis::SetChartAxes;
using analysis::StateTableFor;
using analysis::TabOf;
using analysis::TankFuel;
using analysis::VirtualBoardings;
using analysis::VirtualParameter;

using core::SensorKind;
using T = ReportTab;

constexpr int kRouteReport = 1;
constexpr int kFuelReport = 2;
constexpr int kDrivingReport = 3;
// The kinds with one report kind answer to this code.
constexpr int kOnlyReport = 1;
// The state bits a report may list: outputs 1 and 2, inputs 1 and 2.
constexpr int kStateBits = 4;

bool Has(const std::vector<int>& codes, int code) {
    return std::find(codes.begin(), codes.end(), code) != codes.end();
}

// The configuration, read in one transaction so that the sensor list, the parameters and the
// reports fit together even while a reading writes to the main database. The transaction ends
// before the sensor files are read: holding it through a long period would keep the reading from
// storing its records.
ReportResult ReadConfiguration(const store::DataPaths& paths, const ReportRequest& request,
                               std::vector<SensorListRow>& sensors, ReportConfig& config) {
    return ReadReportConfig(paths, request.objectId, request.reloadSensors, sensors, config) ==
                   store::ObjectsResult::kOk
               ? ReportResult::kOk
               : ReportResult::kMainDbFailed;
}

// Whether the tank rules analyse a fuel sensor: for its own fuel report, for the route report of
// a sensor that rides (the trips and stops share its consumption), or for the fuel report of a
// combined sensor that takes it in.
bool AnalysedByTankRules(int code, const SensorCodes& codes, const FuelSettings& settings) {
    if (settings.rules != FuelEventRules::kTank || !core::IsFuelCode(code)) return false;
    return Has(codes.reports, kFuelReport) || Has(codes.virtualReports, kFuelReport) ||
           (core::RecordsMovement(code) && Has(codes.reports, kRouteReport));
}

// `lendMovement`: a level-only fuel sensor of the object is analysed and takes its trips and stops
// from the sensors that record movement.
ReportResult LoadSensor(const store::DataPaths& paths, const SensorListRow& sensor,
                        const SensorCodes& codes, const ReportRequest& request,
                        const ObjectThresholds& thresholds, bool lendMovement, SensorSeries& out,
                        bool& missingFile) {
    using enum ReportResult;
    out = SensorSeries{};
    missingFile = false;
    out.code = sensor.type;
    ColumnNeeds needs = NeededColumns(sensor.type, codes);
    // The tank rules tell a stop from a trip by the movement beside the levels, also when the
    // route report is not shown: a fuel sensor's own, or another sensor's for a tank that records
    // none.
    if (core::RecordsMovement(sensor.type) &&
        (lendMovement || AnalysedByTankRules(sensor.type, codes, thresholds.fuel))) {
        const int route[] = {kRouteReport};
        needs.mask |= store::ColumnMask(sensor.type, route, true);
    }
    if (!needs.any()) return kOk;  // nothing of it is shown
    const auto file = store::SensorFilePath(paths, sensor.type, sensor.serial);
    std::error_code ec;
    if (!std::filesystem::exists(file, ec)) {
        // Nothing of it to show; the report says so (ObjectReport::sensorsWithoutFile).
        missingFile = true;
        return kOk;
    }
    switch (LoadSensorSeries(file, sensor.type, needs, request.period, thresholds.psgInt, out)) {
        case store::PeriodReadResult::kOk:
            break;
        case store::PeriodReadResult::kOpenFailed:
            return kSensorOpenFailed;
        case store::PeriodReadResult::kStopped:
        case store::PeriodReadResult::kReadFailed:
            return kSensorDbFailed;
    }
    // A sensor file without its calibration leaves the levels in raw units, as without a table.
    if (core::IsFuelCode(sensor.type)) LoadCalibration(file, out.calibration);
    return kOk;
}

// Also without levels: a temperature shown alone is median-filtered all the same. Returns the
// levels before the smoothing, in litres where the table has points, when the tank rules analyse
// the sensor: the volumes are measured on them.
std::optional<std::vector<float>> CleanFuelLevels(SensorSeries& s, const SensorCodes& codes,
                                                  const FuelSettings& settings) {
    if (!core::IsFuelCode(s.code) || s.size() == 0) return std::nullopt;
    const bool analysed = !s.levels.empty() && AnalysedByTankRules(s.code, codes, settings);
    std::vector<float> unsmoothed;
    if (const auto litres = CleanFuelSeries(s.levels, s.temperatures, s.times, settings,
                                            s.calibration, analysed ? &unsmoothed : nullptr))
        s.maxima.level = *litres;
    if (!analysed) return std::nullopt;
    return unsmoothed;
}

// The sensors of the object that record movement, for the tanks that record none.
std::vector<MovementSource> MovementSources(const std::vector<SensorSeries>& series) {
    std::vector<MovementSource> sources;
    for (const SensorSeries& s : series)
        if (core::RecordsMovement(s.code) && !s.movement.empty())
            sources.push_back({s.times, s.movement});
    return sources;
}

// The trips and stops the tank rules cut a fuel sensor's levels by: its own movement where it
// records it; otherwise another sensor's of the vehicle; otherwise what its levels show.
TankFuel AnalyseFuelSensor(const SensorSeries& s, std::span<const float> measured,
                           std::span<const MovementSource> sources, const FuelSettings& settings) {
    if (core::RecordsMovement(s.code))
        return AnalyseTank(s.levels, s.times, s.movement, settings, measured);
    std::vector<uint8_t> movement = BorrowMovement(s.times, sources);
    if (movement.empty()) movement = InferMovement(measured, s.times);
    return AnalyseTank(s.levels, s.times, movement, settings, measured);
}

// A table of fewer than two points leaves the levels as the sensor gave them.
bool Calibrated(const SensorSeries& s) {
    return analysis::UsablePoints(s.calibration) >= 2;
}

std::vector<MemberSeries> MembersOf(const std::vector<SensorSeries>& series) {
    std::vector<MemberSeries> members;
    members.reserve(series.size());
    for (const SensorSeries& s : series)
        members.push_back({s.times, s.levels, s.presence, s.boardings, s.temperatures});
    return members;
}

class ReportWriter {
  public:
    ReportWriter(ReportTabs& tabs, const ObjectThresholds& thresholds, const ReportPeriod& period)
        : tabs_(tabs), thresholds_(thresholds), period_(period) {}

    // The sensor's sections, written from what is found, which `found` keeps.
    void sensor(const SensorSeries& s, const SensorCodes& codes,
                const std::optional<TankFuel>& tank, SensorFindings& found) {
        const std::vector<int>& reports = codes.reports;
        const std::string& name = found.name;
        switch (core::KindOf(s.code)) {
            case SensorKind::kFuelLevel:
                return fuel(s, reports, tank, found);
            case SensorKind::kDrivingQuality:
                if (Has(reports, kRouteReport))
                    trips(s, found, {}, T::kTripsWithoutFuel, T::kStopsWithoutFuel);
                if (Has(reports, kDrivingReport)) driving(s, found);
                return;
            case SensorKind::kPassenger:
                if (!Has(reports, kOnlyReport)) return;
                WritePassengerPresence(table(T::kPassengers), name,
                                       analysis::FindPassengerPresence(s.presence, s.times),
                                       period_);
                return;
            case SensorKind::kContainer:
                // The container tab belongs to these sensors, with or without the report.
                tabs_.show(T::kContainers);
                if (Has(reports, kOnlyReport))
                    WriteContainerUnloads(table(T::kContainers), name,
                                          analysis::FindContainerUnloads(s.states, s.times));
                return;
            case SensorKind::kJammerDetector:
                if (Has(reports, kOnlyReport))
                    WriteJammerActivity(table(T::kJammer), name,
                                        analysis::FindJammerActivity(s.states, s.times));
                return;
            default:
                if (Has(reports, kOnlyReport)) states(s, name);
                return;
        }
    }

    // A combined fuel sensor's findings are appended to `findings`.
    void virtualParameter(const VirtualParameter& p, std::span<const MemberSeries> members,
                          const std::vector<SensorSeries>& series,
                          const std::vector<std::optional<TankFuel>>& tanks,
                          std::vector<SensorFindings>& findings) {
        switch (core::KindOf(p.memberCode)) {
            case SensorKind::kFuelLevel: {
                SensorFindings& found = findings.emplace_back();
                found.name = p.title;
                found.combined = true;
                return virtualFuel(p, series, tanks, found);
            }
            case SensorKind::kPassenger:
                WriteVirtualPassengers(table(T::kPassengers), p.title, VirtualBoardings(p, members),
                                       period_);
                return;
            default:
                return;
        }
    }

  private:
    // Each report shows the tabs it writes to.
    ReportTable& table(ReportTab tab) {
        tabs_.show(tab);
        return tabs_.table(tab);
    }

    // The consumption section ends with the sensor's long holes: its figures are what the records
    // on either side of them say.
    void fuel(const SensorSeries& s, const std::vector<int>& reports,
              const std::optional<TankFuel>& tank, SensorFindings& found) {
        // The level-only sensors have no ride archive: of their reports only the fuel one runs.
        const bool rides = core::TableCount(s.code) > 1;
        const bool route = rides && Has(reports, kRouteReport);
        const bool fuelReport = Has(reports, kFuelReport);
        const VolumeUnits units = Calibrated(s) ? kLitres : kUncalibrated;
        found.inLitres = Calibrated(s);
        if (tank) {
            // One finding for both reports, so that the trips and stops share the consumption.
            if (route) trips(s, found, s.levels, T::kTrips, T::kStops, units, &*tank);
            if (fuelReport) {
                found.fuel = analysis::FuelFindingsOf(*tank, s.times);
                WriteFuelReports(
                    {table(T::kRefuels), table(T::kDrains), table(T::kConsumption), units},
                    found.name, *found.fuel);
            }
        } else {
            double tripFuel = 0.0;
            if (route) tripFuel = trips(s, found, s.levels, T::kTrips, T::kStops, units);
            if (fuelReport) fuelReports(found, s.levels, s.times, tripFuel, units);
        }
        if (fuelReport) WriteLongHoles(table(T::kConsumption), analysis::TotalOf(found.longHoles));
        if (rides && Has(reports, kDrivingReport)) driving(s, found);
    }

    // A combined fuel sensor: under the tank rules what its tanks' own findings add up to, so
    // that the sum never disagrees with its members; tanks in different units are not added.
    void virtualFuel(const VirtualParameter& p, const std::vector<SensorSeries>& series,
                     const std::vector<std::optional<TankFuel>>& tanks, SensorFindings& out) {
        std::vector<size_t> withSamples;
        for (const size_t m : p.members)
            if (m < series.size() && series[m].size() > 0 && !series[m].levels.empty())
                withSamples.push_back(m);
        const auto calibrated = std::count_if(withSamples.begin(), withSamples.end(),
                                              [&](size_t m) { return Calibrated(series[m]); });
        const FuelReportTables tables{table(T::kRefuels), table(T::kDrains),
                                      table(T::kConsumption),
                                      calibrated != 0 ? kLitres : kUncalibrated};
        out.inLitres = calibrated != 0;
        if (calibrated != 0 && static_cast<size_t>(calibrated) != withSamples.size())
            return WriteUnaddedFuelReports(tables, p.title);
        if (thresholds_.fuel.rules == FuelEventRules::kClassic)
            return fuelReports(out, p.series.levels, p.series.times, 0.0, tables.units);
        std::vector<const TankFuel*> found;
        for (const size_t m : withSamples)
            if (tanks[m]) found.push_back(&*tanks[m]);
        const double divisor =
            p.operation == analysis::kVirtualMean ? static_cast<double>(found.size()) : 1.0;
        out.fuel = analysis::FuelFindingsOf(CombineTankFuels(found, divisor), p.series.times);
        WriteFuelReports(tables, p.title, *out.fuel);
    }

    // Returns the fuel of all trips and stops, which stands for the consumption when it is not 0.
    double trips(const SensorSeries& s, SensorFindings& found, std::span<const float> levels,
                 ReportTab tripTab, ReportTab stopTab, const VolumeUnits& units = kLitres,
                 const TankFuel* tank = nullptr) {
        found.trips =
            analysis::MeasureTripsAndStops(levels, s.movement, s.times, thresholds_.fuel, tank);
        WriteTripsAndStops({table(tripTab), table(stopTab), table(T::kRoute), units, found.name},
                           *found.trips, period_);
        return found.trips->fuel();
    }

    // The classic rules' sections of a level series.
    void fuelReports(SensorFindings& found, std::span<const float> levels,
                     std::span<const core::DateTime> times, double tripFuel,
                     const VolumeUnits& units) {
        found.fuel = analysis::FindClassicFuel(levels, times, thresholds_.fuel, tripFuel);
        WriteFuelReports({table(T::kRefuels), table(T::kDrains), table(T::kConsumption), units},
                         found.name, *found.fuel);
    }

    // Each sensor's block headed with its name, as the fuel sections are.
    void driving(const SensorSeries& s, SensorFindings& found) {
        ReportTable& events = table(T::kDrivingQuality);
        events.writeSection(found.name);
        found.drivingEvents = analysis::DrivingEventTotals(s.counters);
        WriteDrivingEvents(events, *found.drivingEvents);
        ReportTable& emergencies = table(T::kEmergencies);
        emergencies.writeSection(found.name);
        WriteOverturns(emergencies, analysis::FindOverturns(s.emergencies, s.times));
    }

    void states(const SensorSeries& s, const std::string& name) {
        const SensorKind kind = core::KindOf(s.code);
        for (int bit = 0; bit < kStateBits; ++bit)
            if (const auto t = StateTableFor(kind, bit))
                WriteStateIntervals(table(TabOf(*t)), name,
                                    analysis::FindStateIntervals(s.states, s.times, bit));
    }

    ReportTabs& tabs_;
    const ObjectThresholds& thresholds_;
    const ReportPeriod& period_;
};

}  // namespace

ReportResult AssembleObjectReport(const store::DataPaths& paths, const ReportRequest& request,
                                  ObjectReport& report) {
    const std::optional<ReportTab> wasActive = report.tabs.active();
    report.tabs.clearTables();
    report.tabs.hideAll();
    report.chart = {};
    report.axes = {};
    report.noChartData = true;
    report.failedSensor.reset();
    report.findings.clear();

    ReportConfig config;
    if (const ReportResult rc = ReadConfiguration(paths, request, report.sensors, config);
        rc != ReportResult::kOk) {
        report.tabs.activate(std::nullopt);
        return rc;
    }

    // The chart's lines refer to the sensors' arrays rather than copy them: the arrays live as long
    // as the chart does.
    const auto loaded = std::make_shared<std::vector<SensorSeries>>(report.sensors.size());
    std::vector<SensorSeries>& series = *loaded;
    const FuelSettings& fuel = config.thresholds.fuel;
    bool lendMovement = false;
    for (size_t s = 0; s < report.sensors.size(); ++s) {
        const int code = report.sensors[s].type;
        lendMovement = lendMovement || (!core::RecordsMovement(code) &&
                                        AnalysedByTankRules(code, config.codes[s], fuel));
    }
    std::vector<std::optional<std::vector<float>>> measured(series.size());
    report.sensorsWithoutFile.clear();
    report.findings.assign(report.sensors.size(), {});
    for (size_t s = 0; s < report.sensors.size(); ++s) {
        report.findings[s].name = report.sensors[s].name;
        report.findings[s].serialText = report.sensors[s].serialText;
    }
    for (size_t s = 0; s < report.sensors.size(); ++s) {
        bool missingFile = false;
        const ReportResult rc = LoadSensor(paths, report.sensors[s], config.codes[s], request,
                                           config.thresholds, lendMovement, series[s], missingFile);
        if (missingFile) report.sensorsWithoutFile.push_back(s);
        if (rc != ReportResult::kOk) {
            report.failedSensor = s;
            report.tabs.activate(std::nullopt);
            return rc;
        }
        // Gap markers are records too: the sensor sent them.
        report.findings[s].longHoles =
            analysis::FindRecordHoles(series[s].times, analysis::kLongHoleMinutes);
        measured[s] = CleanFuelLevels(series[s], config.codes[s], fuel);
    }
    const std::vector<MovementSource> sources = MovementSources(series);
    std::vector<std::optional<TankFuel>> tanks(series.size());
    for (size_t s = 0; s < series.size(); ++s)
        if (measured[s]) tanks[s] = AnalyseFuelSensor(series[s], *measured[s], sources, fuel);
    measured.clear();

    const std::vector<MemberSeries> members = MembersOf(series);
    for (VirtualParameter& p : config.virtuals) p.series = CombineVirtualParameter(p, members);

    report.chart =
        BuildChartSeries(config.chart, config.virtuals, series, request.showPoints, loaded);
    report.noChartData = report.chart.series.empty();

    ReportWriter writer(report.tabs, config.thresholds, request.period);
    for (size_t s = 0; s < series.size(); ++s)
        if (series[s].size() > 0)
            writer.sensor(series[s], config.codes[s], tanks[s], report.findings[s]);
    for (const VirtualParameter& p : config.virtuals)
        if (p.hasReport && !p.series.empty())
            writer.virtualParameter(p, members, series, tanks, report.findings);

    report.axes =
        SetChartAxes(report.chart.range, request.period, request.rememberedView, request.keepZoom);
    report.tabs.activate(wasActive);
    return ReportResult::kOk;
}

std::optional<SensorFailure> FailedSensorOf(const store::DataPaths& paths, const ObjectReport& report) {
    if (!report.failedSensor || *report.failedSensor >= report.sensors.size()) return std::nullopt;
    const SensorListRow& sensor = report.sensors[*report.failedSensor];
    SensorFailure f{sensor.serialText, store::SensorFilePath(paths, sensor.type, sensor.serial), {}};
    f.problem = core::FileProblemText(store::SensorFileProblem(f.file));
    if (f.problem.empty()) f.problem = core::Translate("записи не прочитаны");
    return f;
}

std::string SensorFailureText(const store::DataPaths& paths, const ObjectReport& report) {
    const auto f = FailedSensorOf(paths, report);
    if (!f) return {};
    return core::TranslateFormat("датчик №{}: файл {}: {}", f->serialText, f->file.string(),
                                 f->problem);
}

}  // namespace tv::report
