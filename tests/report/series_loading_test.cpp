/*
 * Checks how a sensor's archive tables become one SensorSeries. NeededColumns turns the report and
 * chart lists for a sensor code into a column mask and a boardings flag, and LoadSensorSeries
 * reads only the tables those columns live in, for a period, merging their rows by time. Each test
 * builds a ProgramFolder with an object, a sensor and archive rows, then loads and compares the
 * arrays. Absent samples show as marker values such as kLevelGap, kNoMovement and kNoCounter, so
 * each array that is read stays index-aligned with times. Maxima, passenger debounce and failing
 * statements are checked on the same path.
 */
#include "report/series_loading.h"

#include <gtest/gtest.h>

#include "analysis/driving_events.h"
#include "analysis/fuel_filter.h"
#include "program_folder.h"

namespace tv::report {
namespace {

using analysis::kAccelerations;
using analysis::kLevelGap;
using analysis::kNoAngle;
using analysis::kNoCounter;
using analysis::kNoEmergency;
using analysis::kNoMovement;
using analysis::kNoTemperature;
using analysis::kPotholes;
using analysis::ReportPeriod;
using analysis::SensorSeries;
using core::ArchiveTable;
using test::When;

// The mask bits mean different columns for different codes. For code 15, 0x001 is the level, 0x004
// movement, 0x008 to 0x040 the counters, 0x080 the emergency code and 0x300 pitch and roll. For
// code 19, 0x001 is presence, and for code 52, 0x003 covers rotation and state.
TEST(NeededColumns, WhatTheChartAndTheReportsOfASensorRead) {
    using L = std::vector<int>;
    // Each list holds item numbers of the sensor's reports or chart. Code 12, outside the
    // catalogue, needs no column even when items are asked for, and code 42 with nothing asked
    // needs none either.
    struct Case {
        int code;
        L reports, chart, virtualReports, virtualChart;
        uint16_t mask;
        bool boardings;
    } cases[] = {
        {15, {1}, {}, {}, {}, 0x004, false},      // movement for the trips
        {15, {2, 3}, {}, {}, {}, 0x0F9, false},   // level, counters and code
        {15, {}, {9, 10}, {}, {}, 0x300, false},  // pitch and roll
        {15, {}, {}, {}, {1}, 0x001, false},      // member of a virtual fuel sum
        {14, {}, {}, {2}, {}, 0x001, false},     {68, {3}, {}, {}, {}, 0x03E, false},
        {19, {}, {2}, {}, {}, 0x001, true},  // the count is made of State
        {19, {1}, {1}, {}, {}, 0x001, false},    {19, {}, {}, {}, {2}, 0x001, true},
        {29, {}, {4}, {}, {}, 0x002, false},  // input 1 is a bit of State
        {51, {1}, {}, {}, {}, 0x003, false},     {42, {}, {}, {}, {}, 0, false},
        {12, {1}, {1}, {}, {}, 0, false},  // a code outside the catalogue
    };
    for (const Case& c : cases) {
        // The argument is built in the order reports, virtual reports, chart, virtual chart, which
        // is not the order of the Case fields, and its fifth list is left empty.
        const ColumnNeeds n =
            NeededColumns(c.code, {c.reports, c.virtualReports, c.chart, c.virtualChart, {}});
        EXPECT_EQ(n.mask, c.mask) << c.code;
        EXPECT_EQ(n.boardings, c.boardings) << c.code;
    }
}

// Fixture for one code-15 fuel sensor with serial 1501 on object 1; each test adds its own records
// before calling load.
class LoadSeries : public ::testing::Test {
  protected:
    void SetUp() override {
        folder.addObject(1, "Камаз");
        folder.addSensor(1, kSerial, kCode, "Бак");
    }

    // Loads into the member series with boardings off and a debounce argument of 1. The default
    // period spans all of 1 March up to 23:59:59. A second load in the same test reuses the same
    // series.
    store::PeriodReadResult load(uint16_t mask, const std::string& from = "01.03.2024 00:00",
                                 const std::string& to = "01.03.2024 23:59:59") {
        return LoadSensorSeries(folder.sensorFile(kCode, kSerial), kCode, {mask, false},
                                {When(from), When(to)}, 1, series);
    }

