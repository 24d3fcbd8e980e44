/*
 * Fills the report tables of each kind from the results of the analyses: fuel events and
 * consumption, trips, stops and route, driving counters, overturns, passengers, jammer activity,
 * on/off states and container unloads. Each writer appends rows to a ReportTable, giving the
 * display texts through setCells or writeRow and, for cells that hold a quantity, a CellNumber
 * through setNumber at the same column. Rows accumulate in call order, so calling a writer once
 * per sensor stacks that sensor's section under the ones before it. Most writers open a section
 * under the sensor's name and write the table's nothing-found row when there is nothing to report.
 */
#include "report/report_rows.h"

#include <cmath>
#include <utility>

namespace tv::report {
namespace {

using analysis::kGreenHeader;
using analysis::kSandHeader;
using analysis::ReportPeriod;
using analysis::ReportTable;
using core::DateTime;

// Trips and stops.

std::string HourlyText(double fuel, uint64_t minutes, const VolumeUnits& units) {
    return core::FormatQuantity(HourlyRate(fuel, minutes), core::Translate(units.rate));
}

// A row has three cells (start, end, duration) without fuel and five with it, the volume and the
// hourly rate being added; SetTripNumbers relies on these positions.
std::vector<std::string> TripCells(DateTime start, DateTime end, uint64_t minutes, double fuel,
                                   bool withFuel, const VolumeUnits& units) {
    std::vector<std::string> cells{core::FormatDateTime(start), core::FormatDateTime(end),
                                   core::FormatDuration(static_cast<int64_t>(minutes))};
    if (withFuel) {
        cells.push_back(core::FormatQuantity(fuel, core::Translate(units.volume)));
        cells.push_back(HourlyText(fuel, minutes, units));
    }
    return cells;
}

// The numbers of a trip's or a stop's cells, as TripCells writes them.
void SetTripNumbers(ReportTable& table, size_t r, uint64_t minutes, double fuel, bool withFuel,
                    const VolumeUnits& units) {
    // Columns 2, 3 and 4 are the duration, volume and rate cells of TripCells, so both functions
    // must change together.
    table.setNumber(r, 2, DurationNumber(static_cast<int64_t>(minutes)));
    if (!withFuel) return;
    table.setNumber(r, 3, VolumeNumber(fuel, units));
    table.setNumber(r, 4, RateNumber(HourlyRate(fuel, minutes), units));
}

// Rows of one list under its reserved summary row, then the summary itself.
void WriteTripList(ReportTable& table, size_t summaryRow,
                   const std::vector<analysis::TripStop>& list, uint64_t totalMinutes,
                   double totalFuel, const ReportPeriod& period, bool withFuel,
                   const VolumeUnits& units) {
    // Rows of the list are appended after the reserved summary row, so the summary stands above
    // its own trips.
    for (const auto& t : list) {
        const size_t r = table.appendRow();
        table.setCells(r, TripCells(t.start, t.end, t.minutes, t.fuel, withFuel, units));
        SetTripNumbers(table, r, t.minutes, t.fuel, withFuel, units);
    }
    // An empty list leaves no total: the reserved summary row is joined into a nothing-found row.
    if (list.empty()) {
        table.joinNothingFound(summaryRow);
        return;
    }
    // The summary spans the report period, not the first and last trip, and carries the list's
    // total minutes and fuel.
    std::vector<std::string> cells =
        TripCells(period.from, period.to, totalMinutes, totalFuel, withFuel, units);
    // The first row is the period's total, not a trip that lasted all of it.
    cells[0] = core::TranslateFormat("Итого с {}", cells[0]);
    table.setCells(summaryRow, std::move(cells));
    SetTripNumbers(table, summaryRow, totalMinutes, totalFuel, withFuel, units);
}

// Six rows in a fixed order, each a label with its value in column 1, which also gets the value's
// number.
void WriteRoute(ReportTable& route, const analysis::TripStopTotals& t) {
    const auto count = [&](const char* title, uint64_t n) {
        route.setNumber(route.writeRow({core::Translate(title), std::to_string(n)}), 1,
                        CountNumber(n));
    };
    const auto duration = [&](const char* title, uint64_t minutes) {
        const auto m = static_cast<int64_t>(minutes);
        route.setNumber(route.writeRow({core::Translate(title), core::FormatDuration(m)}), 1,
                        DurationNumber(m));
    };
    count(core::TranslateLater("Количество поездок"), t.trips);
    duration(core::TranslateLater("Общая продолжительность поездок"), t.tripMinutes);
    duration(core::TranslateLater("Максимальная продолжительность поездки"), t.longestTrip);
    count(core::TranslateLater("Количество стоянок"), t.stops);
    duration(core::TranslateLater("Общая продолжительность стоянок"), t.stopMinutes);
    duration(core::TranslateLater("Максимальная продолжительность стоянки"), t.longestStop);
}

// States.

// "dd.mm.yyyy hh:nn": the first summary row shows the series' end without seconds.
std::string WithoutSeconds(DateTime t) {
    // The first 16 characters are kept, so the code depends on FormatDateTime starting with
    // "dd.mm.yyyy hh:nn"; a shorter text is kept whole.
    return core::FormatDateTime(t).substr(0, 16);
}

std::vector<std::string> IntervalCells(DateTime start, DateTime end, int64_t minutes) {
    return {core::FormatDateTime(start), core::FormatDateTime(end), ShortDurationText(minutes)};
}

}  // namespace

// Litres (or other units) per hour, as fuel divided by minutes/60: 12 over 90 minutes gives 12 /
// 1.5 = 8. Zero, negative or NaN fuel and zero minutes all give 0, and the last case also keeps
// the division away from zero.
double HourlyRate(double fuel, uint64_t minutes) {
    if (!(fuel > 0) || minutes == 0) return 0.0;
    return fuel / (static_cast<double>(minutes) * (1.0 / 60.0));
}

analysis::CellNumber VolumeNumber(double volume, const VolumeUnits& units) {
    return {core::RoundedQuantity(volume), false, 1, core::Translate(units.volume)};
}

analysis::CellNumber RateNumber(double rate, const VolumeUnits& units) {
    return {core::RoundedQuantity(rate), false, 1, core::Translate(units.rate)};
}

// Only durations set the flag to true; volumes, rates and counts leave it false.
analysis::CellNumber DurationNumber(int64_t minutes) {
    return {static_cast<double>(minutes), true, 0};
}

analysis::CellNumber CountNumber(uint64_t count) {
    return {static_cast<double>(count), false, 0};
}

// Each event gives one row; the fourth cell is empty unless the event spans a data hole, in which
// case it holds the hole's text and the row is also marked with the hole's bounds.
void WriteFuelEventSection(ReportTable& table, const std::string& sensorName,
                           const std::vector<analysis::FuelEvent>& events,
                           const VolumeUnits& units) {
    table.writeSection(sensorName, kGreenHeader);
    if (events.empty()) {
        table.writeNothingFound();
        return;
    }
    for (const auto& e : events) {
        const size_t r =
            table.writeRow({core::FormatDateTime(e.start), core::FormatDateTime(e.end),
                            core::FormatQuantity(e.volume, core::Translate(units.volume)),
                            e.acrossHole() ? HoleText(e.holeStart, e.holeEnd) : std::string()});
        table.setNumber(r, 2, VolumeNumber(e.volume, units));
        if (e.acrossHole()) table.markHole(r, {e.holeStart, e.holeEnd});
    }
}

std::string HoleText(DateTime start, DateTime end) {
    return core::TranslateFormat("нет данных с {} по {}", core::FormatDateTime(start),
                                 core::FormatDateTime(end));
}

// The hole minutes are rounded to the nearest whole minute. The count both picks one of the three
// plural forms and fills the first placeholder.
std::string LongHolesText(const analysis::HoleTotals& holes) {
    const auto minutes = static_cast<int64_t>(std::lround(holes.minutes));
    return core::TranslatePlural(holes.count, "Нет данных более часа: {} раз, всего {}",
                                 "Нет данных более часа: {} раза, всего {}",
                                 "Нет данных более часа: {} раз, всего {}", holes.count,
                                 core::FormatDuration(minutes));
}

// Nothing is written when there are no long holes, so the consumption table gets no empty line.
void WriteLongHoles(ReportTable& consumption, const analysis::HoleTotals& holes) {
    if (holes.count != 0) consumption.writeRow({LongHolesText(holes)});
}

// Two rows, the total and the average, each with the value including drains in column 1 and
// without them in column 2. The total with drains is `consumption + drains`, for example 40 + 5 =
// 45.
void WriteConsumptionSection(ReportTable& table, const std::string& sensorName,
                             const analysis::Consumption& c, const VolumeUnits& units) {
    using core::FormatQuantity;
    table.writeSection(sensorName, kGreenHeader);
    const std::string volume = core::Translate(units.volume);
    const std::string rate = core::Translate(units.rate);
    const size_t total = table.writeRow({core::Translate("Общий расход топлива"),
                                         FormatQuantity(c.consumption + c.drains, volume),
                                         FormatQuantity(c.consumption, volume)});
    table.setNumber(total, 1, VolumeNumber(c.consumption + c.drains, units));
    table.setNumber(total, 2, VolumeNumber(c.consumption, units));
    const size_t hourly = table.writeRow({core::Translate("Средний расход топлива"),
                                          FormatQuantity(c.withDrainsPerHour, rate),
                                          FormatQuantity(c.withoutDrainsPerHour, rate)});
    table.setNumber(hourly, 1, RateNumber(c.withDrainsPerHour, units));
    table.setNumber(hourly, 2, RateNumber(c.withoutDrainsPerHour, units));
}

// The three tables get a section under the same title, in the order refuels, drains, consumption.
void WriteFuelReports(const FuelReportTables& tables, const std::string& title,
                      const analysis::FuelFindings& found) {
    WriteFuelEventSection(tables.refuels, title, found.refuels, tables.units);
    WriteFuelEventSection(tables.drains, title, found.drains, tables.units);
    WriteConsumptionSection(tables.consumption, title, found.consumption, tables.units);
}

void WriteUnaddedFuelReports(const FuelReportTables& tables, const std::string& title) {
    // Each table gets the title section and, on the next row, a joined row saying that the units
    // were not added, instead of any values.
    for (ReportTable* table : {&tables.refuels, &tables.drains, &tables.consumption}) {
        table->writeSection(title, kGreenHeader);
        table->joinRow(table->nextRow(), core::Translate(kUnitsNotAdded));
    }
}

void WriteTripsAndStops(const TripTables& tables, const analysis::TripsAndStops& found,
                        const ReportPeriod& period) {
    // A section title is written only when the title is not empty, and then in all three tables.
    if (!tables.title.empty())
        for (ReportTable* t : {&tables.trips, &tables.stops, &tables.route})
            t->writeSection(tables.title);
    // Each sensor's list starts with a summary row of its own. On a fresh table that is the first
    // row under the header; a second sensor's summary heads its own rows instead of overwriting the
    // first sensor's.
    const size_t tripSummary = tables.trips.appendRow();
    const size_t stopSummary = tables.stops.appendRow();
    // Without movement, both reserved summary rows stay without cells and the route table gets
    // nothing.
    if (!found.hasMovement) return;

    const auto& t = found.totals;
    WriteTripList(tables.trips, tripSummary, found.trips, t.tripMinutes, t.tripFuel, period,
                  found.withFuel, tables.units);
    WriteTripList(tables.stops, stopSummary, found.stops, t.stopMinutes, t.stopFuel, period,
                  found.withFuel, tables.units);
    WriteRoute(tables.route, t);
}

void WriteDrivingEvents(ReportTable& table,
                        const std::array<uint64_t, analysis::kCounterCount>& totals) {
    // One row per counter in index order, with its title from kCounterTitles and its count in
    // column 1 as both text and number.
    for (size_t c = 0; c < analysis::kCounterCount; ++c)
        table.setNumber(
            table.writeRow({core::Translate(kCounterTitles[c]), std::to_string(totals[c])}), 1,
            CountNumber(totals[c]));
}

void WriteOverturns(ReportTable& table, const std::vector<DateTime>& overturns) {
    for (const DateTime t : overturns)
        table.writeRow({core::Translate(kOverturnText), core::FormatDateTime(t)});
    // The nothing-found row is joined only when there is no overturn at all.
    if (overturns.empty()) table.joinNothingFound(table.appendRow());
}

void WritePassengerPeriodRow(ReportTable& table, const ReportPeriod& period) {
    // The period row is written only while the table holds nothing but its header, so with several
    // passenger sensors it appears once, at the top. Its duration is the whole minutes between the
    // period's ends.
    if (!table.hasOnlyHeader()) return;
    table.setCells(table.appendRow(),
                   {core::FormatDateTime(period.from), core::FormatDateTime(period.to),
                    core::FormatDuration(core::WholeMinutesBetween(period.from, period.to))});
}

std::string PassengerSectionTitle(const std::string& name, uint64_t boardings) {
    return core::TranslateFormat("{} (пассажиров за период - {})", name, boardings);
}

void WritePassengerPresence(ReportTable& table, const std::string& name,
                            const analysis::PassengerPresence& found, const ReportPeriod& period) {
    // After the period row, a green joined title with the number of boardings, then one row per
    // ended presence.
    WritePassengerPeriodRow(table, period);
    table.joinRow(table.appendRow(), PassengerSectionTitle(name, found.boardings), kGreenHeader);
    for (const auto& p : found.ended)
        table.setCells(table.appendRow(),
                       {core::FormatDateTime(p.start), core::FormatDateTime(p.end),
                        core::FormatDuration(p.minutes)});
}

// A virtual sensor gets the period row and its title with boardings, but no presence rows.
void WriteVirtualPassengers(ReportTable& table, const std::string& title, uint64_t boardings,
                            const ReportPeriod& period) {
    WritePassengerPeriodRow(table, period);
    table.joinRow(table.appendRow(), PassengerSectionTitle(title, boardings), kGreenHeader);
}

// Zero minutes is shown as the translated under-a-minute text instead of a zero duration.
std::string ShortDurationText(int64_t minutes) {
    return minutes == 0 ? core::Translate(kUnderAMinute) : core::FormatDuration(minutes);
}

void WriteJammerActivity(ReportTable& table, const std::string& name,
                         const analysis::JammerActivity& found) {
    table.writeSection(name, kSandHeader);
    // Whether nothing-found is written depends on `found.reported`, not on whether `intervals` is
    // empty.
    for (const auto& a : found.intervals) table.writeRow(IntervalCells(a.start, a.end, a.minutes));
    // Under this sensor's own title: with several detectors, a "Нет" anywhere else would hide
    // another detector's title or sit under its activity.
    if (!found.reported) table.writeNothingFound();
}

void WriteStateIntervals(ReportTable& table, const std::string& name,
                         const analysis::StateIntervals& found) {
    table.writeSection(name, kSandHeader);
    if (found.intervals.empty()) {
        table.writeNothingFound();
        return;
    }
    // Two green summary rows come first, the total on and off minutes, both spanning from the
    // first interval's start to the last one's end. Only the first row writes its end without
    // seconds. Then each interval follows with its state text.
    const DateTime first = found.intervals.front().start;
    const DateTime last = found.intervals.back().end;
    const size_t onRow = table.appendRow();
    table.setCells(onRow, {core::FormatDateTime(first), WithoutSeconds(last),
                           ShortDurationText(found.onMinutes), core::Translate(kStateOn)});
    table.setColour(onRow, kGreenHeader);
    const size_t offRow = table.appendRow();
    table.setCells(offRow, {core::FormatDateTime(first), core::FormatDateTime(last),
                            ShortDurationText(found.offMinutes), core::Translate(kStateOff)});
    table.setColour(offRow, kGreenHeader);
    for (const auto& s : found.intervals) {
        auto cells = IntervalCells(s.start, s.end, s.minutes);
        cells.emplace_back(core::Translate(s.on ? kStateOn : kStateOff));
        table.setCells(table.appendRow(), std::move(cells));
    }
}

void WriteContainerUnloads(ReportTable& table, const std::string& name,
                           const std::vector<DateTime>& unloads) {
    // The title needs the count: the section is written first, under the sensor's name.
    const size_t section = table.writeSection(name, kGreenHeader);
    for (const DateTime t : unloads) table.writeRow({core::FormatDateTime(t)});
    table.setCell(section, 0,
                  core::TranslateFormat("{} (Всего выгрузок: {})", name, unloads.size()));
}

}  // namespace tv::report
