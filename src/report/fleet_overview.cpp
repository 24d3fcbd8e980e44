#include "report/fleet_overview.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <mutex>
#include <thread>

#include "core/journal_reader.h"
#include "core/program_folder.h"
#include "core/result_code.h"
#include "core/translation.h"
#include "report/report_rows.h"
#include "store/objects.h"
#include "store/sensor_db.h"

namespace tv::report {
namespace {

using analysis::ReportRow;
using analysis::ReportTab;
using analysis::ReportTable;

// The number a cell starts with ("12.3 л" → 12.3); nullopt for a cell that starts otherwise.
std::optional<double> LeadingNumber(std::string_view text) {
    double value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end == text.data()) return std::nullopt;
    return value;
}

// A duration as the reports write it ("5 ч 07 мин", "05 мин", in either language): the hours and
// the minutes are its only numbers.
std::optional<uint64_t> DurationMinutes(std::string_view text) {
    std::vector<uint64_t> numbers;
    for (size_t i = 0; i < text.size();) {
        if (text[i] < '0' || text[i] > '9') {
            ++i;
            continue;
        }
        uint64_t n = 0;
        const auto [end, ec] = std::from_chars(text.data() + i, text.data() + text.size(), n);
        if (ec != std::errc()) return std::nullopt;
        numbers.push_back(n);
        i = static_cast<size_t>(end - text.data());
    }
    if (numbers.size() == 1) return numbers[0];
    if (numbers.size() == 2) return numbers[0] * 60 + numbers[1];
    return std::nullopt;
}

// A volume in litres ("12.3 л"); a sensor without a calibration table reports raw units, which
// no sum of litres may take in.
std::optional<double> Litres(std::string_view text, const char* unit = kLitres.volume) {
    const std::string suffix = core::Translate(unit);
    if (text.size() < suffix.size() || text.substr(text.size() - suffix.size()) != suffix)
        return std::nullopt;
    return LeadingNumber(text.substr(0, text.size() - suffix.size()));
}

bool IsSection(const ReportRow& row) {
    return row.joined && !row.nothingFound && row.colour.has_value();
}

// The blocks of a table, each a section title and the rows under it up to the next section.
struct Block {
    std::string title;
    std::vector<const ReportRow*> rows;
};

std::vector<Block> BlocksOf(const ReportTable& table) {
    std::vector<Block> blocks;
    for (size_t r = 1; r < table.rowCount(); ++r) {
        const ReportRow& row = table.row(r);
        if (IsSection(row)) {
            blocks.push_back({row.cells.front(), {}});
        } else {
            if (blocks.empty()) blocks.push_back({});
            blocks.back().rows.push_back(&row);
        }
    }
    return blocks;
}

const ReportTable* ShownTable(const ObjectReport& report, ReportTab tab) {
    return report.tabs.visible(tab) ? &report.tabs.table(tab) : nullptr;
}

// The fuel sections to count: those of combined sensors (titles no sensor of the list has) when
// one of them has figures, otherwise the sensors' own.
std::set<std::string> FuelTitles(const ObjectReport& report) {
    std::set<std::string> sensorNames;
    for (const SensorListRow& s : report.sensors) sensorNames.insert(s.name);
    std::set<std::string> own, combined;
    if (const ReportTable* table = ShownTable(report, ReportTab::kConsumption))
        for (const Block& b : BlocksOf(*table)) {
            const bool hasFigures = std::any_of(b.rows.begin(), b.rows.end(),
                                                [](const ReportRow* r) { return !r->joined; });
            if (!hasFigures) continue;
            (sensorNames.count(b.title) != 0 ? own : combined).insert(b.title);
        }
    return combined.empty() ? own : combined;
}

// The events of the counted sections with a volume in litres, in the table's order.
std::vector<FuelEventRow> EventRows(const ReportTable* table, const std::set<std::string>& titles) {
    std::vector<FuelEventRow> rows;
    if (table == nullptr) return rows;
    for (const Block& b : BlocksOf(*table)) {
        if (titles.count(b.title) == 0) continue;
        for (const ReportRow* r : b.rows) {
            if (r->joined || r->cells.size() < 3) continue;
            const auto v = Litres(r->cells[2]);
            if (!v) continue;
            FuelEventRow& e = rows.emplace_back();
            e.section = b.title;
            e.start = core::ParseDateTime(r->cells[0]).value_or(0);
            e.end = core::ParseDateTime(r->cells[1]).value_or(0);
            e.litres = *v;
            if (r->hole) {
                e.holeStart = r->hole->start;
                e.holeEnd = r->hole->end;
            }
        }
    }
    return rows;
}

// Counts and litres of the events of the counted sections.
void CountEvents(const ReportTable* table, const std::set<std::string>& titles, unsigned& count,
                 double& litres) {
    for (const FuelEventRow& e : EventRows(table, titles)) {
        ++count;
        litres += e.litres;
    }
}

void ReadFuel(const ObjectReport& report, FleetFigures& f) {
    const std::set<std::string> titles = FuelTitles(report);
    if (const ReportTable* table = ShownTable(report, ReportTab::kConsumption))
        for (const Block& b : BlocksOf(*table)) {
            if (titles.count(b.title) == 0 || b.rows.empty() || b.rows.front()->joined) continue;
            // The first row is the total: with the drains, then without them.
            const ReportRow& total = *b.rows.front();
            if (total.cells.size() < 3) continue;
            if (const auto v = Litres(total.cells[2])) f.fuelUsed = f.fuelUsed.value_or(0) + *v;
        }
    CountEvents(ShownTable(report, ReportTab::kRefuels), titles, f.refuels, f.refuelLitres);
    CountEvents(ShownTable(report, ReportTab::kDrains), titles, f.drains, f.drainLitres);
}

void ReadRoute(const ObjectReport& report, FleetFigures& f) {
    // Route rows in the order the route report writes them.
    constexpr size_t kTripTime = 1, kStopTime = 4;
    if (const ReportTable* table = ShownTable(report, ReportTab::kRoute))
        for (const Block& b : BlocksOf(*table)) {
            if (b.rows.size() <= kStopTime) continue;
            const auto driving = DurationMinutes(b.rows[kTripTime]->cells.at(1));
            const auto parked = DurationMinutes(b.rows[kStopTime]->cells.at(1));
            if (!driving || !parked) continue;
            f.drivingMinutes = driving;
            f.parkedMinutes = parked;
            break;
        }
    // The trips with fuel: each sensor's summary row (duration, fuel, rate) heads its block.
    constexpr size_t kTimeColumn = 2, kFuelColumn = 3, kRateColumn = 4;
    const ReportTable* table = ShownTable(report, ReportTab::kTrips);
    if (table == nullptr) return;
    size_t blocks = 0;
    std::optional<double> rate;
    for (const Block& b : BlocksOf(*table)) {
        if (b.rows.empty() || b.rows.front()->joined) continue;
        const ReportRow& summary = *b.rows.front();
        if (summary.cells.size() <= kRateColumn) continue;
        const auto fuel = Litres(summary.cells[kFuelColumn]);
        const auto minutes = DurationMinutes(summary.cells[kTimeColumn]);
        if (!fuel || !minutes) continue;
        // The tanks of one vehicle ride the same trips: their fuel adds up, their time does not.
        if (blocks++ == 0) {
            f.tripMinutes = *minutes;
            rate = Litres(summary.cells[kRateColumn], kLitres.rate);
        }
        f.tripFuel += *fuel;
    }
    if (blocks == 1)
        f.fuelPerDrivingHour = rate;
    else if (blocks > 1 && f.tripMinutes > 0)
        f.fuelPerDrivingHour = f.tripFuel / (static_cast<double>(f.tripMinutes) / 60.0);
}

void ReadDriving(const ObjectReport& report, FleetFigures& f) {
    const ReportTable* table = ShownTable(report, ReportTab::kDrivingQuality);
    if (table == nullptr) return;
    // Each sensor that records the ride counts the same vehicle's events: the first block's.
    const std::vector<Block> blocks = BlocksOf(*table);
    if (blocks.empty()) return;
    uint64_t events = 0;
    for (const ReportRow* r : blocks.front().rows) {
        uint64_t n = 0;
        if (r->joined || r->cells.size() < 2) continue;
        const std::string& cell = r->cells[1];
        const auto [end, ec] = std::from_chars(cell.data(), cell.data() + cell.size(), n);
        if (ec == std::errc() && end == cell.data() + cell.size()) events += n;
    }
    f.drivingEvents = events;
}

bool SameText(const std::string& message, const char* source) {
    return message == source || message == core::Translate(source);
}

// The sensors' own warnings: no record in the period, none for `staleDays` days.
void SensorWarnings(const store::DataPaths& paths, const FleetRequest& request,
                    const ObjectReport& report, std::vector<FleetWarning>& out) {
    using enum FleetWarningKind;
    for (size_t s = 0; s < report.sensors.size(); ++s) {
        const SensorListRow& sensor = report.sensors[s];
        if (std::find(report.sensorsWithoutFile.begin(), report.sensorsWithoutFile.end(), s) !=
            report.sensorsWithoutFile.end()) {
            out.push_back({kNoSensorFile, sensor.serialText});
            continue;
        }
        const auto file = store::SensorFilePath(paths, sensor.type, sensor.serial);
        std::error_code ec;
        if (!std::filesystem::exists(file, ec)) {
            out.push_back({kNoSensorFile, sensor.serialText});
            continue;
        }
        const core::DateTime limits[] = {request.period.to, request.now + 1};
        const auto newestTimes = store::NewestRecordTimes(file, sensor.type, limits);
        if (!newestTimes) {
            out.push_back({kReportFailed, sensor.serialText, 0,
                           core::ResultCode(ReportResult::kSensorOpenFailed)});
            continue;
        }
        const auto& inPeriod = (*newestTimes)[0];
        if (!inPeriod || *inPeriod < request.period.from)
            out.push_back({kNoDataInPeriod, sensor.serialText});
        const auto& newest = (*newestTimes)[1];
        if (!newest || request.now - *newest > request.staleDays)
            out.push_back({kNotRead, sensor.serialText, request.staleDays});
        if (s < report.longHoles.size() && report.longHoles[s].count != 0) {
            const analysis::HoleTotals& holes = report.longHoles[s];
            FleetWarning w{kLongHoles, sensor.serialText};
            w.holes = holes.count;
            w.holeMinutes = static_cast<int64_t>(std::lround(holes.minutes));
            out.push_back(std::move(w));
        }
    }
}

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

int StaleDays(const core::SettingsFile& settings) {
    return std::max(1, settings.read(kStaleDaysKey));
}

std::optional<int64_t> FleetRow::daysSinceNewest(core::DateTime now) const {
    if (!newest) return std::nullopt;
    return static_cast<int64_t>(std::floor(std::max(0.0, now - *newest)));
}

FleetFigures FiguresOf(const ObjectReport& report) {
    FleetFigures f;
    ReadFuel(report, f);
    ReadRoute(report, f);
    ReadDriving(report, f);
    return f;
}

std::vector<FuelEventRow> DrainRowsOf(const ObjectReport& report) {
    return EventRows(ShownTable(report, ReportTab::kDrains), FuelTitles(report));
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
            if (!w.serialText.empty() && !w.cause.empty())
                return core::TranslateFormat("№{}: отчёт не построен (код {}): {}", w.serialText,
                                             w.code, w.cause);
            if (!w.serialText.empty())
                return core::TranslateFormat("№{}: невозможно открыть файл датчика (код {})",
                                             w.serialText, w.code);
            return core::TranslateFormat("отчёт не построен (код {})", w.code);
        case kLongHoles:
            return core::TranslatePlural(w.holes, "№{}: нет данных более часа {} раз, всего {}",
                                         "№{}: нет данных более часа {} раза, всего {}",
                                         "№{}: нет данных более часа {} раз, всего {}",
                                         w.serialText, w.holes,
                                         core::FormatDuration(w.holeMinutes));
    }
    return {};
}