    static constexpr int kCode = 15;
    static constexpr uint32_t kSerial = 1501;
    test::ProgramFolder folder;
    SensorSeries series;
};

// Fuel rows give temperature, pitch and level, Ride rows give movement and then the counters with
// potholes first, and Emer rows give the emergency code. The timeline is the union 10:00, 10:05
// and 10:20. At times where a table has no row, its columns take their absent marker, e.g. the
// level at 10:05 and movement at 10:20.
TEST_F(LoadSeries, TablesMergeIntoOneTimelineWithAbsentMarkers) {
    folder.addRecords(
        kCode, kSerial, ArchiveTable::kFuel,
        {{"01.03.2024 10:00", 20, 3, 4, 100.0}, {"01.03.2024 10:20", 21, 5, 6, 90.5}});
    folder.addRecords(kCode, kSerial, ArchiveTable::kRide,
                      {{"01.03.2024 10:00", 1, 1, 0, 0, 0}, {"01.03.2024 10:05", 0, 2, 0, 0, 0}});
    folder.addRecords(kCode, kSerial, ArchiveTable::kEmer, {{"01.03.2024 10:20", 1}});

    // Level, temperature, movement, potholes, emergency code, pitch.
    ASSERT_EQ(load(0x001 | 0x002 | 0x004 | 0x008 | 0x080 | 0x100), store::PeriodReadResult::kOk);
    EXPECT_EQ(series.times, (std::vector{When("01.03.2024 10:00"), When("01.03.2024 10:05"),
                                         When("01.03.2024 10:20")}));
    EXPECT_EQ(series.levels, (std::vector<float>{100.0f, kLevelGap, 90.5f}));
    EXPECT_EQ(series.temperatures, (std::vector<int8_t>{20, kNoTemperature, 21}));
    EXPECT_EQ(series.pitch, (std::vector<uint8_t>{3, kNoAngle, 5}));
    EXPECT_EQ(series.movement, (std::vector<uint8_t>{1, 0, kNoMovement}));
    EXPECT_EQ(series.counters[kPotholes], (std::vector<uint16_t>{1, 2, kNoCounter}));
    EXPECT_EQ(series.emergencies, (std::vector<uint8_t>{kNoEmergency, kNoEmergency, 1}));
    // Columns that no code asked for are not read.
    EXPECT_TRUE(series.roll.empty());
    EXPECT_TRUE(series.counters[kAccelerations].empty());

    // Maxima come from the loaded values: level 100 from 100 and 90.5, pitch 5 from 3 and 5,
    // potholes 2 from 1 and 2.
    EXPECT_EQ(series.maxima.level, 100);
    EXPECT_EQ(series.maxima.pitch, 5);
    EXPECT_EQ(series.maxima.counters[kPotholes], 2);
}

// Tables that share their times are read straight into the timeline; a table with a time between
// two samples goes through the full merge. Either way the timeline is the one the merge makes.
TEST(LoadTimeline, TablesOfSharedAndOfDifferentTimes) {
    using Rows = std::vector<std::vector<store::SqlValue>>;
    // Row builders follow each table's column order with the time first: for Fuel, temperature 20,
    // pitch 3 and one more value before the level; for Ride, movement and four counters; for Emer,
    // the code.
    const auto fuel = [](const char* t, double level) {
        return std::vector<store::SqlValue>{t, 20, 3, 4, level};
    };
    const auto ride = [](const char* t, int move) {
        return std::vector<store::SqlValue>{t, move, 0, 0, 0, 0};
    };
    const auto emer = [](const char* t, int code) { return std::vector<store::SqlValue>{t, code}; };
    constexpr float G = kLevelGap;
    constexpr uint8_t N = kNoMovement;
    constexpr uint8_t E = kNoEmergency;
    // Duplicate times are not folded. Two Ride rows at 10:00 give two timeline entries, with the
    // level paired to the first and a gap on the second. Two level rows likewise leave kNoMovement
    // on the second entry. A row of 05.03 lies outside the period and never enters the timeline.
    struct Case {
        const char* what;
        Rows fuel, ride, emer;
        std::vector<std::string> times;
        std::vector<float> levels;
        std::vector<uint8_t> movement, emergencies;
    } cases[] = {
        {"the same minutes, an emergency at one of them",
         {fuel("01.03.2024 10:00", 100), fuel("01.03.2024 10:01", 99),
          fuel("01.03.2024 10:02", 98)},
         {ride("01.03.2024 10:00", 1), ride("01.03.2024 10:01", 0), ride("01.03.2024 10:02", 1)},
         {emer("01.03.2024 10:01", 1)},
         {"01.03.2024 10:00", "01.03.2024 10:01", "01.03.2024 10:02"},
         {100, 99, 98},
         {1, 0, 1},
         {E, 1, E}},
        {"a ride minute missing",
         {fuel("01.03.2024 10:00", 100), fuel("01.03.2024 10:01", 99),
          fuel("01.03.2024 10:02", 98)},
         {ride("01.03.2024 10:00", 1), ride("01.03.2024 10:02", 0)},
         {},
         {"01.03.2024 10:00", "01.03.2024 10:01", "01.03.2024 10:02"},
         {100, 99, 98},
         {1, N, 0},
         {E, E, E}},
        {"rides after the last level",
         {fuel("01.03.2024 10:00", 100)},
         {ride("01.03.2024 10:00", 1), ride("01.03.2024 10:01", 0)},
         {emer("01.03.2024 10:01", 1)},
         {"01.03.2024 10:00", "01.03.2024 10:01"},
         {100, G},
         {1, 0},
         {E, 1}},
        {"no levels at all",
         {},
         {ride("01.03.2024 10:00", 1), ride("01.03.2024 10:01", 0)},
         {},
         {"01.03.2024 10:00", "01.03.2024 10:01"},
         {G, G},
         {1, 0},
         {E, E}},
        {"a ride between two levels",
         {fuel("01.03.2024 10:00", 100), fuel("01.03.2024 10:02", 98)},
         {ride("01.03.2024 10:01", 1)},
         {emer("01.03.2024 10:00", 1)},
         {"01.03.2024 10:00", "01.03.2024 10:01", "01.03.2024 10:02"},
         {100, G, 98},
         {N, 1, N},
         {1, E, E}},
        {"a ride minute twice",
         {fuel("01.03.2024 10:00", 100)},
         {ride("01.03.2024 10:00", 1), ride("01.03.2024 10:00", 0)},
         {},
         {"01.03.2024 10:00", "01.03.2024 10:00"},
         {100, G},
         {1, 0},
         {E, E}},
        // Where the rows were not stored in time order, the rowids the period spans are fewer or
        // more than its rows, and the arrays reserved from them grow or are left with room.
        {"levels stored out of time order",
         {fuel("01.03.2024 10:01", 99), fuel("01.03.2024 10:02", 98), fuel("01.03.2024 10:00", 100),
          fuel("01.03.2024 10:03", 97)},
         {ride("01.03.2024 10:00", 1), ride("01.03.2024 10:01", 0), ride("01.03.2024 10:02", 1),
          ride("01.03.2024 10:03", 0)},
         {},
         {"01.03.2024 10:00", "01.03.2024 10:01", "01.03.2024 10:02", "01.03.2024 10:03"},
         {100, 99, 98, 97},
         {1, 0, 1, 0},
         {E, E, E, E}},
        {"levels of another day stored among the period's",
         {fuel("01.03.2024 10:00", 100), fuel("05.03.2024 10:00", 50),
          fuel("01.03.2024 10:01", 99)},
         {ride("01.03.2024 10:00", 1), ride("01.03.2024 10:01", 0), ride("01.03.2024 10:02", 1)},
         {emer("01.03.2024 10:02", 1)},
         {"01.03.2024 10:00", "01.03.2024 10:01", "01.03.2024 10:02"},
         {100, 99, G},
         {1, 0, 1},
         {E, E, 1}},
        {"a level minute twice",
         {fuel("01.03.2024 10:00", 100), fuel("01.03.2024 10:00", 99)},
         {ride("01.03.2024 10:00", 1)},
         {},
         {"01.03.2024 10:00", "01.03.2024 10:00"},
         {100, 99},
         {1, N},
         {E, E}},
    };
    // Each case gets a fresh folder so the tables hold only its rows. The load asks for level,
    // movement and emergency code over all of 1 March with a debounce of 1.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::ProgramFolder folder;
        folder.addObject(1, "Камаз");
        folder.addSensor(1, 1501, 15, "Бак");
        folder.addRecords(15, 1501, ArchiveTable::kFuel, c.fuel);
        folder.addRecords(15, 1501, ArchiveTable::kRide, c.ride);
        folder.addRecords(15, 1501, ArchiveTable::kEmer, c.emer);
        SensorSeries s;
        ASSERT_EQ(LoadSensorSeries(folder.sensorFile(15, 1501), 15, {0x001 | 0x004 | 0x080, false},
                                   {When("01.03.2024 00:00"), When("02.03.2024 00:00")}, 1, s),
                  store::PeriodReadResult::kOk);
        std::vector<core::DateTime> times;
        for (const std::string& t : c.times) times.push_back(When(t));
        EXPECT_EQ(s.times, times);
        EXPECT_EQ(s.levels, c.levels);
        EXPECT_EQ(s.movement, c.movement);
        EXPECT_EQ(s.emergencies, c.emergencies);
    }
}

// With only movement asked for, the Fuel table is not read, so its 10:00 row adds no time and
// levels stays empty.
TEST_F(LoadSeries, OnlyTheTablesOfNeededColumnsAreRead) {
    folder.addRecords(kCode, kSerial, ArchiveTable::kFuel, {{"01.03.2024 10:00", 20, 3, 4, 100.0}});
    folder.addRecords(kCode, kSerial, ArchiveTable::kRide, {{"01.03.2024 10:05", 1, 1, 0, 0, 0}});
    ASSERT_EQ(load(0x004),
              store::PeriodReadResult::kOk);  // movement only: the fuel rows add no samples
    EXPECT_EQ(series.times, std::vector{When("01.03.2024 10:05")});
    EXPECT_TRUE(series.levels.empty());
}

// Rows are stored out of time order and around both bounds. The rows at 09:59 and 12:00:01 fall
// outside, while 10:00 and 12:00 are kept and sorted, with potholes 1 and 3.
TEST_F(LoadSeries, BothBoundsIncludedRowsInTimeOrderImpossibleTimesLeftOut) {
    folder.addRecords(kCode, kSerial, ArchiveTable::kRide,
                      {{"01.03.2024 12:00", 1, 3, 0, 0, 0},
                       {"01.03.2024 09:59", 1, 9, 0, 0, 0},
                       {"01.03.2024 10:00", 0, 1, 0, 0, 0},
                       {"01.03.2024 12:00:01", 1, 9, 0, 0, 0}});
    {
        // The raw insert stores Dati as year-month-day text with a minute of 61, which no valid
        // time has, and the load leaves that row out. The inner block ends db before the load
        // opens the file.
        store::Connection db;
        ASSERT_EQ(db.open(folder.sensorFile(kCode, kSerial)), SQLITE_OK);
        ASSERT_EQ(db.exec("INSERT INTO Ride VALUES ('2024-03-01 11:61:00', 1, 7, 0, 0, 0);"),
                  SQLITE_OK);
    }
    ASSERT_EQ(load(0x004 | 0x008, "01.03.2024 10:00", "01.03.2024 12:00"),
              store::PeriodReadResult::kOk);
    EXPECT_EQ(series.times, (std::vector{When("01.03.2024 10:00"), When("01.03.2024 12:00")}));
    EXPECT_EQ(series.counters[kPotholes], (std::vector<uint16_t>{1, 3}));
}

// A file written before it had the index on Dati reserves from a count of its rows instead.
TEST_F(LoadSeries, AFileWithoutTheDatiIndexReadsTheSame) {
    // Dropping FuelDati, RideDati and EmerDati removes the time index from every table. The load
    // must still give the merged timeline: levels 100 and 90.5, a missing movement at 10:00 and
    // movement 1 at 10:01.
    folder.addRecords(
        kCode, kSerial, ArchiveTable::kFuel,
        {{"01.03.2024 10:00", 20, 3, 4, 100.0}, {"01.03.2024 10:01", 21, 5, 6, 90.5}});
    folder.addRecords(kCode, kSerial, ArchiveTable::kRide, {{"01.03.2024 10:01", 1, 1, 0, 0, 0}});
    {
        store::Connection db;
        ASSERT_EQ(db.open(folder.sensorFile(kCode, kSerial)), SQLITE_OK);
        for (const char* table : {"Fuel", "Ride", "Emer"})
            ASSERT_EQ(db.exec(std::string("DROP INDEX ") + table + "Dati;"), SQLITE_OK);
    }
    ASSERT_EQ(load(0x001 | 0x004), store::PeriodReadResult::kOk);
    EXPECT_EQ(series.times, (std::vector{When("01.03.2024 10:00"), When("01.03.2024 10:01")}));
    EXPECT_EQ(series.levels, (std::vector<float>{100.0f, 90.5f}));
    EXPECT_EQ(series.movement, (std::vector<uint8_t>{kNoMovement, 1}));
}

TEST_F(LoadSeries, AFailingStatementIsReported) {
    {
        store::Connection db;
        ASSERT_EQ(db.open(folder.sensorFile(kCode, kSerial)), SQLITE_OK);
        ASSERT_EQ(db.exec("DROP TABLE Ride;"), SQLITE_OK);
    }
    // The first load needs only Fuel, so the dropped Ride table does not matter. The second load
    // needs Ride, and its failing statement comes back as a result other than kOk.
    EXPECT_EQ(load(0x001), store::PeriodReadResult::kOk);  // the Fuel table is still there
    EXPECT_NE(load(0x004), store::PeriodReadResult::kOk);
}

// The debounce is 5 minutes. The absence at 08:20 lasts two minutes, until 08:22, and is read as
// presence. The absence at 08:40 lasts ten minutes and stays.
TEST(LoadPassengers, PresenceIsDebouncedAndBoardingsCounted) {
    test::ProgramFolder folder;
    folder.addObject(1, "Автобус");
    folder.addSensor(1, 1901, 19, "Салон");
    // With 5 minutes of debounce the 08:22 record wipes out the short absence at 08:20.
    folder.addRecords(19, 1901, ArchiveTable::kPassenger,
                      {{"01.03.2024 08:00", 1},
                       {"01.03.2024 08:10", 1},
                       {"01.03.2024 08:20", 0},
                       {"01.03.2024 08:22", 1},
                       {"01.03.2024 08:40", 0},
                       {"01.03.2024 08:50", 1}});
    SensorSeries s;
    ASSERT_EQ(LoadSensorSeries(folder.sensorFile(19, 1901), 19, {0x001, true},
                               {When("01.03.2024 00:00"), When("02.03.2024 00:00")}, 5, s),
              store::PeriodReadResult::kOk);
    EXPECT_EQ(s.presence, (std::vector<uint8_t>{1, 1, 1, 1, 0, 1}));
    // Boardings accumulate along the timeline: the first presence at 08:00 counts 1, and the
    // return at 08:50 after a kept absence makes 2. States stay empty because only 0x001 was asked
    // for.
    EXPECT_EQ(s.boardings, (std::vector<uint32_t>{1, 1, 1, 1, 1, 2}));
    EXPECT_EQ(s.maxima.boardings, 2);
    EXPECT_TRUE(s.states.empty());
}

// Rotate rows carry a signed rotation and a state; Temper rows carry a signed temperature and a
// second value. The negative values must survive as int16_t and int8_t and set the minima, here
// -12 and -25.
TEST(LoadSigned, AnglesAndRotationsKeepTheirSignAndExtremes) {
    test::ProgramFolder folder;
    folder.addObject(1, "Миксер");
    folder.addSensor(1, 5201, 52, "Барабан");
    folder.addSensor(1, 5101, 51, "Холодильник");
    folder.addRecords(52, 5201, ArchiveTable::kRotate,
                      {{"01.03.2024 08:00", -12, 0}, {"01.03.2024 08:10", 30, 1}});
    folder.addRecords(51, 5101, ArchiveTable::kTemper,
                      {{"01.03.2024 08:00", -25, 0}, {"01.03.2024 08:10", 4, 1}});
    const ReportPeriod day{When("01.03.2024 00:00"), When("02.03.2024 00:00")};

    SensorSeries rotation;
    ASSERT_EQ(LoadSensorSeries(folder.sensorFile(52, 5201), 52, {0x003, false}, day, 1, rotation),
              store::PeriodReadResult::kOk);
    EXPECT_EQ(rotation.rotations, (std::vector<int16_t>{-12, 30}));
    EXPECT_EQ(rotation.states, (std::vector<uint8_t>{0, 1}));
    EXPECT_EQ(rotation.maxima.rotationMax, 30);
    EXPECT_EQ(rotation.maxima.rotationMin, -12);

    SensorSeries temperature;
    ASSERT_EQ(
        LoadSensorSeries(folder.sensorFile(51, 5101), 51, {0x001, false}, day, 1, temperature),
        store::PeriodReadResult::kOk);
    // For code 51, the 0x001 bit asks for temperatures rather than a level.
    EXPECT_EQ(temperature.temperatures, (std::vector<int8_t>{-25, 4}));
    EXPECT_EQ(temperature.maxima.temperatureMax, 4);
    EXPECT_EQ(temperature.maxima.temperatureMin, -25);
}

}  // namespace
}  // namespace tv::report
