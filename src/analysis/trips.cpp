#include "analysis/trips.h"

#include <algorithm>
#include <optional>
#include <string>

#include "analysis/consumption.h"

namespace tv::analysis {
namespace {

using core::DateTime;

double FuelBetween(std::span<const double> fuelBySample, size_t first, size_t last) {
    if (fuelBySample.empty()) return 0.0;
    double sum = 0.0;
    for (size_t i = first + 1; i <= last && i < fuelBySample.size(); ++i) sum += fuelBySample[i];
    return std::max(0.0, sum);
}

// `fuelOf(first, last)` gives the fuel of samples first + 1 .. last; it is asked for the trips
// and stops in time order, each starting where the one before ended.
template <class FuelOf>
TripStop MakeTripStop(std::span<const DateTime> times, FuelOf& fuelOf, size_t first, size_t last) {
    const auto minutes =
        static_cast<uint64_t>(core::WholeMinutesBetween(times[first], times[last]));
    return TripStop{times[first], times[last], minutes, fuelOf(first, last)};
}

std::string HourlyText(double fuel, uint64_t minutes, const VolumeUnits& units) {
    if (!(fuel > 0) || minutes == 0) return "0.0" + core::Translate(units.rate);
    return core::FormatQuantity(fuel / (static_cast<double>(minutes) * (1.0 / 60.0)),
                                core::Translate(units.rate));
}

std::vector<std::string> RowCells(DateTime start, DateTime end, uint64_t minutes, double fuel,
                                  bool withFuel, const VolumeUnits& units) {
    std::vector<std::string> cells{core::FormatDateTime(start), core::FormatDateTime(end),
                                   core::FormatDuration(static_cast<int64_t>(minutes))};
    if (withFuel) {
        cells.push_back(core::FormatQuantity(fuel, core::Translate(units.volume)));
        cells.push_back(HourlyText(fuel, minutes, units));
    }
    return cells;
}

// Rows of one list under its reserved summary row, then the summary itself.
void WriteList(ReportTable& table, size_t summaryRow, const std::vector<TripStop>& list,
               uint64_t totalMinutes, double totalFuel, const ReportPeriod& period, bool withFuel,
               const VolumeUnits& units) {
    for (const auto& t : list) {
        const size_t r = table.appendRow();
        table.setCells(r, RowCells(t.start, t.end, t.minutes, t.fuel, withFuel, units));
    }
    if (list.empty()) {
        table.joinNothingFound(summaryRow);
        return;
    }
    std::vector<std::string> cells =
        RowCells(period.from, period.to, totalMinutes, totalFuel, withFuel, units);
    // The first row is the period's total, not a trip that lasted all of it.
    cells[0] = core::TranslateFormat("Итого с {}", cells[0]);
    table.setCells(summaryRow, std::move(cells));
}

void WriteRoute(ReportTable& route, const TripStopTotals& t) {
    using core::FormatDuration;
    const auto duration = [](uint64_t m) { return FormatDuration(static_cast<int64_t>(m)); };
    route.writeRow({core::Translate("Количество поездок"), std::to_string(t.trips)});
    route.writeRow({core::Translate("Общая продолжительность поездок"), duration(t.tripMinutes)});
    route.writeRow(
        {core::Translate("Максимальная продолжительность поездки"), duration(t.longestTrip)});
    route.writeRow({core::Translate("Количество стоянок"), std::to_string(t.stops)});
    route.writeRow({core::Translate("Общая продолжительность стоянок"), duration(t.stopMinutes)});
    route.writeRow(
        {core::Translate("Максимальная продолжительность стоянки"), duration(t.longestStop)});
}

template <class FuelOf>
TripsAndStops CutTripsAndStops(std::span<const uint8_t> movement, std::span<const DateTime> times,
                               FuelOf fuelOf) {
    TripsAndStops result;
    const std::vector<Stretch> stretches = CutStretches(movement, times);
    result.hasMovement = std::any_of(
        movement.begin(),
        movement.begin() + static_cast<std::ptrdiff_t>(std::min(movement.size(), times.size())),
        [](uint8_t m) { return m != kNoMovement; });
    auto& totals = result.totals;
    for (const Stretch& s : stretches) {
        const TripStop ts = MakeTripStop(times, fuelOf, s.first, s.last);
        if (s.moving) {
            result.trips.push_back(ts);
            ++totals.trips;
            totals.tripMinutes += ts.minutes;
            totals.longestTrip = std::max(totals.longestTrip, ts.minutes);
            totals.tripFuel += ts.fuel;
        } else {
            result.stops.push_back(ts);
            ++totals.stops;
            totals.stopMinutes += ts.minutes;
            totals.longestStop = std::max(totals.longestStop, ts.minutes);
            totals.stopFuel += ts.fuel;
        }
    }
    return result;
}

}  // namespace

TripsAndStops FindTripsAndStops(std::span<const uint8_t> movement, std::span<const DateTime> times,
                                std::span<const double> fuelBySample) {
    return CutTripsAndStops(movement, times, [fuelBySample](size_t first, size_t last) {
        return FuelBetween(fuelBySample, first, last);
    });
}

double DetectTripsAndStops(std::span<const float> levels, std::span<const uint8_t> movement,
                           std::span<const DateTime> times, const FuelSettings& settings,
                           const ReportPeriod& period, const TripTables& tables,
                           const TankFuel* tank) {
    if (!tables.title.empty())
        for (ReportTable* t : {&tables.trips, &tables.stops, &tables.route})
            t->writeSection(tables.title);
    // Each sensor's list starts with a summary row of its own. On a fresh table that is the first
    // row under the header; a second sensor's summary heads its own rows instead of overwriting the
    // first sensor's.
    const size_t tripSummary = tables.trips.appendRow();
    const size_t stopSummary = tables.stops.appendRow();

    // The fuel of each trip and stop is summed as the walk over the levels goes, without a
    // number per sample.
    const bool withFuel = !levels.empty();
    std::optional<ConsumptionSums> sums;
    if (withFuel && tank == nullptr)
        sums.emplace(levels, times, static_cast<float>(settings.down),
                     static_cast<float>(settings.rdown), settings.up);
    const TripsAndStops ts = CutTripsAndStops(
        movement, times, [&sums, tank, withFuel, times](size_t first, size_t last) {
            if (tank != nullptr && withFuel) return tank->usedBetween(times[first], times[last]);
            return sums ? std::max(0.0, sums->between(first, last)) : 0.0;
        });
    if (!ts.hasMovement) return 0.0;

    const auto& t = ts.totals;
    WriteList(tables.trips, tripSummary, ts.trips, t.tripMinutes, t.tripFuel, period, withFuel,
              tables.units);
    WriteList(tables.stops, stopSummary, ts.stops, t.stopMinutes, t.stopFuel, period, withFuel,
              tables.units);
    WriteRoute(tables.route, t);
    return t.tripFuel + t.stopFuel;
}

}  // namespace tv::analysis