JournalFindings ReadJournalFindings(const std::filesystem::path& journal,
                                    const analysis::ReportPeriod& period) {
    JournalFindings found;
    core::ForEachJournalEntry(journal, {}, [&](core::JournalEntry&& e) {
        if (e.Time < period.from || e.Time > period.to || e.Sensor.empty()) return;
        if (SameText(e.Message, core::TranslateLater("Снижен заряд батареи")))
            found.lowBattery[e.ObjectId].insert(e.Sensor);
        else if (SameText(e.Message,
                          core::TranslateLater("Разница времени внутренних часов и времени "
                                               "компьютера составляет более 5 минут")))
            found.clockCorrected[e.ObjectId].insert(e.Sensor);
    });
    return found;
}

FleetRow BuildFleetRow(const store::DataPaths& paths, const FleetRequest& request, int64_t objectId,
                       std::string name, std::optional<core::DateTime> newest,
                       const JournalFindings& journal) {
    FleetRow row;
    row.objectId = objectId;
    row.name = std::move(name);
    row.newest = newest;
    const std::string id = std::to_string(objectId);
    for (const auto& [map, kind] : {std::pair{&journal.lowBattery, FleetWarningKind::kLowBattery},
                                    {&journal.clockCorrected, FleetWarningKind::kClockCorrected}})
        if (const auto it = map->find(id); it != map->end())
            for (const std::string& serial : it->second) row.warnings.push_back({kind, serial});

    ObjectReport report;
    ReportRequest reportRequest;
    reportRequest.objectId = objectId;
    reportRequest.period = request.period;
    if (const ReportResult rc = AssembleObjectReport(paths, reportRequest, report);
        rc != ReportResult::kOk) {
        row.failed = true;
        // A sensor's file that failed the report is named with the sensor.
        FleetWarning failed{FleetWarningKind::kReportFailed, {}, 0, core::ResultCode(rc)};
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
    out = FleetOverview{};
    out.period = request.period;
    out.now = request.now;
    store::ObjectList objects;
    if (store::LoadObjects(paths, objects) != store::ObjectsResult::kOk)
        return FleetResult::kObjectListFailed;
    const JournalFindings journal =
        ReadJournalFindings(core::JournalFilePath(paths.programFolder), request.period);

    std::vector<std::optional<FleetRow>> rows(objects.size());
    std::atomic<size_t> next{0};
    std::mutex progressLock;
    size_t done = 0;
    const auto work = [&] {
        for (size_t i = next++; i < objects.size() && !stop; i = next++) {
            const store::ObjectEntry& o = objects[i];
            rows[i] = BuildFleetRow(paths, request, o.ID, o.Name,
                                    core::ParseDateTime(o.LastDataText), journal);
            const std::lock_guard lock(progressLock);
            ++done;
            if (progress) progress(done, objects.size());
        }
    };
    const unsigned workers =
        std::clamp<unsigned>(request.workers, 1, static_cast<unsigned>(std::max<size_t>(1, objects.size())));
    {
        std::vector<std::jthread> threads;
        for (unsigned w = 1; w < workers; ++w) threads.emplace_back(work);
        work();
    }
    for (auto& r : rows)
        if (r) out.rows.push_back(std::move(*r));
    return stop ? FleetResult::kStopped : FleetResult::kOk;
}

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
    if (t.tripMinutes > 0)
        t.fuelPerDrivingHour = t.tripFuel / (static_cast<double>(t.tripMinutes) / 60.0);
    return t;
}

