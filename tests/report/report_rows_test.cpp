// The rows the report tables get from what the analysis found: texts, units, sections, colours
// and the "Нет" of a report that found nothing.
#include "report/report_rows.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "analysis/classic_fuel_rules.h"
#include "analysis/fuel_chain.h"
#include "analysis/series.h"

namespace tv::report {
namespace {

using analysis::kGreenHeader;
using analysis::kSandHeader;
using analysis::ReportTable;
using analysis::StateIntervals;
using test::At;
using test::Cells;
using test::Times;
using test::TimesAt;
using Row = std::vector<std::string>;

// Fuel.

TEST(WriteFuelEventSection, RowsUnderTheSensorNameOrNothingFound) {
    ReportTable table({"Начало", "Конец", "Объём"});
    // The volumes are written with one decimal, 120.04 as 120.0 and 7.26 as 7.3. The empty second
    // call still writes its section and a joined "Нет", which makes six rows counting the header.
    WriteFuelEventSection(table, "Бак левый", {{At(0), At(5), 120.04}, {At(600), At(610), 7.26}});
    WriteFuelEventSection(table, "Бак правый", {});
    ASSERT_EQ(table.rowCount(), 6u);
    EXPECT_EQ(table.cell(1, 0), "Бак левый");
    EXPECT_TRUE(table.row(1).joined);
    // A section row is joined across the columns and coloured kGreenHeader.
    EXPECT_EQ(table.row(1).colour, kGreenHeader);
    EXPECT_EQ(Cells(table, 2), (Row{"15.03.2024 00:00:00", "15.03.2024 00:05:00", "120.0 л"}));
    EXPECT_EQ(Cells(table, 3), (Row{"15.03.2024 10:00:00", "15.03.2024 10:10:00", "7.3 л"}));
    EXPECT_EQ(table.cell(4, 0), "Бак правый");
    EXPECT_TRUE(table.row(5).joined);
    EXPECT_EQ(table.cell(5, 0), "Нет");
}

// A drain found across missing records says so in its row's note and carries its hole as data;
// the other events' note stays empty and they carry none.
TEST(WriteFuelEventSection, AnEventAcrossMissingRecordsNamesTheHole) {
    ReportTable table({"Начало", "Конец", "Объём", "Примечание"});
    analysis::FuelEvent across{At(60), At(300), 45.0};
    across.holeStart = At(70);
    across.holeEnd = At(290);
    // The first event has no hole. The second one's hole runs from minute 70 to minute 290, which
    // At turns into 01:10 and 04:50 on 15.03.2024.
    WriteFuelEventSection(table, "Бак", {{At(0), At(5), 20.0}, across});
    EXPECT_EQ(Cells(table, 2), (Row{"15.03.2024 00:00:00", "15.03.2024 00:05:00", "20.0 л", ""}));
    EXPECT_EQ(Cells(table, 3),
              (Row{"15.03.2024 01:00:00", "15.03.2024 05:00:00", "45.0 л",
                   "нет данных с 15.03.2024 01:10:00 по 15.03.2024 04:50:00"}));
    const auto& hole = table.row(3).hole;
    ASSERT_TRUE(hole.has_value());
    EXPECT_EQ(core::FormatDateTime(hole->start), "15.03.2024 01:10:00");
    EXPECT_EQ(core::FormatDateTime(hole->end), "15.03.2024 04:50:00");
    // An event without a hole gets an empty note and no hole value at all.
    EXPECT_FALSE(table.row(2).hole.has_value());
}

TEST(WriteLongHoles, ALineUnderTheSectionWithTheCountInItsForm) {
    struct Case {
        size_t count;
        double minutes;
        const char* text;
    };
    // The count takes its Russian form from the number: 1, 5 and 21 give "раз", while 3 and 22
    // give "раза". Parts of a minute are dropped, so 61.2 reads "1 ч 01 мин", and 1300 minutes
    // read "21 ч 40 мин".
    const Case cases[] = {
        {1, 61.2, "Нет данных более часа: 1 раз, всего 1 ч 01 мин"},
        {3, 185, "Нет данных более часа: 3 раза, всего 3 ч 05 мин"},
        {5, 600, "Нет данных более часа: 5 раз, всего 10 ч 00 мин"},
        {21, 1300, "Нет данных более часа: 21 раз, всего 21 ч 40 мин"},
        {22, 1320, "Нет данных более часа: 22 раза, всего 22 ч 00 мин"},
    };
    for (const Case& c : cases) EXPECT_EQ(LongHolesText({c.count, c.minutes}), c.text);

    ReportTable table({"Событие", "С учетом сливов", "Без учета сливов"});
    // A default Consumption still writes its section and two rows, four rows with the header, and
    // a default hole summary then adds no line.
    WriteConsumptionSection(table, "Бак", {});
    WriteLongHoles(table, {});
    ASSERT_EQ(table.rowCount(), 4u) << "no hole, no line";
    WriteLongHoles(table, {2, 130});
    ASSERT_EQ(table.rowCount(), 5u);
    EXPECT_FALSE(table.row(4).joined);
    // The line is not joined: its text sits in the first cell and the other cells stay empty.
    EXPECT_EQ(Cells(table, 4), (Row{"Нет данных более часа: 2 раза, всего 2 ч 10 мин", "", ""}));
}

TEST(WriteConsumptionSection, TwoRowsWithAndWithoutDrains) {
    ReportTable table({"Событие", "С учетом сливов", "Без учета сливов"});
    analysis::Consumption c;
    c.consumption = 50;
    c.drains = 30;
    c.hours = 10;
    c.withDrainsPerHour = 8;
    c.withoutDrainsPerHour = 5;
    // The "with drains" column adds the drains to the consumption, 50 + 30 = 80 l, while both
    // rates are written as they are given.
    WriteConsumptionSection(table, "Бак", c);
    ASSERT_EQ(table.rowCount(), 4u);
    EXPECT_TRUE(table.row(1).joined);
    EXPECT_EQ(table.cell(1, 0), "Бак");
    EXPECT_EQ(Cells(table, 2), (Row{"Общий расход топлива", "80.0 л", "50.0 л"}));
    EXPECT_EQ(Cells(table, 3), (Row{"Средний расход топлива", "8.0 л/ч", "5.0 л/ч"}));
}

TEST(WriteConsumptionSection, SeriesWithinAMinuteShowsZeroRates) {
    ReportTable table({"Событие", "С учетом сливов", "Без учета сливов"});
    // The two samples are half a minute apart, so the whole series lies within a minute; the rates
    // show as 0.0 and no cell holds a number that is not finite.
    const auto c = analysis::ComputeConsumption(std::vector<float>{100, 90}, TimesAt({0, 0.5}),
                                                15.0f, 50.0f, 15, 0);
    WriteConsumptionSection(table, "Бак", c);
    EXPECT_EQ(Cells(table, 3), (Row{"Средний расход топлива", "0.0 л/ч", "0.0 л/ч"}));
    EXPECT_FALSE(test::ShowsBadNumber(table));
}

// Holds the three fuel tables with their Russian headers; refs passes them together with the
// volume units, which are litres unless a test gives others.
struct FuelTables {
    ReportTable refuels{{"Начало", "Конец", "Объём"}};
    ReportTable drains{{"Начало", "Конец", "Объём"}};
    ReportTable consumption{{"Событие", "С учетом сливов", "Без учета сливов"}};
    FuelReportTables refs(VolumeUnits units = kLitres) {
        return {refuels, drains, consumption, units};
    }
};

TEST(WriteFuelReports, EachTableGetsTheSectionOfTheTitle) {
    // What the classic rules find in the sum of two tanks that took 10 l each at 08:20.
    analysis::FuelFindings found;
    found.refuels = {{At(8 * 60 + 20), At(8 * 60 + 30), 20.0}};
    FuelTables t;
    // There is one refuel of 20 l, yet every table gets the "Оба бака" section, including drains,
    // where nothing was found and the row under it is "Нет".
    WriteFuelReports(t.refs(), "Оба бака", found);
    ASSERT_EQ(t.refuels.rowCount(), 3u);
    EXPECT_EQ(t.refuels.cell(1, 0), "Оба бака");
    EXPECT_EQ(Cells(t.refuels, 2), (Row{"15.03.2024 08:20:00", "15.03.2024 08:30:00", "20.0 л"}));
    EXPECT_EQ(t.drains.cell(1, 0), "Оба бака");
    EXPECT_EQ(t.drains.cell(2, 0), "Нет");
    EXPECT_EQ(t.consumption.cell(1, 0), "Оба бака");
}

// The tank rules' findings: the consumption with the drains less the one without is the sum of
// the drains listed.
TEST(WriteFuelReports, TankFindingsFillBothConsumptionColumns) {
    analysis::TankFuel tank;
    tank.drains = {{At(100), At(110), 30.0}};
    tank.useTimes = {At(0), At(600)};
    tank.useLevels = {100.0, 60.0};
    // The use levels fall from 100 to 60, so 40 l were used, and adding the 30 l drain gives 70 l.
    // Over 600 minutes, which is ten hours, the rates are 7.0 and 4.0 l/h.
    const analysis::FuelFindings found = analysis::FuelFindingsOf(tank, TimesAt({0, 600}));
    const analysis::Consumption& c = found.consumption;
    FuelTables t;
    WriteFuelReports(t.refs(), "Бак", found);
    // Both columns are checked against the findings themselves as well as against fixed texts, so
    // the rule holds for whatever the findings compute.
    EXPECT_EQ(t.consumption.cell(2, 1), core::FormatQuantity(c.consumption + c.drains, " л"));
    EXPECT_EQ(t.consumption.cell(2, 2), core::FormatQuantity(c.consumption, " л"));
    EXPECT_EQ(Cells(t.consumption, 2), (Row{"Общий расход топлива", "70.0 л", "40.0 л"}));
    EXPECT_EQ(Cells(t.consumption, 3), (Row{"Средний расход топлива", "7.0 л/ч", "4.0 л/ч"}));
    EXPECT_EQ(Cells(t.drains, 2), (Row{"15.03.2024 01:40:00", "15.03.2024 01:50:00", "30.0 л"}));
    EXPECT_EQ(t.refuels.cell(2, 0), "Нет");
}

TEST(WriteFuelReports, TanksInOtherUnitsAreNotAdded) {
    FuelTables t;
    // The tanks are not summed when some are in litres and others are uncalibrated: each table
    // gets its section row and one joined note in place of figures.
    WriteUnaddedFuelReports(t.refs(kUncalibrated), "Оба бака");
    for (const ReportTable* table : {&t.refuels, &t.drains, &t.consumption}) {
        ASSERT_EQ(table->rowCount(), 3u);
        EXPECT_EQ(table->cell(1, 0), "Оба бака");
        EXPECT_EQ(table->row(1).colour, kGreenHeader);
        EXPECT_TRUE(table->row(2).joined);
        EXPECT_EQ(table->cell(2, 0), "Не суммируется: одни баки в литрах, другие без тарировки");
    }
}

// Trips, stops and the route.

std::vector<uint8_t> Repeat(std::initializer_list<std::pair<uint8_t, size_t>> runs) {
    std::vector<uint8_t> v;
    // Expands (value, count) runs, so {{1, 10}, {0, 66}} gives ten ones and then 66 zeros.
    for (const auto& [value, count] : runs) v.insert(v.end(), count, value);
    return v;
}

// The report tables of a fuel sensor.
struct TripReport {
    ReportTable trips{{"Начало", "Конец", "Продолжительность", "Расход", "Средний расход"}};
    ReportTable stops{{"Начало", "Конец", "Продолжительность", "Расход", "Средний расход"}};
    ReportTable route{{"Параметр", "Значение"}};
    // A non-empty title makes each block start with a joined heading row of that name; the default
    // empty title writes no heading.
    TripTables refs(std::string title = {}) { return {trips, stops, route, kLitres, title}; }
};

// The period runs from 00:00 to 23:59, and the trip summary rows show these as their start and
// end.
const analysis::ReportPeriod kDay{At(0), At(24 * 60 - 1)};

// The trips and stops of a series written as the assembly writes them.
void Write(const TripTables& tables, std::vector<float> levels, std::vector<uint8_t> movement,
           const std::vector<core::DateTime>& times) {
    WriteTripsAndStops(tables,
                       analysis::MeasureTripsAndStops(levels, movement, times, {}), kDay);
}

TEST(WriteTripsAndStops, FuelRowsSummariesAndRoute) {
    // Ten minutes of driving using 1 l a minute, then 65 minutes parked with a flat level.
    std::vector<float> levels;
    for (int i = 0; i <= 10; ++i) levels.push_back(100.0f - static_cast<float>(i));
    levels.insert(levels.end(), 65, 90.0f);
    TripReport t;
    Write(t.refs(), levels, Repeat({{1, 10}, {0, 66}}), Times(76));

    ASSERT_EQ(t.trips.rowCount(), 3u);
    // The summary row above the trips spans the report period rather than the trips' own times,
    // and it totals their duration, fuel and rate.
    EXPECT_EQ(Cells(t.trips, 1), (Row{"Итого с 15.03.2024 00:00:00", "15.03.2024 23:59:00",
                                      "10 мин", "10.0 л", "60.0 л/ч"}));
    EXPECT_EQ(Cells(t.trips, 2), (Row{"15.03.2024 00:00:00", "15.03.2024 00:10:00", "10 мин",
                                      "10.0 л", "60.0 л/ч"}));
    ASSERT_EQ(t.stops.rowCount(), 3u);
    EXPECT_EQ(Cells(t.stops, 2), (Row{"15.03.2024 00:10:00", "15.03.2024 01:15:00", "1 ч 05 мин",
                                      "0.0 л", "0.0 л/ч"}));
    EXPECT_EQ(Cells(t.stops, 1)[2], "1 ч 05 мин");

    // The route has a header and six rows: count, total duration and longest duration, first for
    // trips and then for stops.
    ASSERT_EQ(t.route.rowCount(), 7u);
    const std::vector<Row> route{{"Количество поездок", "1"},
                                 {"Общая продолжительность поездок", "10 мин"},
                                 {"Максимальная продолжительность поездки", "10 мин"},
                                 {"Количество стоянок", "1"},
                                 {"Общая продолжительность стоянок", "1 ч 05 мин"},
                                 {"Максимальная продолжительность стоянки", "1 ч 05 мин"}};
    for (size_t i = 0; i < route.size(); ++i) EXPECT_EQ(Cells(t.route, i + 1), route[i]);
}

TEST(WriteTripsAndStops, NoTripGivesNothingFoundAndZeroRoute) {
    TripReport t;
    // There are no levels and eleven parked samples over ten minutes, so no trip is found. The
    // trips table gets a joined "Нет" and no summary row, while the stops table keeps a 10-minute
    // summary.
    Write(t.refs(), {}, Repeat({{0, 11}}), Times(11));
    ASSERT_EQ(t.trips.rowCount(), 2u);
    EXPECT_TRUE(t.trips.row(1).joined);
    EXPECT_EQ(t.trips.cell(1, 0), "Нет");
    ASSERT_EQ(t.stops.rowCount(), 3u);
    EXPECT_FALSE(t.stops.row(1).joined);
    EXPECT_EQ(t.stops.cell(1, 2), "10 мин");
    EXPECT_EQ(Cells(t.route, 1), (Row{"Количество поездок", "0"}));
    // An empty total is still written with zero-padded minutes, "00 мин".
    EXPECT_EQ(Cells(t.route, 2), (Row{"Общая продолжительность поездок", "00 мин"}));
}

TEST(WriteTripsAndStops, WithoutMovementOnlyTheReservedRows) {
    TripReport t;
    // When every movement sample is 255, the trips and stops tables each get one row with empty
    // cells, and the route gets nothing but its header.
    Write(t.refs(), {1, 2, 3}, {255, 255, 255}, Times(3));
    ASSERT_EQ(t.trips.rowCount(), 2u);
    ASSERT_EQ(t.stops.rowCount(), 2u);
    EXPECT_EQ(t.trips.cell(1, 0), "");
    EXPECT_EQ(t.stops.cell(1, 0), "");
    EXPECT_TRUE(t.route.hasOnlyHeader());
}

TEST(WriteTripsAndStops, SensorWithoutFuelWritesThreeCells) {
    ReportTable trips({"Начало", "Конец", "Продолжительность"});
    ReportTable stops({"Начало", "Конец", "Продолжительность"});
    ReportTable route({"Параметр", "Значение"});
    // Without levels, a three-column table gets only the start, end and duration of each trip.
    Write({trips, stops, route}, {}, Repeat({{1, 10}, {0, 5}}), Times(15));
    EXPECT_EQ(Cells(trips, 2), (Row{"15.03.2024 00:00:00", "15.03.2024 00:10:00", "10 мин"}));
}

TEST(WriteTripsAndStops, SecondSensorKeepsTheFirstOnesRowsAndReusesAnEmptyRouteRow) {
    TripReport t;
    t.route.appendRow();  // an empty row left by an earlier report is taken by the first route row
    Write(t.refs(), {}, Repeat({{1, 10}, {0, 5}}), Times(15));
    // The first route row fills the empty row, so the header and six route rows make 7, not 8.
    EXPECT_EQ(t.route.rowCount(), 7u);
    EXPECT_EQ(t.route.cell(1, 0), "Количество поездок");
    // The second sensor drives from minute 5 to minute 15. Its rows go under the first sensor's
    // instead of replacing them, and its route adds six more rows, 13 in all.
    Write(t.refs(), {}, Repeat({{0, 5}, {1, 10}, {0, 1}}), Times(16));
    // First sensor: summary + one trip; second: its own summary + one trip.
    ASSERT_EQ(t.trips.rowCount(), 5u);
    EXPECT_EQ(t.trips.cell(1, 2), "10 мин");
    EXPECT_EQ(t.trips.cell(2, 1), "15.03.2024 00:10:00");
    EXPECT_EQ(t.trips.cell(3, 0), "Итого с 15.03.2024 00:00:00");
    EXPECT_EQ(t.trips.cell(3, 2), "10 мин");
    EXPECT_EQ(t.trips.cell(4, 0), "15.03.2024 00:05:00");
    EXPECT_EQ(t.route.rowCount(), 13u);
}

// Blocks of several sensors say whose they are: each is headed with its sensor's name.
TEST(WriteTripsAndStops, EachSensorsBlockIsHeadedWithItsName) {
    TripReport t;
    Write(t.refs("Бак 1"), {}, Repeat({{1, 10}, {0, 5}}), Times(15));
    Write(t.refs("Бак 2"), {}, Repeat({{0, 5}, {1, 10}, {0, 1}}), Times(16));
    // With titles given, the joined rows must be exactly the two headings, so the summary and data
    // rows stay unjoined.
    for (const ReportTable* table : {&t.trips, &t.stops, &t.route}) {
        std::vector<std::string> headings;
        for (size_t r = 1; r < table->rowCount(); ++r)
            if (table->row(r).joined) headings.emplace_back(table->cell(r, 0));
        EXPECT_EQ(headings, (std::vector<std::string>{"Бак 1", "Бак 2"}));
    }
    EXPECT_EQ(t.trips.cell(2, 0), "Итого с 15.03.2024 00:00:00");  // under its heading
    EXPECT_EQ(t.route.cell(2, 0), "Количество поездок");
}

// Driving quality.

TEST(WriteDrivingEvents, FourCountersGiveFourRowsInOrder) {
    ReportTable t({"Событие", "Количество"});
    // The counters become rows in a fixed order: potholes, accelerations, braking and turns. A
    // zero count still gets its row.
    WriteDrivingEvents(t, {3, 0, 0, 3});
    ASSERT_EQ(t.rowCount(), 5u);
    EXPECT_EQ(Cells(t, 1), (Row{"Попадание в ямы", "3"}));
    EXPECT_EQ(Cells(t, 2), (Row{"Резкие ускорения", "0"}));
    EXPECT_EQ(Cells(t, 3), (Row{"Резкие торможения", "0"}));
    EXPECT_EQ(Cells(t, 4), (Row{"Резкие повороты", "3"}));
}

TEST(WriteOverturns, OneRowPerOverturn) {
    ReportTable t({"Событие", "Время"});
    // Each time gives its own row with the same event name, and minutes 1 and 4 become 00:01 and
    // 00:04.
    WriteOverturns(t, TimesAt({1, 4}));
    ASSERT_EQ(t.rowCount(), 3u);
    EXPECT_EQ(Cells(t, 1), (Row{"Переворот автомобиля", "15.03.2024 00:01:00"}));
    EXPECT_EQ(Cells(t, 2), (Row{"Переворот автомобиля", "15.03.2024 00:04:00"}));
    EXPECT_FALSE(t.row(1).joined);
}

TEST(WriteOverturns, NoneGivesAJoinedNo) {
    ReportTable t({"Событие", "Время"});
    // With no overturns, the only row is a joined "Нет".
    WriteOverturns(t, {});
    ASSERT_EQ(t.rowCount(), 2u);
    EXPECT_TRUE(t.row(1).joined);
    EXPECT_EQ(t.cell(1, 0), "Нет");
}

// Passengers.

TEST(WritePassengerPresence, PeriodRowSectionAndEndedPresences) {
    ReportTable t({"Начало", "Конец", "Продолжительность"});
    // The period ends one day and 75 minutes after it starts, so the period row reads "25 ч 15
    // мин".
    const analysis::ReportPeriod period{At(0), At(24 * 60 + 75)};
    const auto times = TimesAt({0, 10, 20, 30});
    // The states are 1, 1, 0, 1 at minutes 0, 10, 20 and 30. The title counts two presences, yet
    // only the one that ended, from 00:00 to 00:20, gets a row.
    WritePassengerPresence(t, "Салон",
                           analysis::FindPassengerPresence(std::vector<uint8_t>{1, 1, 0, 1}, times),
                           period);
    ASSERT_EQ(t.rowCount(), 4u);
    EXPECT_EQ(Cells(t, 1), (Row{"15.03.2024 00:00:00", "16.03.2024 01:15:00", "25 ч 15 мин"}));
    EXPECT_TRUE(t.row(2).joined);
    EXPECT_EQ(t.row(2).colour, kGreenHeader);
    EXPECT_EQ(t.cell(2, 0), "Салон (пассажиров за период - 2)");
    EXPECT_EQ(Cells(t, 3), (Row{"15.03.2024 00:00:00", "15.03.2024 00:20:00", "20 мин"}));

    // A second sensor: no second period row, its own section and intervals.
    WritePassengerPresence(
        t, "Задняя дверь",
        analysis::FindPassengerPresence(std::vector<uint8_t>{0, 1, 0}, TimesAt({0, 5, 6})), period);
    // The second sensor adds its section and one presence, from minute 5 to minute 6, written "01
    // мин"; the period row is written only once.
    ASSERT_EQ(t.rowCount(), 6u);
    EXPECT_EQ(t.cell(4, 0), "Задняя дверь (пассажиров за период - 1)");
    EXPECT_EQ(t.cell(5, 2), "01 мин");
}

TEST(WritePassengerPresence, NobodyGivesATitleWithZero) {
    ReportTable t({"Начало", "Конец", "Продолжительность"});
    // Even with no presences, the period row and the section are written with a count of 0, and no
    // "Нет" follows them.
    WritePassengerPresence(t, "Салон", {}, analysis::ReportPeriod{At(0), At(1)});
    ASSERT_EQ(t.rowCount(), 3u);
    EXPECT_EQ(t.cell(2, 0), "Салон (пассажиров за период - 0)");
}

TEST(WriteVirtualPassengers, PeriodRowAndTitleWithTheBoardings) {
    ReportTable t({"Начало", "Конец", "Продолжительность"});
    // The title shows the boarding count as given, 3, and the 60-minute period reads "1 ч 00 мин".
    WriteVirtualPassengers(t, "Все двери", 3, analysis::ReportPeriod{At(0), At(60)});
    ASSERT_EQ(t.rowCount(), 3u);
    EXPECT_EQ(t.cell(1, 2), "1 ч 00 мин");
    EXPECT_TRUE(t.row(2).joined);
    EXPECT_EQ(t.cell(2, 0), "Все двери (пассажиров за период - 3)");
}

// States, jammer and containers.

ReportTable ThreeColumns() {
    return ReportTable({"Начало", "Конец", "Продолжительность"});
}
ReportTable FourColumns() {
    return ReportTable({"Начало", "Конец", "Продолжительность", "Состояние"});
}

StateIntervals Intervals(std::vector<uint8_t> states, const std::vector<double>& minutes,
                         int bit) {
    return analysis::FindStateIntervals(states, TimesAt(minutes), bit);
}

TEST(StateRows, ShortDurationText) {
    // Anything under a minute reads "< 1 мин", minutes are padded to two digits, and a full hour
    // adds its "ч" part.
    EXPECT_EQ(ShortDurationText(0), "< 1 мин");
    EXPECT_EQ(ShortDurationText(5), "05 мин");
    EXPECT_EQ(ShortDurationText(61), "1 ч 01 мин");
}

TEST(StateRows, StateTableHasSectionSummariesAndRows) {
    auto t = FourColumns();
    // The states are 0, 0, 1, 0, 0 at minutes 0.5, 10, 20, 90 and 95: off from 00:00:30 to 00:20,
    // on until 01:30, then off until 01:35. The "on" total is 70 minutes, and the "off" total is
    // 19.5 + 5 = 24.5 minutes, written "24 мин" because parts of a minute are dropped.
    WriteStateIntervals(t, "Кузов", Intervals({0, 0, 1, 0, 0}, {0.5, 10, 20, 90, 95},
                                              analysis::kOutput1Bit));
    ASSERT_EQ(t.rowCount(), 7u);
    EXPECT_TRUE(t.row(1).joined);
    // A state section is coloured kSandHeader, unlike the green sections of the fuel tables.
    EXPECT_EQ(t.row(1).colour, kSandHeader);
    EXPECT_EQ(t.cell(1, 0), "Кузов");
    // Both summary rows carry the green colour without being joined; the first shows the end
    // without seconds.
    EXPECT_EQ(Cells(t, 2),
              (Row{"15.03.2024 00:00:30", "15.03.2024 01:35", "1 ч 10 мин", "Включен"}));
    EXPECT_EQ(Cells(t, 3),
              (Row{"15.03.2024 00:00:30", "15.03.2024 01:35:00", "24 мин", "Выключен"}));
    for (size_t r : {2u, 3u}) {
        EXPECT_FALSE(t.row(r).joined);
        EXPECT_EQ(t.row(r).colour, kGreenHeader);
    }
    EXPECT_EQ(Cells(t, 4),
              (Row{"15.03.2024 00:00:30", "15.03.2024 00:20:00", "19 мин", "Выключен"}));
    EXPECT_EQ(Cells(t, 5),
              (Row{"15.03.2024 00:20:00", "15.03.2024 01:30:00", "1 ч 10 мин", "Включен"}));
    EXPECT_EQ(Cells(t, 6),
              (Row{"15.03.2024 01:30:00", "15.03.2024 01:35:00", "05 мин", "Выключен"}));
    // Interval rows carry no colour.
    EXPECT_FALSE(t.row(6).colour.has_value());
}

TEST(StateRows, AStateThatNeverChangesShowsUnderAMinuteForTheOtherTotal) {
    auto t = FourColumns();
    // State 2 read with kOutput2Bit stays on for all 45 minutes, so the off total has no time in
    // it and reads "< 1 мин".
    WriteStateIntervals(t, "Кузов", Intervals({2, 2}, {0, 45}, analysis::kOutput2Bit));
    ASSERT_EQ(t.rowCount(), 5u);
    EXPECT_EQ(t.cell(2, 2), "45 мин");
    EXPECT_EQ(t.cell(3, 2), "< 1 мин");
    EXPECT_EQ(Cells(t, 4),
              (Row{"15.03.2024 00:00:00", "15.03.2024 00:45:00", "45 мин", "Включен"}));
}

TEST(StateRows, EmptyStateSeriesSaysNoUnderItsSection) {
    auto t = FourColumns();
    // With no samples, the table gets the section row and a "Нет" under it.
    WriteStateIntervals(t, "Кузов", Intervals({}, {}, analysis::kOutput1Bit));
    ASSERT_EQ(t.rowCount(), 3u);
    EXPECT_EQ(t.cell(1, 0), "Кузов");
    EXPECT_EQ(t.cell(2, 0), "Нет");
}

TEST(JammerRows, ActivityIntervals) {
    struct Case {
        const char* name;
        std::vector<uint8_t> states;
        std::vector<double> minutes;
        std::vector<Row> rows;  // after the section row
    };
    // Activity begins at a non-zero sample and ends at the next zero sample, or at the last sample
    // if it never ends. Activity that begins at the last sample gives neither a row nor a "Нет".
    const Case cases[] = {
        {"two activities, any non-zero state",
         {0, 1, 3, 0, 0, 7, 0},
         {0, 1, 2, 3, 4, 5, 6},
         {{"15.03.2024 00:01:00", "15.03.2024 00:03:00", "02 мин"},
          {"15.03.2024 00:05:00", "15.03.2024 00:06:00", "01 мин"}}},
        {"shorter than a minute",
         {1, 0},
         {0, 0.5},
         {{"15.03.2024 00:00:00", "15.03.2024 00:00:30", "< 1 мин"}}},
        {"still active at the end: up to the last sample",
         {0, 1, 1},
         {0, 10, 75},
         {{"15.03.2024 00:10:00", "15.03.2024 01:15:00", "1 ч 05 мин"}}},
        {"begins at the last sample: no row, and no \"Нет\" either", {0, 0, 1}, {0, 1, 2}, {}},
        {"never active", {0, 0}, {0, 1}, {{"Нет", "", ""}}},
        {"no samples", {}, {}, {{"Нет", "", ""}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto t = ThreeColumns();
        WriteJammerActivity(t, "Подавитель",
                            analysis::FindJammerActivity(c.states, TimesAt(c.minutes)));
        // Each case has the header and the detector's section, followed by the expected rows.
        ASSERT_EQ(t.rowCount(), 2 + c.rows.size());
        EXPECT_EQ(t.cell(1, 0), "Подавитель");
        EXPECT_EQ(t.row(1).colour, kSandHeader);
        for (size_t i = 0; i < c.rows.size(); ++i) EXPECT_EQ(Cells(t, 2 + i), c.rows[i]) << i;
    }
}

TEST(JammerRows, NoGoesUnderTheQuietDetectorsOwnSection) {
    auto t = ThreeColumns();
    const auto write = [&t](std::vector<uint8_t> states, const std::vector<double>& minutes,
                            const std::string& name) {
        const analysis::JammerActivity found =
            analysis::FindJammerActivity(states, TimesAt(minutes));
        WriteJammerActivity(t, name, found);
        // Returns the detector's reported flag: false for both quiet detectors, true for the one
        // with an interval.
        return found.reported;
    };
    EXPECT_FALSE(write({0, 0}, {0, 1}, "Кабина"));
    EXPECT_TRUE(write({1, 0}, {0, 2}, "Кузов"));
    EXPECT_FALSE(write({0}, {0}, "Прицеп"));
    ASSERT_EQ(t.rowCount(), 7u);
    const std::vector<std::string> firstCells{"Кабина", "Нет", "Кузов", "15.03.2024 00:00:00",
                                              "Прицеп", "Нет"};
    // The rows are each detector's section followed by that detector's own rows, so every "Нет"
    // stays under the section it belongs to.
    for (size_t r = 1; r < t.rowCount(); ++r) EXPECT_EQ(t.cell(r, 0), firstCells[r - 1]) << r;
    EXPECT_TRUE(t.row(2).joined);
    // The "Нет" row is joined but, unlike the section, carries no colour.
    EXPECT_FALSE(t.row(2).colour.has_value());
}

TEST(ContainerRows, OneRowPerUnloadAndTheCountInTheTitle) {
    ReportTable t({"Время выгрузки"});
    const auto unloads =
        analysis::FindContainerUnloads(std::vector<uint8_t>{0, 2, 0, 1}, TimesAt({0, 1, 2, 3}));
    EXPECT_EQ(unloads.size(), 2u);
    WriteContainerUnloads(t, "Мусоровоз", unloads);
    WriteContainerUnloads(t, "Погрузчик", {});
    // A container without unloads gets only its title with a count of 0 and no "Нет", which makes
    // five rows in all.
    ASSERT_EQ(t.rowCount(), 5u);
    EXPECT_EQ(t.cell(1, 0), "Мусоровоз (Всего выгрузок: 2)");
    EXPECT_EQ(t.row(1).colour, kGreenHeader);
    EXPECT_TRUE(t.row(1).joined);
    EXPECT_EQ(t.cell(2, 0), "15.03.2024 00:01:00");
    EXPECT_EQ(t.cell(3, 0), "15.03.2024 00:03:00");
    EXPECT_EQ(t.cell(4, 0), "Погрузчик (Всего выгрузок: 0)");
}

// One degenerate input: level samples, their times in minutes and movement samples, which need not
// match in length or order.
struct Degenerate {
    const char* name;
    std::vector<float> levels;
    std::vector<double> minutes;
    std::vector<uint8_t> movement;
};

class DegenerateSeries : public ::testing::TestWithParam<Degenerate> {};

// Whatever the series, the chain and the reports run through without a crash and without a
// number that is not finite.
TEST_P(DegenerateSeries, NothingBreaks) {
    const auto& c = GetParam();
    const auto times = TimesAt(c.minutes);
    // Each case runs twice, once with an empty calibration table and once with a linear one, and
    // each pass starts from a fresh copy of the levels, which are given to CleanFuelSeries.
    for (const analysis::CalibrationTable& table :
         {analysis::CalibrationTable{}, test::LinearCalibration()}) {
        auto levels = c.levels;
        std::vector<int8_t> temperatures(levels.size(), 20);
        const analysis::FuelSettings settings;
        analysis::CleanFuelSeries(levels, temperatures, times, settings, table);
        for (float l : levels) EXPECT_TRUE(std::isfinite(l)) << c.name;

        ReportTable events({"Начало", "Конец", "Объём"});
        ReportTable consumption({"Событие", "С учетом сливов", "Без учета сливов"});
        ReportTable trips({"Начало", "Конец", "Продолжительность", "Расход", "Средний расход"});
        ReportTable stops({"Начало", "Конец", "Продолжительность", "Расход", "Средний расход"});
        ReportTable route({"Параметр", "Значение"});
        const analysis::TripsAndStops cut =
            analysis::MeasureTripsAndStops(levels, c.movement, times, settings);
        WriteTripsAndStops({trips, stops, route}, cut, {At(0), At(60)});
        // The trips' fuel feeds ComputeConsumption below, so a value here that is not finite would
        // carry into the consumption rows.
        const double tripFuel = cut.fuel();
        EXPECT_TRUE(std::isfinite(tripFuel)) << c.name;
        WriteFuelEventSection(events, "Бак", analysis::DetectRefuels(levels, times, 15));
        WriteFuelEventSection(events, "Бак", analysis::DetectDrains(levels, times, 15, 50));
        const auto r = analysis::ComputeConsumption(levels, times, 15, 50, 15, tripFuel);
        for (double v :
             {r.consumption, r.drains, r.hours, r.withDrainsPerHour, r.withoutDrainsPerHour})
            EXPECT_TRUE(std::isfinite(v)) << c.name;
        WriteConsumptionSection(consumption, "Бак", r);
        // Every table the reports wrote goes through the same ShowsBadNumber check used by the
        // consumption test above.
        for (const auto* t : {&events, &consumption, &trips, &stops, &route})
            EXPECT_FALSE(test::ShowsBadNumber(*t)) << c.name;
    }
}

// The cases cover empty input, one sample, negative values only, equal time stamps, unordered time
// stamps and arrays of unequal lengths. Each test is named "case" plus its index, because Google
// Test parameter names allow only letters, digits and underscores, and the case names hold spaces.
INSTANTIATE_TEST_SUITE_P(
    Cases, DegenerateSeries,
    ::testing::Values(Degenerate{"empty", {}, {}, {}}, Degenerate{"one sample", {1000}, {0}, {1}},
                      Degenerate{"all gaps", {-2, -2, -2, -2}, {0, 1, 2, 3}, {1, 1, 0, 0}},
                      Degenerate{
                          "other absent values", {-5, -1, -2, -7}, {0, 1, 2, 3}, {0, 0, 0, 0}},
                      Degenerate{"equal time stamps",
                                 {1000, -2, 2000, 1500, -2, 100, 900, 900, 100, 500, 800},
                                 {5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5},
                                 {1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1}},
                      Degenerate{"time stamps out of order",
                                 {1000, 1200, -2, 600, 1800, 300, 300, 2000, -2, 50, 400},
                                 {30, 10, 20, 0, 50, 40, 5, 60, 15, 25, 1},
                                 {0, 1, 1, 0, 255, 1, 0, 0, 1, 1, 0}},
                      Degenerate{"movement and level arrays of other lengths",
                                 {1000, 900, 800, 700, 600, 500},
                                 {0, 1, 2, 3, 4, 5},
                                 {1, 0}}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

}  // namespace
}  // namespace tv::report
