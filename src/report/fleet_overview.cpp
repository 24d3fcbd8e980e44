/*
 * Builds the fleet overview: one row per object in the object list, with its figures and warnings
 * for a period. Worker threads take objects in turn. For each one, BuildFleetRow assembles the
 * object's report, sums fuel, route and driving figures from its sensor findings with FiguresOf,
 * and gathers warnings from the readings' sensor facts and from each sensor's file. The rest turns
 * rows into output: TotalOf sums the figures, RowTexts and RowNumbers give each row's cells as
 * text and as numbers in column order, and SortFleetRows orders the rows by a chosen column.
 */
#include "report/fleet_overview.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <set>
#include <thread>

#include "core/result_code.h"
#include "core/translation.h"
#include "report/report_rows.h"
#include "store/objects.h"
#include "store/sensor_db.h"

namespace tv::report {
namespace {

using core::RoundedQuantity;

// The fuel findings the figures count: the combined sensors' where one of them has figures (they
// stand for all their tanks), otherwise the sensors' own.
std::vector<const SensorFindings*> CountedFuel(const ObjectReport& report) {
    // Only findings with fuel results count. If any combined sensor has them, its figures stand in
    // for its tanks: with two tanks and their sum, only the sum is counted, so no litre is counted
    // twice.
    std::vector<const SensorFindings*> own, combined;
    for (const SensorFindings& f : report.findings)
        if (f.fuel) (f.combined ? combined : own).push_back(&f);
    return combined.empty() ? own : combined;
}

// The events of the counted findings in litres (a sensor's raw units are no litres a sum may
// take in), in the order of their sections, each volume as the report shows it.
std::vector<CountedEvent> EventsOf(const ObjectReport& report,
                                   std::vector<analysis::FuelEvent> analysis::FuelFindings::*list) {
    std::vector<CountedEvent> events;
    for (const SensorFindings* f : CountedFuel(report)) {
        // Sensors in raw units are skipped, so a list may be shorter than the sections shown.
        if (!f->inLitres) continue;
        for (const analysis::FuelEvent& e : (*f->fuel).*list) {
            CountedEvent& c = events.emplace_back();
            c.sensor = f->name;
            c.serialText = f->serialText;
            c.event = e;
            // Each volume is rounded as the report shows it, so the summed litres match the sum of
            // the shown volumes.
            c.event.volume = RoundedQuantity(e.volume);
        }
    }
    return events;
}

// fuelUsed stays empty unless at least one counted sensor is in litres; then it is the sum of
// their rounded consumptions.
void CountFuel(const ObjectReport& report, FleetFigures& f) {
    for (const SensorFindings* found : CountedFuel(report))
        if (found->inLitres)
            f.fuelUsed =
                f.fuelUsed.value_or(0) + RoundedQuantity(found->fuel->consumption.consumption);
    // One pass per event list, each with its member pointer and pointers to the count and litre
    // fields it adds to.
    for (const auto& [list, count, litres] :
         {std::tuple{&analysis::FuelFindings::refuels, &f.refuels, &f.refuelLitres},
          std::tuple{&analysis::FuelFindings::drains, &f.drains, &f.drainLitres}})
        for (const CountedEvent& e : EventsOf(report, list)) {
            ++*count;
            *litres += e.event.volume;
        }
}

// The driving and parked time of the first sensor with a route; the trips' fuel of the fuel
// sensors whose trips were measured in litres.
void CountRoute(const ObjectReport& report, FleetFigures& f) {
    // Time is taken from the first sensor whose trips have movement; later sensors would only
    // repeat the same vehicle's time.
    for (const SensorFindings& found : report.findings)
        if (found.trips && found.trips->hasMovement) {
            f.drivingMinutes = found.trips->totals.tripMinutes;
            f.parkedMinutes = found.trips->totals.stopMinutes;
            break;
        }
    // Counts the litre sensors whose trips carry fuel; the rate formula depends on how many there
    // are.
    size_t measured = 0;
    std::optional<double> rate;
    for (const SensorFindings& found : report.findings) {
        const auto& trips = found.trips;
        if (!trips || !trips->hasMovement || trips->trips.empty() || !trips->withFuel ||
            !found.inLitres)
            continue;
        // The tanks of one vehicle ride the same trips: their fuel adds up, their time does not.
        if (measured++ == 0) {
            // Minutes come from the first measured sensor only, since every tank rides the same
            // trips.
            f.tripMinutes = trips->totals.tripMinutes;
            // With a single sensor, the rate comes from its unrounded fuel and minutes and is then
            // rounded.
            rate = RoundedQuantity(HourlyRate(trips->totals.tripFuel, trips->totals.tripMinutes));
        }
        f.tripFuel += RoundedQuantity(trips->totals.tripFuel);
    }
    // With several sensors, the summed rounded fuel is divided by the shared minutes: 30 l and 20
    // l over 120 minutes give 50 / 2 = 25 l/h. With none, the rate stays empty.
    if (measured == 1)
        f.fuelPerDrivingHour = rate;
    else if (measured > 1 && f.tripMinutes > 0)
        f.fuelPerDrivingHour = f.tripFuel / (static_cast<double>(f.tripMinutes) / 60.0);
}

// Each sensor that records the ride counts the same vehicle's events: the first one's.
void CountDriving(const ObjectReport& report, FleetFigures& f) {
    // The four counters of that first sensor are summed: 3, 0, 2 and 1 give 6.
    for (const SensorFindings& found : report.findings)
        if (found.drivingEvents) {
            uint64_t events = 0;
            for (const uint64_t n : *found.drivingEvents) events += n;
            f.drivingEvents = events;
            return;
        }
}

// What the readings learnt of the object's sensors: the low batteries, then the clocks that were
// off, each sensor once, by serial.
std::vector<FleetWarning> FactWarnings(const std::vector<SensorFact>& facts, int64_t objectId) {
    // Low batteries come before clock corrections. The std::set keeps each serial once per kind
    // and in sorted order.
    std::vector<FleetWarning> warnings;
    for (const auto& [fact, warning] :
         {std::pair{SensorFactKind::kLowBattery, FleetWarningKind::kLowBattery},
          {SensorFactKind::kClockOff, FleetWarningKind::kClockCorrected}}) {
        std::set<std::string> serials;
        for (const SensorFact& f : facts)
            if (f.objectId == objectId && f.kind == fact) serials.insert(f.serialText);
        for (const std::string& serial : serials) warnings.push_back({warning, serial});
    }
    return warnings;
}

// The sensors' own warnings: no record in the period, none for `staleDays` days.
void SensorWarnings(const store::DataPaths& paths, const FleetRequest& request,
                    const ObjectReport& report, std::vector<FleetWarning>& out) {
    using enum FleetWarningKind;
    // Index s matches report.findings, which is read further down only where s is in range.
    for (size_t s = 0; s < report.sensors.size(); ++s) {
        const SensorListRow& sensor = report.sensors[s];
        // Sensors the report already found without a file are not looked up again.
        if (std::find(report.sensorsWithoutFile.begin(), report.sensorsWithoutFile.end(), s) !=
            report.sensorsWithoutFile.end()) {
            out.push_back({kNoSensorFile, sensor.serialText});
            continue;
        }
        const auto file = store::SensorFilePath(paths, sensor.type, sensor.serial);
        std::error_code ec;
        // A failing existence check (ec set) counts as a missing file rather than throwing.
        if (!std::filesystem::exists(file, ec)) {
            out.push_back({kNoSensorFile, sensor.serialText});
            continue;
        }
        // Two limits, read back in order: index 0 is the newest record up to the period's end,
        // index 1 the newest up to now + 1.
        const core::DateTime limits[] = {request.period.to, request.now + 1};
        const auto newestTimes = store::NewestRecordTimes(file, sensor.type, limits);
        // No times at all means the file could not be read; the warning carries no cause, so its
        // text is the open-failure form.
        if (!newestTimes) {
            out.push_back({kReportFailed, sensor.serialText, 0,
                           core::ResultCode(ReportResult::kSensorOpenFailed)});
            continue;
        }
        const auto& inPeriod = (*newestTimes)[0];
        // No data in the period means there is no record before the period's end, or the newest
        // such record falls before its start.
        if (!inPeriod || *inPeriod < request.period.from)
            out.push_back({kNoDataInPeriod, sensor.serialText});
        const auto& newest = (*newestTimes)[1];
        // Not read is flagged when there is no record at all or the newest is older than
        // staleDays; the day count goes into the text.
        if (!newest || request.now - *newest > request.staleDays)
            out.push_back({kNotRead, sensor.serialText, request.staleDays});
        const analysis::HoleTotals holes = s < report.findings.size()
                                               ? report.findings[s].longHoleTotals()
                                               : analysis::HoleTotals{};
        if (holes.count != 0) {
            FleetWarning w{kLongHoles, sensor.serialText};
            w.holes = holes.count;
            // Hole minutes are rounded to the nearest whole minute for the warning.
            w.holeMinutes = static_cast<int64_t>(std::lround(holes.minutes));
            out.push_back(std::move(w));
        }
    }
}

// The sum stays empty until some value is present, so a total column is blank only when no row has
// that figure.
void Add(std::optional<double>& sum, const std::optional<double>& v) {
    if (v) sum = sum.value_or(0) + *v;
}
void Add(std::optional<uint64_t>& sum, const std::optional<uint64_t>& v) {
    if (v) sum = sum.value_or(0) + *v;
}

std::string LitresText(double v) {
    return core::FormatQuantity(v, core::Translate(kLitres.volume));
}

}  // namespace

// The setting is raised to at least 1, so zero or a negative value still gives a usable limit.
int StaleDays(const core::SettingsFile& settings) {
    return std::max(1, settings.read(kStaleDaysKey));
}

std::optional<int64_t> FleetRow::daysSinceNewest(core::DateTime now) const {
    if (!newest) return std::nullopt;
    // A newest record later than now counts as 0; other differences are floored, so 2.7 gives 2.
    return static_cast<int64_t>(std::floor(std::max(0.0, now - *newest)));
}

// The three counters fill separate fields of f, so their order does not change the result.
FleetFigures FiguresOf(const ObjectReport& report) {
    FleetFigures f;
    CountFuel(report, f);
    CountRoute(report, f);
    CountDriving(report, f);
    return f;
}

// Uses the same sensor choice and rounding as the drain figures, so this list agrees with the
// drain count and litres.
std::vector<CountedEvent> CountedDrainsOf(const ObjectReport& report) {
    return EventsOf(report, &analysis::FuelFindings::drains);
}

std::string WarningText(const FleetWarning& w) {
    using enum FleetWarningKind;
    switch (w.kind) {
        case kLowBattery:
            return core::TranslateFormat("№{}: снижен заряд батареи", w.serialText);
        case kClockCorrected:
            return core::TranslateFormat("№{}: часы датчика исправлены", w.serialText);
        case kNoDataInPeriod:
            return core::TranslateFormat("№{}: нет данных за период", w.serialText);
        case kNotRead:
            return core::TranslateFormat("№{}: нет данных более {} дн.", w.serialText, w.days);
        case kNoSensorFile:
            return core::TranslateFormat("№{}: нет файла датчика", w.serialText);
        case kReportFailed:
            // There are three forms. With a serial and a cause, it is a report failure attributed
            // to a sensor's file. With only a serial, the sensor's file could not be opened. With
            // neither, it is a bare failure code.
            if (!w.serialText.empty() && !w.cause.empty())
                return core::TranslateFormat("№{}: отчёт не построен (код {}): {}", w.serialText,
                                             w.code, w.cause);
            if (!w.serialText.empty())
                return core::TranslateFormat("№{}: невозможно открыть файл датчика (код {})",
                                             w.serialText, w.code);
            return core::TranslateFormat("отчёт не построен (код {})", w.code);
        case kLongHoles:
            // TranslatePlural picks one of the three forms by the hole count.
            return core::TranslatePlural(w.holes, "№{}: нет данных более часа {} раз, всего {}",
                                         "№{}: нет данных более часа {} раза, всего {}",
                                         "№{}: нет данных более часа {} раз, всего {}",
                                         w.serialText, w.holes,
                                         core::FormatDuration(w.holeMinutes));
    }
    // Reached only for a kind value outside the enum, which then gets an empty text.
    return {};
}

// Fact warnings come first. They are followed either by the single failure warning or by the
// sensor warnings, never both.
FleetRow BuildFleetRow(const store::DataPaths& paths, const FleetRequest& request, int64_t objectId,
                       std::string name, std::optional<core::DateTime> newest,
                       const std::vector<SensorFact>& facts) {
    FleetRow row;
    row.objectId = objectId;
    row.name = std::move(name);
    row.newest = newest;
    row.warnings = FactWarnings(facts, objectId);

    ObjectReport report;
    ReportRequest reportRequest;
    reportRequest.objectId = objectId;
    reportRequest.period = request.period;
    // On failure the figures stay default and failed is set; the renderers then show no figures
    // for this row.
    if (const ReportResult rc = AssembleObjectReport(paths, reportRequest, report);
        rc != ReportResult::kOk) {
        row.failed = true;
        // A sensor's file that failed the report is named with the sensor.
        FleetWarning failed{FleetWarningKind::kReportFailed, {}, 0, core::ResultCode(rc)};
        // When a sensor's file is found to have caused the failure, the warning names its serial
        // and adds the file and the problem as its cause.
        if (const auto sensor = FailedSensorOf(paths, report)) {
            failed.serialText = sensor->serialText;
            failed.cause = sensor->file.string() + ": " + sensor->problem;
        }
        row.warnings.push_back(std::move(failed));
        return row;
    }
    // The chart's series are not needed: released with the report at the end of this frame.
    row.figures = FiguresOf(report);
    SensorWarnings(paths, request, report, row.warnings);
    return row;
}

FleetResult BuildFleetOverview(const store::DataPaths& paths, const FleetRequest& request,
                               const std::atomic<bool>& stop, const FleetProgress& progress,
                               FleetOverview& out) {
    // Reset first, so a failed object list leaves an empty overview and not the previous one.
    out = FleetOverview{};
    out.period = request.period;
    out.now = request.now;
    store::ObjectList objects;
    if (store::LoadObjects(paths, objects) != store::ObjectsResult::kOk)
        return FleetResult::kObjectListFailed;
    // Read once and only read afterwards, so the workers share it without a lock.
    const std::vector<SensorFact> facts = SensorFactsIn(paths, request.period);

    // One slot per object keeps the object list's order whatever order the threads finish in;
    // slots left empty by a stop are dropped.
    std::vector<std::optional<FleetRow>> rows(objects.size());
    std::atomic<size_t> next{0};
    std::mutex progressLock;
    size_t done = 0;
    const auto work = [&] {
        // The atomic increment hands each index to exactly one worker. Stop is checked before each
        // new object, so objects already started still finish.
        for (size_t i = next++; i < objects.size() && !stop; i = next++) {
            const store::ObjectEntry& o = objects[i];
            rows[i] = BuildFleetRow(paths, request, o.ID, o.Name,
                                    core::ParseDateTime(o.LastDataText), facts);
            // The lock serialises the done count and the progress callback, which runs on
            // whichever worker finished the object.
            const std::lock_guard lock(progressLock);
            ++done;
            if (progress) progress(done, objects.size());
        }
    };
    // Between 1 and the object count: 8 requested for 3 objects gives 3, which is two threads plus
    // the calling thread.
    const unsigned workers =
        std::clamp<unsigned>(request.workers, 1, static_cast<unsigned>(std::max<size_t>(1, objects.size())));
    {
        // The jthreads join when this block ends, before the rows are read.
        std::vector<std::jthread> threads;
        for (unsigned w = 1; w < workers; ++w) threads.emplace_back(work);
        work();
    }
    for (auto& r : rows)
        if (r) out.rows.push_back(std::move(*r));
    // A stopped build still returns the rows it finished.
    return stop ? FleetResult::kStopped : FleetResult::kOk;
}

// A failed row's figures are default, so they add nothing to the sums.
FleetFigures TotalOf(const std::vector<FleetRow>& rows) {
    FleetFigures t;
    for (const FleetRow& r : rows) {
        const FleetFigures& f = r.figures;
        Add(t.fuelUsed, f.fuelUsed);
        t.refuels += f.refuels;
        t.refuelLitres += f.refuelLitres;
        t.drains += f.drains;
        t.drainLitres += f.drainLitres;
        Add(t.drivingMinutes, f.drivingMinutes);
        Add(t.parkedMinutes, f.parkedMinutes);
        // The rate is over the vehicles whose trips carry fuel.
        if (f.fuelPerDrivingHour) {
            t.tripFuel += f.tripFuel;
            t.tripMinutes += f.tripMinutes;
        }
        Add(t.drivingEvents, f.drivingEvents);
    }
    // The total rate is pooled fuel over pooled minutes: 50 l in 120 minutes plus 30 l in 60
    // minutes gives 80 / 3 ≈ 26.7 l/h, not the mean of the two rates.
    if (t.tripMinutes > 0)
        t.fuelPerDrivingHour = t.tripFuel / (static_cast<double>(t.tripMinutes) / 60.0);
    return t;
}

// kFleetColumnTitles is indexed by the column's enum value.
std::string ColumnTitle(FleetColumn column) {
    return core::Translate(kFleetColumnTitles[static_cast<size_t>(column)]);
}

namespace {

// Nine cells, in the order of the figure columns; an empty figure gives an empty cell.
std::vector<std::string> FigureTexts(const FleetFigures& f) {
    const auto opt = [](const auto& v, auto format) { return v ? format(*v) : std::string(); };
    const auto duration = [](uint64_t m) { return core::FormatDuration(static_cast<int64_t>(m)); };
    return {opt(f.fuelUsed, LitresText),
            std::to_string(f.refuels),
            LitresText(f.refuelLitres),
            std::to_string(f.drains),
            LitresText(f.drainLitres),
            opt(f.drivingMinutes, duration),
            opt(f.parkedMinutes, duration),
            opt(f.fuelPerDrivingHour,
                [](double v) { return core::FormatQuantity(v, core::Translate(kLitres.rate)); }),
            opt(f.drivingEvents, [](uint64_t n) { return std::to_string(n); })};
}

}  // namespace

// Cells follow the column order: name, the newest record or a no-data text, the days since, the
// figure cells and the warnings joined by "; ".
std::vector<std::string> RowTexts(const FleetRow& row, core::DateTime now) {
    std::vector<std::string> cells{row.name,
                                   row.newest ? core::FormatDateTime(*row.newest)
                                              : core::Translate(store::kNoDataText)};
    const auto days = row.daysSinceNewest(now);
    cells.push_back(days ? std::to_string(*days) : std::string());
    std::vector<std::string> figures;
    if (!row.failed) figures = FigureTexts(row.figures);
    // Pads to the figure columns, the columns other than the three leading ones and the warnings;
    // a failed row gets empty cells here.
    figures.resize(kFleetColumnCount - 4);
    cells.insert(cells.end(), figures.begin(), figures.end());
    std::string warnings;
    for (const FleetWarning& w : row.warnings) {
        if (!warnings.empty()) warnings += "; ";
        warnings += WarningText(w);
    }
    cells.push_back(std::move(warnings));
    return cells;
}

namespace {

// Parallel to FigureTexts, cell for cell, so CSV numbers fall under the matching texts.
FleetNumbers FigureNumbers(const FleetFigures& f) {
    using Number = std::optional<analysis::CellNumber>;
    const auto opt = [](const auto& v, auto number) { return v ? Number(number(*v)) : Number(); };
    const auto litres = [](double v) { return VolumeNumber(v); };
    const auto duration = [](uint64_t m) { return DurationNumber(static_cast<int64_t>(m)); };
    return {opt(f.fuelUsed, litres),
            CountNumber(f.refuels),
            VolumeNumber(f.refuelLitres),
            CountNumber(f.drains),
            VolumeNumber(f.drainLitres),
            opt(f.drivingMinutes, duration),
            opt(f.parkedMinutes, duration),
            opt(f.fuelPerDrivingHour, [](double v) { return RateNumber(v); }),
            opt(f.drivingEvents, [](uint64_t n) { return CountNumber(n); })};
}

}  // namespace

// The name and newest columns get no number and keep their text in CSV; only the days column is
// numeric among the first three.
FleetNumbers RowNumbers(const FleetRow& row, core::DateTime now) {
    FleetNumbers numbers(3);
    if (const auto days = row.daysSinceNewest(now)) numbers[2] = CountNumber(*days);
    FleetNumbers figures;
    if (!row.failed) figures = FigureNumbers(row.figures);
    figures.resize(kFleetColumnCount - 4);
    numbers.insert(numbers.end(), figures.begin(), figures.end());
    // The warnings column has no number.
    numbers.emplace_back();
    return numbers;
}

// Same layout as RowNumbers, but with no days value and no failed case.
FleetNumbers TotalNumbers(const FleetFigures& total) {
    FleetNumbers numbers(3);
    const FleetNumbers figures = FigureNumbers(total);
    numbers.insert(numbers.end(), figures.begin(), figures.end());
    numbers.emplace_back();
    return numbers;
}

// Litre and hour columns have a unit; counts, dates and text columns have none, so their CSV
// titles get no suffix.
std::string ColumnUnit(FleetColumn column) {
    using enum FleetColumn;
    switch (column) {
        case kFuelUsed:
        case kRefuelLitres:
        case kDrainLitres:
            return core::Translate(kLitres.volume);
        case kFuelPerDrivingHour:
            return core::Translate(kLitres.rate);
        case kDriving:
        case kParked:
            return core::Translate(kHoursUnit);
        default:
            return {};
    }
}

// The label shows how many rows were totalled; the newest, days and warnings columns stay blank.
std::vector<std::string> TotalTexts(const FleetFigures& total, size_t objects) {
    std::vector<std::string> cells{core::TranslateFormat("Итого: {}", objects), "", ""};
    const std::vector<std::string> figures = FigureTexts(total);
    cells.insert(cells.end(), figures.begin(), figures.end());
    cells.push_back("");
    return cells;
}

// The sort is stable, and every tie is broken by name, then object id, so the order is fully
// determined.
void SortFleetRows(std::vector<FleetRow>& rows, FleetColumn column, bool descending,
                   core::DateTime now) {
    using enum FleetColumn;
    // The value a row is sorted by; nullopt sorts last either way.
    const auto key = [column, now](const FleetRow& r) -> std::optional<double> {
        const FleetFigures& f = r.figures;
        const auto num = [](const auto& v) -> std::optional<double> {
            if (!v) return std::nullopt;
            return static_cast<double>(*v);
        };
        // A failed row has no figures, so it sorts last in every figure column but can still be
        // placed by date, days or warning count.
        if (r.failed && column != kNewest && column != kDaysSince && column != kWarnings)
            return std::nullopt;
        switch (column) {
            // Name order is handled in the comparator itself.
            case kName: return std::nullopt;
            case kNewest: return r.newest;
            case kDaysSince: return num(r.daysSinceNewest(now));
            case kFuelUsed: return f.fuelUsed;
            case kRefuels: return f.refuels;
            case kRefuelLitres: return f.refuelLitres;
            case kDrains: return f.drains;
            case kDrainLitres: return f.drainLitres;
            case kDriving: return num(f.drivingMinutes);
            case kParked: return num(f.parkedMinutes);
            case kFuelPerDrivingHour: return f.fuelPerDrivingHour;
            case kDrivingEvents: return num(f.drivingEvents);
            case kWarnings: return static_cast<double>(r.warnings.size());
        }
        return std::nullopt;
    };
    // In the comparator, a row with a key sorts before a row without one, in either direction.
    std::stable_sort(rows.begin(), rows.end(), [&](const FleetRow& a, const FleetRow& b) {
        if (column == kName) {
            // Only the name follows the requested direction; equal names fall back to ascending
            // object id.
            if (a.name != b.name) return descending ? b.name < a.name : a.name < b.name;
            return a.objectId < b.objectId;
        }
        const auto ka = key(a), kb = key(b);
        if (ka.has_value() != kb.has_value()) return ka.has_value();
        if (ka && *ka != *kb) return descending ? *kb < *ka : *ka < *kb;
        // Drains first: among equal litres the more drains; then by name.
        if (column == kDrainLitres && a.figures.drains != b.figures.drains)
            return a.figures.drains > b.figures.drains;
        // The tie-breaks stay ascending even when the sort is descending.
        if (a.name != b.name) return a.name < b.name;
        return a.objectId < b.objectId;
    });
}

}  // namespace tv::report