std::string ColumnTitle(FleetColumn column) {
    return core::Translate(kFleetColumnTitles[static_cast<size_t>(column)]);
}

namespace {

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

std::vector<std::string> RowTexts(const FleetRow& row, core::DateTime now) {
    std::vector<std::string> cells{row.name,
                                   row.newest ? core::FormatDateTime(*row.newest)
                                              : core::Translate(store::kNoDataText)};
    const auto days = row.daysSinceNewest(now);
    cells.push_back(days ? std::to_string(*days) : std::string());
    std::vector<std::string> figures;
    if (!row.failed) figures = FigureTexts(row.figures);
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

std::vector<std::string> TotalTexts(const FleetFigures& total, size_t objects) {
    std::vector<std::string> cells{core::TranslateFormat("Итого: {}", objects), "", ""};
    const std::vector<std::string> figures = FigureTexts(total);
    cells.insert(cells.end(), figures.begin(), figures.end());
    cells.push_back("");
    return cells;
}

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
        if (r.failed && column != kNewest && column != kDaysSince && column != kWarnings)
            return std::nullopt;
        switch (column) {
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
    std::stable_sort(rows.begin(), rows.end(), [&](const FleetRow& a, const FleetRow& b) {
        if (column == kName) {
            if (a.name != b.name) return descending ? b.name < a.name : a.name < b.name;
            return a.objectId < b.objectId;
        }
        const auto ka = key(a), kb = key(b);
        if (ka.has_value() != kb.has_value()) return ka.has_value();
        if (ka && *ka != *kb) return descending ? *kb < *ka : *ka < *kb;
        // Drains first: among equal litres the more drains; then by name.
        if (column == kDrainLitres && a.figures.drains != b.figures.drains)
            return a.figures.drains > b.figures.drains;
        if (a.name != b.name) return a.name < b.name;
        return a.objectId < b.objectId;
    });
}

}  // namespace tv::report
