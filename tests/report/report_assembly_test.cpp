/*
 * Tests of the report assembly: each test fills a program folder with objects, sensors, virtual
 * sensors and archive records through plain SQL, then has AssembleObjectReport or ReadReportConfig
 * read it back. The resulting ObjectReport is checked through its sensor list, tab tables,
 * findings, chart series and axes, with each table turned into one text per row by Show so a whole
 * tab compares as a vector of strings. The Assembly fixture reuses one report across calls, so a
 * test can see what survives from one assembly to the next. WholeObject builds a single folder
 * holding every sensor kind once for all its tests.
 */
#include "report/report_assembly.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "program_folder.h"

namespace tv::report {
namespace {

using analysis::AllReportTabs;
using analysis::AxisRange;
using analysis::ChartRange;
using analysis::kGreenHeader;
using analysis::kReportTabCount;
using analysis::ReportPeriod;
using analysis::ReportRow;
using analysis::ReportTab;
using analysis::ReportTable;
using analysis::SeriesAxis;
using analysis::SeriesKind;
using core::ArchiveTable;
using test::When;
using T = ReportTab;

// The data rows of a table, one text each: cells joined by " | ", a joined row as "[text]".
std::vector<std::string> Show(const ReportTable& table) {
    // Row 0 is left out, so a table that has only its header shows as an empty list.
    std::vector<std::string> rows;
    for (size_t r = 1; r < table.rowCount(); ++r) {
        const ReportRow& row = table.row(r);
        // A joined row spans the table: only its first cell is shown, in brackets, as for a
        // sensor's heading or "[Нет]".
        if (row.joined) {
            rows.push_back("[" + row.cells[0] + "]");
            continue;
        }
        std::string text;
        // The separator goes only before the second and later cells, so cells "a", "b", "" give "a
        // | b | ", and an empty last cell still leaves its trailing separator.
        for (size_t c = 0; c < row.cells.size(); ++c) text += (c ? " | " : "") + row.cells[c];
        rows.push_back(text);
    }
    return rows;
}

using Rows = std::vector<std::string>;

// The default period of these tests, four hours. Its end, 12:00, is what the total rows print,
// even where the records stop earlier.
const ReportPeriod kMorning{When("01.03.2024 08:00"), When("01.03.2024 12:00")};

// Each test gets a fresh folder holding object 1. addObject stores the earlier (classic) fuel
// rules unless a test deletes the ObjFuelRules row.
class Assembly : public ::testing::Test {
  protected:
    void SetUp() override { folder.addObject(1, "Камаз"); }

    // The same report object is passed to every call, so the active tab and the shown sensor list
    // carry over between assemblies. With reload false the sensor list already in the report is
    // used as it stands.
    ReportResult assemble(const ReportPeriod& period = kMorning, bool reload = true) {
        ReportRequest request;
        request.objectId = 1;
        request.period = period;
        request.reloadSensors = reload;
        return AssembleObjectReport(folder.paths, request, report);
    }

    test::ProgramFolder folder;
    ObjectReport report;
};

// One record in every archive table of the code, at 08:00 and 08:30, every value 1.
void FillTables(test::ProgramFolder& folder, int code, uint32_t serial) {
    // The row is sized by counting the '?' placeholders of the table's insert statement, so any
    // table can be filled without knowing its columns. Every value is 1 except the first, which
    // becomes the time.
    for (ArchiveTable table : core::ArchiveTables(code)) {
        const std::string sql = store::ArchiveInsertSql(table);
        const auto values = static_cast<size_t>(std::count(sql.begin(), sql.end(), '?'));
        for (const char* time : {"01.03.2024 08:00", "01.03.2024 08:30"}) {
            std::vector<store::SqlValue> row(values, store::SqlValue(int64_t{1}));
            row[0] = std::string(time);
            folder.addRecords(code, serial, table, {row});
        }
    }
}

// Each case builds its own folder, so the tabs of one sensor code cannot leak into the next. The
// serial is 100 plus the code, e.g. 115 for code 15.
TEST_F(Assembly, EachReportShowsItsOwnTabs) {
    struct Case {
        int code;
        std::vector<int> reports;
        std::vector<ReportTab> tabs;
    } cases[] = {
        {15, {1}, {T::kRoute, T::kTrips, T::kStops}},
        {15, {2}, {T::kRefuels, T::kDrains, T::kConsumption}},
        {15, {3}, {T::kDrivingQuality, T::kEmergencies}},
        {14, {1, 2, 3}, {T::kRefuels, T::kDrains, T::kConsumption}},  // level only
        {68, {1}, {T::kRoute, T::kTripsWithoutFuel, T::kStopsWithoutFuel}},
        {88, {3}, {T::kDrivingQuality, T::kEmergencies}},
        {19, {1}, {T::kPassengers}},
        {26, {1}, {T::kTiltOutput1, T::kTiltOutput2}},
        {66, {1}, {T::kTiltOutput1, T::kTiltOutput2}},
        {27, {1}, {T::kContainers}},
        {51, {1}, {T::kTemperatureOutput1, T::kTemperatureOutput2}},
        {29,
         {1},
         {T::kDiscreteInput1, T::kDiscreteInput2, T::kDiscreteOutput1, T::kDiscreteOutput2}},
        {42, {1}, {T::kJammer}},
        {82, {1}, {T::kRotationOutput1, T::kRotationOutput2}},
        {53, {1}, {T::kEngineHoursOutput}},
    };
    for (const Case& c : cases) {
        test::ProgramFolder f;
        f.addObject(1, "Камаз");
        const uint32_t serial = 100 + static_cast<uint32_t>(c.code);
        f.addSensor(1, serial, c.code, "Датчик");
        for (int r : c.reports) f.addReport(1, serial, r);
        FillTables(f, c.code, serial);
        ObjectReport r;
        ASSERT_EQ(AssembleObjectReport(f.paths, {1, kMorning, true, false, false, {}}, r),
                  report::ReportResult::kOk)
            << c.code;
        EXPECT_EQ(r.tabs.visibleTabs(), c.tabs) << c.code;
        // With no tab chosen before, the first visible tab becomes the active one.
        EXPECT_EQ(r.tabs.active(), c.tabs.front()) << c.code;
    }
}

// No report row is added, yet the container tab shows because of the chart parameter alone. It
// holds no data rows.
TEST_F(Assembly, ContainerTabWithoutTheReport) {
    folder.addSensor(1, 2701, 27, "Контейнер");
    folder.addChart(1, 2701, 1, "Выгрузка");
    FillTables(folder, 27, 2701);
    ASSERT_EQ(assemble(), ReportResult::kOk);
    EXPECT_EQ(report.tabs.visibleTabs(), std::vector{T::kContainers});
    EXPECT_TRUE(report.tabs.table(T::kContainers).hasOnlyHeader());
}

// One sensor of every kind with a small set of records of the morning of 01.03.2024, worked out
// by hand: fuel levels in raw units without smoothing, one calibrated level-only sensor.
const test::ProgramFolder::Sensor kEveryKind[] = {
    {1501,
     15,
     "Бак",
     {{1, "Уровень"}, {2, "Температура"}, {3, "Движение"}, {4, "Ямы"}, {8, "Опрокидывание"}},
     {1, 2, 3},
     {{ArchiveTable::kFuel,
       {{"01.03.2024 08:00", 20, 1, 2, 100.0},
        {"01.03.2024 08:10", 20, 1, 2, 98.0},
        {"01.03.2024 08:20", 21, 1, 2, 96.0},
        {"01.03.2024 08:30", 21, 1, 2, 150.0},
        {"01.03.2024 08:40", 22, 1, 2, 150.0}}},
      {ArchiveTable::kRide,
       {{"01.03.2024 08:00", 1, 0, 0, 0, 0},
        {"01.03.2024 08:10", 1, 2, 1, 0, 0},
        {"01.03.2024 08:15", 0, 3, 1, 1, 0},
        {"01.03.2024 08:20", 0, 0, 0, 0, 0},
        {"01.03.2024 08:40", 0, 1, 0, 0, 0}}},
      {ArchiveTable::kEmer, {{"01.03.2024 08:15", 1}}}}},
    {1401,
     14,
     "Доп. бак",
     {{1, "Уровень"}},
     {2},
     {{ArchiveTable::kFuelShort,
       {{"01.03.2024 08:00", 15, 40.0},
        {"01.03.2024 08:30", 15, 38.0},
        {"01.03.2024 09:00", 15, 36.0}}}},
     {{0, 0.0}, {100, 50.0}}},
    {1901,
     19,
     "Салон",
     {{1, "Присутствие"}, {2, "Пассажиры"}},
     {1},
     {{ArchiveTable::kPassenger,
       {{"01.03.2024 08:00", 1},
        {"01.03.2024 08:10", 1},
        {"01.03.2024 08:20", 0},
        {"01.03.2024 08:30", 1}}}}},
    {2601,
     26,
     "Кузов",
     {{1, "Угол"}, {2, "Выход 1"}},
     {1},
     {{ArchiveTable::kAngle,
       {{"01.03.2024 08:00", 10, 0}, {"01.03.2024 08:30", 30, 1}, {"01.03.2024 09:00", 20, 0}}}}},
    {2701,
     27,
     "Контейнер",
     {{1, "Выгрузка"}},
     {1},
     {{ArchiveTable::kTrash,
       {{"01.03.2024 08:05", 0}, {"01.03.2024 08:25", 1}, {"01.03.2024 08:45", 1}}}}},
    {5101,
     51,
     "Холодильник",
     {{1, "t"}},
     {1},
     {{ArchiveTable::kTemper,
       {{"01.03.2024 08:00", -20, 1}, {"01.03.2024 09:00", -18, 1}, {"01.03.2024 10:00", 5, 0}}}}},
    {2901,
     29,
     "Входы",
     {{4, "Вход 1"}},
     {1},
     {{ArchiveTable::kDiscret, {{"01.03.2024 08:00", 0, 5}, {"01.03.2024 08:30", 0, 0}}}}},
    {3101,
     31,
     "Ковш",
     {{3, "Выход 2"}},
     {},
     {{ArchiveTable::kExcavator, {{"01.03.2024 08:00", 5, 2}, {"01.03.2024 08:10", 7, 0}}}}},
    {4201,
     42,
     "Подавитель",
     {{1, "Сигнал"}},
     {1},
     {{ArchiveTable::kDetector,
       {{"01.03.2024 08:00", 0}, {"01.03.2024 08:05", 1}, {"01.03.2024 08:20", 0}}}}},
    {5201,
     52,
     "Барабан",
     {{1, "Обороты"}},
     {1},
     {{ArchiveTable::kRotate,
       {{"01.03.2024 08:00", -10, 0}, {"01.03.2024 08:30", 12, 3}, {"01.03.2024 09:00", 12, 3}}}}},
    {5301,
     53,
     "Двигатель",
     {{1, "Мотор"}},
     {1},
     {{ArchiveTable::kMoto, {{"01.03.2024 08:00", 1}, {"01.03.2024 09:00", 1}}}}},
    {6801,
     68,
     "Стиль",
     {{2, "Ямы"}},
     {1, 3},
     {{ArchiveTable::kRide,
       {{"01.03.2024 08:00", 1, 0, 0, 0, 0},
        {"01.03.2024 08:06", 0, 4, 0, 0, 0},
        {"01.03.2024 08:20", 0, 4, 0, 0, 0}}}}},
};

// Every test here only reads the report, so the folder is built and assembled once in
// SetUpTestSuite. The folder is deleted again in TearDownTestSuite.
class WholeObject : public ::testing::Test {
  protected:
    // The folder is only read by the tests: it is built and assembled once for all of them.
    static void SetUpTestSuite() {
        shared_ = new Shared;
        test::ProgramFolder& folder = shared_->folder;
        folder.addObject(1, "Камаз");
        // Window 0, as the records' comment says, keeps the fuel levels unsmoothed so the
        // hand-worked figures hold.
        folder.setThresholds(1, 15, 15, 50, 0, 1);
        // Sensors are added in array order; SensorListInItsOrder checks that the list keeps it.
        for (const auto& sensor : kEveryKind) folder.add(1, sensor);
        ReportRequest request;
        request.objectId = 1;
        request.period = kMorning;
        // Only the object and period are set; every other request field keeps its default.
        shared_->result = AssembleObjectReport(folder.paths, request, shared_->report);
    }
    static void TearDownTestSuite() {
        delete shared_;
        shared_ = nullptr;
    }
    // A failed assembly stops each test here instead of letting it read a half-filled report.
    void SetUp() override { ASSERT_EQ(shared_->result, ReportResult::kOk); }

    const ReportTable& table(ReportTab tab) const { return report.tabs.table(tab); }

    struct Shared {
        test::ProgramFolder folder;
        ObjectReport report;
        // Starts at a value that is not kOk, so a suite whose SetUpTestSuite never assembled fails
        // in SetUp.
        ReportResult result = ReportResult{-1};
    };
    static inline Shared* shared_ = nullptr;
    // Bound when each test object is made, which gtest does after SetUpTestSuite, so shared_ is
    // already set.
    const ObjectReport& report = shared_->report;
};

TEST_F(WholeObject, SensorListInItsOrder) {
    ASSERT_EQ(report.sensors.size(), 12u);
    const SensorListRow& first = report.sensors[0];
    // The serial is shown zero-padded to six digits: 1501 gives "001501". The same padding makes
    // the members' serials in a virtual sensor's list, as "001401001402".
    EXPECT_EQ(first.serialText, "001501");
    EXPECT_EQ(first.alias, "н/д");
    EXPECT_EQ(first.type, 15);
    EXPECT_EQ(first.name, "Бак");
    EXPECT_EQ(report.sensors[11].name, "Стиль");
}

TEST_F(WholeObject, EveryTabShownTheFirstActive) {
    // Every tab is visible because kEveryKind holds a sensor for each one.
    EXPECT_EQ(report.tabs.visibleTabs().size(), kReportTabCount);
    EXPECT_EQ(report.tabs.active(), T::kRoute);
}

TEST_F(WholeObject, RouteTripsAndStops) {
    // Fuel sensor: levels 100, 98, (97), 96, 150, 150; a trip 08:00-08:15 used 3 l, the stop
    // until the last sample 1 l. The driving-quality sensor: a trip 08:00-08:06, a stop to 08:20.
    // Each sensor's block is headed with its name; the first row of a list is the period's total.
    EXPECT_EQ(Show(table(T::kRoute)),
              (Rows{"[Бак]", "Количество поездок | 1", "Общая продолжительность поездок | 15 мин",
                    "Максимальная продолжительность поездки | 15 мин", "Количество стоянок | 1",
                    "Общая продолжительность стоянок | 25 мин",
                    "Максимальная продолжительность стоянки | 25 мин", "[Стиль]",
                    "Количество поездок | 1", "Общая продолжительность поездок | 06 мин",
                    "Максимальная продолжительность поездки | 06 мин", "Количество стоянок | 1",
                    "Общая продолжительность стоянок | 14 мин",
                    "Максимальная продолжительность стоянки | 14 мин"}));
    // The fuel sensor has no calibration table, so amounts are in raw units. 3 units over 15
    // minutes is 3 / 0.25 h = 12 units an hour.
    EXPECT_EQ(Show(table(T::kTrips)),
              (Rows{"[Бак]",
                    "Итого с 01.03.2024 08:00:00 | 01.03.2024 12:00:00 | 15 мин | 3.0 ед. (без "
                    "тарировки) | 12.0 ед./ч (без тарировки)",
                    "01.03.2024 08:00:00 | 01.03.2024 08:15:00 | 15 мин | 3.0 ед. (без тарировки) "
                    "| 12.0 ед./ч (без тарировки)"}));
    // The stop runs 08:15 to 08:40, the last sample: 1 unit over 25 minutes is 1 / (25 / 60) = 2.4
    // units an hour.
    EXPECT_EQ(Show(table(T::kStops)),
              (Rows{"[Бак]",
                    "Итого с 01.03.2024 08:00:00 | 01.03.2024 12:00:00 | 25 мин | 1.0 ед. (без "
                    "тарировки) | 2.4 ед./ч (без тарировки)",
                    "01.03.2024 08:15:00 | 01.03.2024 08:40:00 | 25 мин | 1.0 ед. (без тарировки) "
                    "| 2.4 ед./ч (без тарировки)"}));
    // The driving-quality sensor has no fuel level, so its trips and stops go to the tabs without
    // fuel columns: 08:00–08:06 is six minutes.
    EXPECT_EQ(Show(table(T::kTripsWithoutFuel)),
              (Rows{"[Стиль]", "Итого с 01.03.2024 08:00:00 | 01.03.2024 12:00:00 | 06 мин",
                    "01.03.2024 08:00:00 | 01.03.2024 08:06:00 | 06 мин"}));
    EXPECT_EQ(Show(table(T::kStopsWithoutFuel)),
              (Rows{"[Стиль]", "Итого с 01.03.2024 08:00:00 | 01.03.2024 12:00:00 | 14 мин",
                    "01.03.2024 08:06:00 | 01.03.2024 08:20:00 | 14 мин"}));
}

TEST_F(WholeObject, FuelReportsOfBothLevelSensors) {
    // The refuel is the rise from 96 at 08:20 to 150 at 08:30: 54 raw units. Its last cell is
    // empty.
    EXPECT_EQ(
        Show(table(T::kRefuels)),
        (Rows{"[Бак]", "01.03.2024 08:20:00 | 01.03.2024 08:30:00 | 54.0 ед. (без тарировки) | ",
              "[Доп. бак]", "[Нет]"}));
    EXPECT_EQ(Show(table(T::kDrains)), (Rows{"[Бак]", "[Нет]", "[Доп. бак]", "[Нет]"}));
    // The trips' 4 units stand for the consumption of the first, which has no table; the second
    // falls from 20 to 18 litres through its table in an hour.
    EXPECT_EQ(
        Show(table(T::kConsumption)),
        (Rows{"[Бак]", "Общий расход топлива | 4.0 ед. (без тарировки) | 4.0 ед. (без тарировки)",
              "Средний расход топлива | 6.0 ед./ч (без тарировки) | 6.0 ед./ч (без тарировки)",
              "[Доп. бак]", "Общий расход топлива | 2.0 л | 2.0 л",
              "Средний расход топлива | 2.0 л/ч | 2.0 л/ч"}));
    // The first data row, the sensor's heading, carries the green header colour.
    EXPECT_EQ(table(T::kRefuels).row(1).colour, kGreenHeader);
}

TEST_F(WholeObject, DrivingQualityAndEmergencies) {
    // Potholes 0, 2, 3, 0, -, 1: 3 before the reset and 1 after it.
    EXPECT_EQ(Show(table(T::kDrivingQuality)),
              (Rows{"[Бак]", "Попадание в ямы | 4", "Резкие ускорения | 1", "Резкие торможения | 1",
                    "Резкие повороты | 0", "[Стиль]", "Попадание в ямы | 4", "Резкие ускорения | 0",
                    "Резкие торможения | 0", "Резкие повороты | 0"}));
    // The only emergency record, at 08:15, gives the one rollover row; the sensor without one
    // lists "[Нет]".
    EXPECT_EQ(Show(table(T::kEmergencies)),
              (Rows{"[Бак]", "Переворот автомобиля | 01.03.2024 08:15:00", "[Стиль]", "[Нет]"}));
}

TEST_F(WholeObject, EventReports) {
    EXPECT_EQ(Show(table(T::kPassengers)),
              (Rows{"01.03.2024 08:00:00 | 01.03.2024 12:00:00 | 4 ч 00 мин",
                    "[Салон (пассажиров за период - 2)]",
                    "01.03.2024 08:00:00 | 01.03.2024 08:20:00 | 20 мин"}));
    // The jammer signal is on from the 1 at 08:05 until the 0 at 08:20: fifteen minutes.
    EXPECT_EQ(Show(table(T::kJammer)),
              (Rows{"[Подавитель]", "01.03.2024 08:05:00 | 01.03.2024 08:20:00 | 15 мин"}));
    // Both records with value 1, at 08:25 and 08:45, count as unloadings; the 0 at 08:05 does not.
    EXPECT_EQ(Show(table(T::kContainers)), (Rows{"[Контейнер (Всего выгрузок: 2)]",
                                                 "01.03.2024 08:25:00", "01.03.2024 08:45:00"}));
    EXPECT_EQ(Show(table(T::kTiltOutput1)),
              (Rows{"[Кузов]", "01.03.2024 08:00:00 | 01.03.2024 09:00 | 30 мин | Включен",
                    "01.03.2024 08:00:00 | 01.03.2024 09:00:00 | 30 мин | Выключен",
                    "01.03.2024 08:00:00 | 01.03.2024 08:30:00 | 30 мин | Выключен",
                    "01.03.2024 08:30:00 | 01.03.2024 09:00:00 | 30 мин | Включен",
                    "01.03.2024 09:00:00 | 01.03.2024 09:00:00 | < 1 мин | Выключен"}));
    EXPECT_EQ(Show(table(T::kTiltOutput2)),
              (Rows{"[Кузов]", "01.03.2024 08:00:00 | 01.03.2024 09:00 | < 1 мин | Включен",
                    "01.03.2024 08:00:00 | 01.03.2024 09:00:00 | 1 ч 00 мин | Выключен",
                    "01.03.2024 08:00:00 | 01.03.2024 09:00:00 | 1 ч 00 мин | Выключен"}));
    EXPECT_EQ(Show(table(T::kEngineHoursOutput)),
              (Rows{"[Двигатель]", "01.03.2024 08:00:00 | 01.03.2024 09:00 | 1 ч 00 мин | Включен",
                    "01.03.2024 08:00:00 | 01.03.2024 09:00:00 | < 1 мин | Выключен",
                    "01.03.2024 08:00:00 | 01.03.2024 09:00:00 | 1 ч 00 мин | Включен"}));
    // State 5 then 0: output 1 and input 1 were on for half an hour, output 2 and input 2 never.
    for (ReportTab tab : {T::kDiscreteOutput1, T::kDiscreteInput1}) {
        const Rows rows = Show(table(tab));
        // A heading and four rows; only rows[3], the span between the two records, is checked.
        ASSERT_EQ(rows.size(), 5u);
        EXPECT_EQ(rows[0], "[Входы]");
        EXPECT_EQ(rows[3], "01.03.2024 08:00:00 | 01.03.2024 08:30:00 | 30 мин | Включен");
    }
    for (ReportTab tab : {T::kDiscreteOutput2, T::kDiscreteInput2})
        EXPECT_EQ(Show(table(tab))[3],
                  "01.03.2024 08:00:00 | 01.03.2024 08:30:00 | 30 мин | Выключен");
    // Output 1 of the refrigerator stays on through the records at 08:00 and 09:00 and goes off
    // with the 0 at 10:00: two hours.
    EXPECT_EQ(Show(table(T::kTemperatureOutput1))[3],
              "01.03.2024 08:00:00 | 01.03.2024 10:00:00 | 2 ч 00 мин | Включен");
    // Output 2 of the drum is off from the first record at 08:00 until the record at 08:30.
    EXPECT_EQ(Show(table(T::kRotationOutput2))[3],
              "01.03.2024 08:00:00 | 01.03.2024 08:30:00 | 30 мин | Выключен");
}

TEST_F(WholeObject, ChartSeriesAndAxes) {
    // f = 150 (the raw level), m = -20 (the temperature sensor): axis minimum -22, bands at 180
    // and -26.
    const ChartRange& range = report.chart.range;
    // The raw level 150 is the largest plotted value, and the other lines are scaled to reach it.
    EXPECT_EQ(range.top, 150);
    EXPECT_EQ(range.bottom, -20);
    EXPECT_EQ(range.axisMinimum, -22);
    EXPECT_EQ(range.bandOn, 180);
    EXPECT_EQ(range.bandOff, -26);

    struct Expected {
        std::string title;
        SeriesKind kind;
        size_t points;
    } expected[] = {
        {"Уровень Бак (x1)", SeriesKind::kLine, 6},
        {"Температура Бак", SeriesKind::kLine, 5},
        {"Движение Бак", SeriesKind::kBand, 5},
        {"Ямы Бак (x50)", SeriesKind::kLine, 6},  // five counts and the step down to 0
        {"Опрокидывание Бак", SeriesKind::kPoints, 1},
        {"Уровень Доп. бак (x1)", SeriesKind::kLine, 3},  // its litres as they are
        {"Присутствие Салон", SeriesKind::kBand, 4},
        {"Пассажиры Салон (x75)", SeriesKind::kLine, 4},
        {"Угол Кузов (x5)", SeriesKind::kLine, 3},
        {"Выход 1 Кузов", SeriesKind::kBand, 3},
        {"Выгрузка Контейнер", SeriesKind::kPoints, 2},
        {"t Холодильник (x30)", SeriesKind::kLine, 3},
        {"Вход 1 Входы", SeriesKind::kBand, 2},
        {"Выход 2 Ковш", SeriesKind::kBand, 2},
        {"Сигнал Подавитель", SeriesKind::kBand, 3},
        {"Обороты Барабан (x12)", SeriesKind::kLine, 3},
        {"Мотор Двигатель", SeriesKind::kBand, 2},
        {"Ямы Стиль (x37)", SeriesKind::kLine, 3},
    };
    const auto& series = report.chart.series;
    ASSERT_EQ(series.size(), std::size(expected));
    for (size_t k = 0; k < series.size(); ++k) {
        EXPECT_EQ(series[k].title, expected[k].title) << k;
        EXPECT_EQ(series[k].kind, expected[k].kind) << expected[k].title;
        EXPECT_EQ(series[k].size(), expected[k].points) << expected[k].title;
    }
    // Six points from five records: the 97 between 98 and 96 is an extra point.
    EXPECT_EQ(series[0].y, (std::vector<float>{100, 98, 97, 96, 150, 150}));
    EXPECT_EQ(series[1].axis, SeriesAxis::kRight);
    EXPECT_EQ(series[3].y, (std::vector<float>{0, 100, 150, 0, 0, 50}));
    EXPECT_EQ(series[5].y, (std::vector<float>{20, 19, 18}));
    // A band is drawn between bandOff (-26) and bandOn (180): the output's off, on, off becomes
    // -26, 180, -26.
    EXPECT_EQ(series[9].y, (std::vector<float>{-26, 180, -26}));
    // The unloading points sit at 75, half of 150.
    EXPECT_EQ(series[10].y, (std::vector<float>{75, 75}));
    // Temperatures -20, -18, 5 times the x30 scale give -600, -540, 150.
    EXPECT_EQ(series[11].y, (std::vector<float>{-600, -540, 150}));
    EXPECT_EQ(series[12].y, (std::vector<float>{180, -26}));
    EXPECT_TRUE(series[15].stairs);
    // Rotations -10, 12, 12 times x12 give -120, 144, 144, drawn as stairs.
    EXPECT_EQ(series[15].y, (std::vector<float>{-120, 144, 144}));
    // The series info keeps the raw minimum, -20, not the scaled -600.
    EXPECT_EQ(report.chart.infos[11].minimum, -20);
    EXPECT_FALSE(report.noChartData);

    // The time axis spans the requested period, not just the records.
    EXPECT_EQ(report.axes.bottom, (AxisRange{kMorning.from, kMorning.to}));
    EXPECT_EQ(report.axes.left, (AxisRange{-22, 165}));
    EXPECT_TRUE(report.axes.rightVisible);
}

TEST_F(Assembly, VirtualFuelSumOfAMemberWithoutReportsOfItsOwn) {
    folder.setThresholds(1, 15, 15, 50, 0, 1);
    folder.addSensor(1, 1401, 14, "Левый");
    folder.addSensor(1, 1402, 14, "Правый");
    folder.addReport(1, 1401, 2);
    // The member list is two six-digit serials joined. The report row below refers to the virtual
    // parameter by its id 100, with serial 0.
    folder.addVirtualSensor(1, 1, "Оба бака", "001401001402", 11);
    folder.addVirtualParameter(1, 100, 1, 1, 1, "Сумма топлива", 1);
    // Graph 0: this parameter draws no line, so the chart has one series.
    folder.addVirtualParameter(1, 101, 1, 1, 2, "Среднее значение", 0);
    folder.addReport(1, 0, 2, 100);
    folder.addRecords(14, 1401, ArchiveTable::kFuelShort,
                      {{"01.03.2024 08:00", 10, 50.0},
                       {"01.03.2024 08:10", 10, 48.0},
                       {"01.03.2024 08:20", 10, 46.0}});
    folder.addRecords(14, 1402, ArchiveTable::kFuelShort,
                      {{"01.03.2024 08:00", 10, 30.0},
                       {"01.03.2024 08:10", 10, 30.0},
                       {"01.03.2024 08:20", 10, 29.0}});
    // The sum is 50 + 30, 48 + 30, 46 + 29 = 80, 78, 75. It fell 5 units in 20 minutes, 15 an
    // hour; the left tank fell 4, 12 an hour.
    ASSERT_EQ(assemble(), ReportResult::kOk);
    // The right tank is read for the sum only: no section of its own. Neither tank has a table:
    // their levels and their sum are no litres.
    EXPECT_EQ(
        Show(report.tabs.table(T::kConsumption)),
        (Rows{"[Левый]", "Общий расход топлива | 4.0 ед. (без тарировки) | 4.0 ед. (без тарировки)",
              "Средний расход топлива | 12.0 ед./ч (без тарировки) | 12.0 ед./ч (без тарировки)",
              "[Сумма топлива]",
              "Общий расход топлива | 5.0 ед. (без тарировки) | 5.0 ед. (без тарировки)",
              "Средний расход топлива | 15.0 ед./ч (без тарировки) | 15.0 ед./ч (без тарировки)"}));
    EXPECT_EQ(Show(report.tabs.table(T::kRefuels)),
              (Rows{"[Левый]", "[Нет]", "[Сумма топлива]", "[Нет]"}));
    ASSERT_EQ(report.chart.series.size(), 1u);
    EXPECT_EQ(report.chart.series[0].title, "Сумма топлива (x1)");
    EXPECT_EQ(report.chart.series[0].y, (std::vector<float>{80, 78, 75}));
    EXPECT_EQ(report.chart.range.top, 80);
}

// "01.03.2024 hh:nn", `minutes` after 08:00.
std::string MorningAt(int minutes) {
    char text[32];
    std::snprintf(text, sizeof text, "01.03.2024 %02d:%02d", 8 + minutes / 60, minutes % 60);
    return text;
}

// A morning of a vehicle recorded every five minutes: parked until 08:20, an hour's drive on a
// rough road (the level sloshing by 8 l either way about a fall of 20 l), then between 09:25 and
// 09:30 a thief takes 30 l. Levels in tenths of a litre for a table of 1000 → 100 l.
std::vector<std::vector<store::SqlValue>> RoughMorning(double startLitres, bool theft) {
    std::vector<std::vector<store::SqlValue>> rows;
    for (int m = 0; m <= 120; m += 5) {
        double litres = startLitres;
        // The fall grows by a third of a litre a minute up to 60 minutes, 20 l in all, from 09:20
        // on.
        if (m > 20) litres -= std::min(m - 20, 60) / 3.0;
        // Every other record between 08:25 and 09:15 swings 8 l up or down. For example m = 30: 90
        // − 10 / 3 + 8 ≈ 94.7 l, stored as 946.7.
        if (m > 20 && m < 80) litres += (m / 5) % 2 == 0 ? 8 : -8;
        // From m = 90, 09:30, the level is 30 l lower: at 90 litres to start, 90 − 20 − 30 = 40 l,
        // stored as 400.
        if (theft && m >= 90) litres -= 30;
        rows.push_back({MorningAt(m), int64_t{5}, litres * 10});
    }
    return rows;
}

// The drive as a driving-quality sensor beside the tank records it, two minutes off its clock.
std::vector<std::vector<store::SqlValue>> RoughMorningRide() {
    std::vector<std::vector<store::SqlValue>> rows;
    // Moving while 20 < m < 80, i.e. from 08:22 to 09:17; the record at 09:22 is the first of the
    // stop.
    for (int m = 2; m <= 122; m += 5)
        rows.push_back({MorningAt(m), int64_t{m > 20 && m < 80 ? 1 : 0}, int64_t{0}, int64_t{0},
                        int64_t{0}, int64_t{0}});
    return rows;
}

// Raw 1000 reads as 100 l, so the stored tenths of a litre read back as litres.
const std::vector<store::CalibrationPoint> kHundredLitres = {{0, 0.0}, {1000, 100.0}};

// A tank that stores its levels only takes the trips and stops from the vehicle's
// driving-quality sensor, whose own reports are not even shown: the sloshing drive is no drain,
// and the theft after it is measured from the level the drive arrived with.
TEST_F(Assembly, ALevelOnlyTankStopsWhereTheVehiclesOtherSensorSaysItStands) {
    // With no rules row, the tank rules apply, as "no row of rules" in the rules test shows.
    folder.sql("DELETE FROM ObjFuelRules;");  // the tank rules, the default
    folder.addSensor(1, 1401, 14, "Бак", kHundredLitres);
    folder.addReport(1, 1401, 2);
    folder.addSensor(1, 6801, 68, "Стиль");
    folder.addRecords(14, 1401, ArchiveTable::kFuelShort, RoughMorning(90, true));
    folder.addRecords(68, 6801, ArchiveTable::kRide, RoughMorningRide());
    ASSERT_EQ(assemble(), ReportResult::kOk);
    const ReportTable& drains = report.tabs.table(T::kDrains);
    // The heading and one drain: the sloshing of the drive gives none.
    ASSERT_EQ(Show(drains).size(), 2u) << testing::PrintToString(Show(drains));
    // Row 2 is the drain, below the header at row 0 and the heading at row 1.
    EXPECT_EQ(drains.cell(2, 0), "01.03.2024 09:30:00");
    EXPECT_NEAR(std::stod(std::string(drains.cell(2, 2))), 30, 1.5);
    EXPECT_EQ(Show(report.tabs.table(T::kRefuels)), (Rows{"[Бак]", "[Нет]"}));
}

// Two tanks and their sum: the sum lists the theft from one tank as it was, and uses what the
// two used. A sum of a tank in litres and one in raw readings is not added, and says so.
TEST_F(Assembly, ASumOfTanksAddsUpItsTanksFindingsInOneUnit) {
    // Each pass builds its own folder; in the second, the right tank has no calibration and so
    // stays in raw units.
    for (const bool mixed : {false, true}) {
        SCOPED_TRACE(mixed ? "one tank uncalibrated" : "both in litres");
        test::ProgramFolder f;
        f.addObject(1, "Камаз", "tank");
        f.addSensor(1, 1401, 14, "Левый", kHundredLitres);
        f.addSensor(1, 1402, 14, "Правый",
                    mixed ? std::vector<store::CalibrationPoint>{} : kHundredLitres);
        f.addSensor(1, 6801, 68, "Стиль");
        f.addReport(1, 1401, 2);
        f.addReport(1, 1402, 2);
        f.addVirtualSensor(1, 1, "Оба бака", "001401001402", 11);
        f.addVirtualParameter(1, 100, 1, 1, 1, "Сумма уровней топлива", 0);
        f.addReport(1, 0, 2, 100);
        f.addRecords(14, 1401, ArchiveTable::kFuelShort, RoughMorning(90, true));
        f.addRecords(14, 1402, ArchiveTable::kFuelShort, RoughMorning(70, false));
        f.addRecords(68, 6801, ArchiveTable::kRide, RoughMorningRide());
        ObjectReport r;
        ASSERT_EQ(AssembleObjectReport(f.paths, {1, kMorning, true, false, false, {}}, r),
                  ReportResult::kOk);
        const Rows drains = Show(r.tabs.table(T::kDrains));
        const Rows consumption = Show(r.tabs.table(T::kConsumption));
        // Rows: the left heading and its theft, the right heading and "[Нет]", then the sum's
        // heading and its one row.
        ASSERT_EQ(drains.size(), 6u) << testing::PrintToString(drains);
        EXPECT_EQ(drains[3], "[Нет]");
        EXPECT_EQ(drains[4], "[Сумма уровней топлива]");
        if (mixed) {
            const std::string note = "[Не суммируется: одни баки в литрах, другие без тарировки]";
            EXPECT_EQ(drains[5], note);
            EXPECT_EQ(Show(r.tabs.table(T::kRefuels)).back(), note);
            EXPECT_EQ(consumption.back(), note);
            continue;
        }
        // The theft from the left tank, as the left tank lists it.
        EXPECT_EQ(drains[5], drains[1]);
        // "Без учета сливов" of the sum: the two tanks' together.
        const ReportTable& table = r.tabs.table(T::kConsumption);
        // Each consumption section takes three table rows (heading, total, average). Section s's
        // total is row s * 3 + 2, so the sum's, section 2, is row 8; column 2 is the consumption
        // without drains.
        const auto withoutDrains = [&](size_t section) {
            return std::stod(std::string(table.cell(section * 3 + 2, 2)));
        };
        EXPECT_EQ(consumption[6], "[Сумма уровней топлива]");
        // 0.11 leaves room for the rounding of three printed figures.
        EXPECT_NEAR(withoutDrains(2), withoutDrains(0) + withoutDrains(1), 0.11);
        // 20 l burnt from each tank, give or take the sloshing of so few records; the theft
        // is none of it.
        EXPECT_NEAR(withoutDrains(2), 40, 6);
    }
}

// The hours a sensor was dark are counted on all it recorded in the period: its archive tables
// merged, a level's gap marker a record like any other. Each fuel sensor's consumption section
// ends with them; a sensor without such a hole gets no line.
TEST_F(Assembly, TheConsumptionOfATankEndsWithItsHolesOfMoreThanAnHour) {
    folder.sql("DELETE FROM ObjFuelRules;");  // the tank rules: the riding tank's movement is read
    folder.addSensor(1, 1401, 14, "Бак", kHundredLitres);
    folder.addReport(1, 1401, 2);
    folder.addSensor(1, 1501, 15, "Доп. бак", kHundredLitres);
    folder.addReport(1, 1501, 2);
    folder.addSensor(1, 1402, 14, "Запасной", kHundredLitres);
    folder.addReport(1, 1402, 2);
    std::vector<std::vector<store::SqlValue>> level, riding, steady;
    // Records every ten minutes from 08:00 to 12:00.
    for (int m = 0; m <= 240; m += 10) {
        // Dark from 09:00 to 11:10 but for the gap marker at 09:50: one hole of 80 minutes.
        if (m <= 60 || m == 110 || m >= 190)
            level.push_back({MorningAt(m), int64_t{5}, m == 110 ? -2.0 : 500.0});
        // The riding tank's levels dark from 08:30 to 11:00, its ride records at 09:20 and 10:10.
        if (m <= 30 || m >= 180)
            riding.push_back({MorningAt(m), int64_t{5}, int64_t{0}, int64_t{0}, 500.0});
        // The spare tank records all 25 times and so never has a hole.
        steady.push_back({MorningAt(m), int64_t{5}, 500.0});
    }
    folder.addRecords(14, 1401, ArchiveTable::kFuelShort, level);
    folder.addRecords(15, 1501, ArchiveTable::kFuel, riding);
    folder.addRecords(15, 1501, ArchiveTable::kRide,
                      {{MorningAt(0), 0, 0, 0, 0, 0},
                       {MorningAt(80), 0, 0, 0, 0, 0},
                       {MorningAt(130), 0, 0, 0, 0, 0},
                       {MorningAt(240), 0, 0, 0, 0, 0}});
    folder.addRecords(14, 1402, ArchiveTable::kFuelShort, steady);
    ASSERT_EQ(assemble(), ReportResult::kOk);
    const Rows consumption = Show(report.tabs.table(T::kConsumption));
    // The first tank's section has four rows with its hole line; the other two have three each: 4
    // + 3 + 3 = 10.
    ASSERT_EQ(consumption.size(), 10u) << testing::PrintToString(consumption);
    EXPECT_EQ(consumption[0], "[Бак]");
    EXPECT_EQ(consumption[3], "Нет данных более часа: 1 раз, всего 1 ч 20 мин |  | ");
    // 08:30, 09:20, 10:10, 11:00: fifty minutes at most without a record.
    EXPECT_EQ(consumption[4], "[Доп. бак]");
    EXPECT_EQ(consumption[7], "[Запасной]");
    // One findings entry per fuel sensor, in the order they were added.
    EXPECT_EQ(report.findings.size(), 3u);
    EXPECT_EQ(report.findings[0].longHoleTotals().count, 1u);
    EXPECT_EQ(report.findings[1].longHoleTotals().count, 0u);
    EXPECT_EQ(report.findings[2].longHoleTotals().count, 0u);
}

// Two seats of a virtual passenger sensor, 3 boardings between them.
void AddSalon(test::ProgramFolder& folder) {
    // Boardings: the front seat goes 1, 0, 1 and the back seat 0, 1, which makes the 3 counted.
    folder.addSensor(1, 1901, 19, "Перед");
    folder.addSensor(1, 1902, 19, "Зад");
    folder.addVirtualSensor(1, 7, "Салон", "001901001902", 19);
    folder.addRecords(19, 1901, ArchiveTable::kPassenger,
                      {{"01.03.2024 08:00", 1}, {"01.03.2024 08:10", 0}, {"01.03.2024 08:20", 1}});
    folder.addRecords(19, 1902, ArchiveTable::kPassenger,
                      {{"01.03.2024 08:00", 0}, {"01.03.2024 08:10", 1}});
}

TEST_F(Assembly, VirtualPassengersCountTheirBoardings) {
    AddSalon(folder);
    folder.addVirtualParameter(1, 200, 7, 1, 1, "Сумма присутствующих пассажиров", 1);
    folder.addVirtualParameter(1, 201, 7, 2, 1, "Общее количество пассажиров", 1);
    // The report row refers to the presence sum, id 200, yet the table counts the boardings.
    folder.addReport(1, 0, 1, 200);
    ASSERT_EQ(assemble(), ReportResult::kOk);
    EXPECT_EQ(report.tabs.visibleTabs(), std::vector{T::kPassengers});
    EXPECT_EQ(Show(report.tabs.table(T::kPassengers)),
              (Rows{"01.03.2024 08:00:00 | 01.03.2024 12:00:00 | 4 ч 00 мин",
                    "[Сумма присутствующих пассажиров (пассажиров за период - 3)]"}));
    ASSERT_EQ(report.chart.series.size(), 2u);
    // The sums end with the shorter member: presence 1, 1 (f = 10, scale 10 / 2); counts 1, 2
    // (scale 10 / 3).
    EXPECT_EQ(report.chart.series[0].title, "Сумма присутствующих пассажиров (x5)");
    // Presence 1 and 1 at the x5 scale give 5 and 5.
    EXPECT_EQ(report.chart.series[0].y, (std::vector<float>{5, 5}));
    EXPECT_EQ(report.chart.series[1].title, "Общее количество пассажиров (x3)");
    // Counts 1 and 2 at x3 give 3 and 6.
    EXPECT_EQ(report.chart.series[1].y, (std::vector<float>{3, 6}));
    EXPECT_TRUE(report.chart.series[1].stairs);
}

// The count's report needs the members' running boardings though no line of the chart does.
TEST_F(Assembly, AVirtualCountWithAReportAndNoChartLineCountsItsBoardings) {
    AddSalon(folder);
    // Graph 0 for both parameters: no chart line at all.
    folder.addVirtualParameter(1, 200, 7, 1, 1, "Сумма присутствующих пассажиров", 0);
    folder.addVirtualParameter(1, 201, 7, 2, 1, "Всего вошло", 0);
    folder.addReport(1, 0, 1, 201);
    ASSERT_EQ(assemble(), ReportResult::kOk);
    EXPECT_EQ(report.tabs.visibleTabs(), std::vector{T::kPassengers});
    EXPECT_EQ(Show(report.tabs.table(T::kPassengers)),
              (Rows{"01.03.2024 08:00:00 | 01.03.2024 12:00:00 | 4 ч 00 мин",
                    "[Всего вошло (пассажиров за период - 3)]"}));
    EXPECT_TRUE(report.chart.series.empty());
}

TEST_F(Assembly, AFuelTemperatureChartedAloneIsMedianFilteredToo) {
    folder.addSensor(1, 1401, 14, "Бак");
    folder.addChart(1, 1401, 2, "Температура");
    std::vector<std::vector<store::SqlValue>> rows;
    // Times 08:10 to 08:29. The temperature is 20 in every record but the sixth, which holds 90.
    for (int m = 0; m < 20; ++m)
        rows.push_back({"01.03.2024 08:" + std::to_string(10 + m), m == 5 ? 90 : 20, 40.0});
    folder.addRecords(14, 1401, ArchiveTable::kFuelShort, rows);
    ASSERT_EQ(assemble(), ReportResult::kOk);
    ASSERT_EQ(report.chart.series.size(), 1u);
    EXPECT_EQ(report.chart.series[0].y, std::vector<float>(20, 20.0f));  // the spike is gone
}

TEST_F(Assembly, ObjectWithoutSensorsShowsNothing) {
    ASSERT_EQ(assemble(), ReportResult::kOk);
    EXPECT_TRUE(report.sensors.empty());
    EXPECT_TRUE(report.tabs.visibleTabs().empty());
    EXPECT_EQ(report.tabs.active(), std::nullopt);
    EXPECT_TRUE(report.chart.series.empty());
    EXPECT_TRUE(report.noChartData);
    // With nothing to plot the left axis falls back to -1 to 11.
    EXPECT_EQ(report.axes.left, (AxisRange{-1, 11}));
}

TEST_F(Assembly, ReportsWithoutRecordsInThePeriodWriteNothing) {
    folder.addSensor(1, 1501, 15, "Бак");
    for (int r : {1, 2, 3}) folder.addReport(1, 1501, r);
    // The only record is a day after the period, so no report has a row.
    folder.addRecords(15, 1501, ArchiveTable::kFuel, {{"02.03.2024 08:00", 20, 1, 2, 100.0}});
    ASSERT_EQ(assemble(), ReportResult::kOk);
    EXPECT_TRUE(report.tabs.visibleTabs().empty());
    for (ReportTab tab : AllReportTabs()) EXPECT_TRUE(report.tabs.table(tab).hasOnlyHeader());
}

TEST_F(Assembly, ThresholdsOfThePresentKindsOrTheDefaults) {
    struct Case {
        std::vector<int> codes;
        bool row;
        ObjectThresholds expected;
    } cases[] = {
        {{15}, false, {{15, 15, 50, 9}, 1}},
        {{15, 19}, true, {{20, 25, 60, 9}, 4}},  // FWindow 16 is out of range: the default
        {{19}, true, {{15, 15, 50, 9}, 4}},      // PsgInt alone is column 0
        {{51}, true, {{15, 15, 50, 9}, 1}},      // neither kind: nothing is read
    };
    for (const Case& c : cases) {
        test::ProgramFolder f;
        f.addObject(1, "Камаз");
        uint32_t serial = 1;
        // Serials 1, 2, … in the order of the codes.
        for (int code : c.codes) f.addSensor(1, serial++, code, "Датчик");
        if (c.row)
            f.setThresholds(1, 20, 25, 60, 16, 4);
        else
            f.sql("DELETE FROM ObjConfig;");
        std::vector<SensorListRow> sensors;
        ReportConfig config;
        ASSERT_EQ(ReadReportConfig(f.paths, 1, true, sensors, config), store::ObjectsResult::kOk);
        const ObjectThresholds& t = config.thresholds;
        EXPECT_EQ(t.fuel.up, c.expected.fuel.up) << c.codes.size();
        EXPECT_EQ(t.fuel.down, c.expected.fuel.down);
        EXPECT_EQ(t.fuel.rdown, c.expected.fuel.rdown);
        EXPECT_EQ(t.fuel.window, c.expected.fuel.window);
        EXPECT_EQ(t.psgInt, c.expected.psgInt) << c.codes.front();
    }
}

// The rules of finding refuellings and drains are the earlier ones only where the object says so;
// anything else, a database made before the choice included, means the default rules.
TEST_F(Assembly, TheRulesOfFindingRefuellingsAreTheObjectsOwnChoice) {
    using analysis::FuelEventRules;
    struct Case {
        const char* what;
        const char* stored;
        std::vector<const char*>
            changes;  // SQL run on the main database after the object is stored
        FuelEventRules rules;
    } cases[] = {
        {"the earlier rules", "classic", {}, FuelEventRules::kClassic},
        {"no row of rules", "", {}, FuelEventRules::kTank},
        {"the default by name", "tank", {}, FuelEventRules::kTank},
        {"a text of no rules", "прежние", {}, FuelEventRules::kTank},
        {"NULL", "classic", {"UPDATE ObjFuelRules SET Rules=NULL;"}, FuelEventRules::kTank},
        {"another object's rules",
         "classic",
         {"UPDATE ObjFuelRules SET ObjID=2;"},
         FuelEventRules::kTank},
        {"no row of thresholds", "classic", {"DELETE FROM ObjConfig;"}, FuelEventRules::kTank},
        {"no table",
         "classic",
         {"DROP TRIGGER ObjFuelRulesOfDeletedObject;", "DROP TABLE ObjFuelRules;"},
         FuelEventRules::kTank},
    };
    // Each case uses a fresh folder; the changes run after the object and its sensor are stored.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::ProgramFolder f;
        f.addObject(1, "Камаз", c.stored);
        f.addSensor(1, 1501, 15, "Бак");
        for (const char* change : c.changes) f.sql(change);
        std::vector<SensorListRow> sensors;
        ReportConfig config;
        ASSERT_EQ(ReadReportConfig(f.paths, 1, true, sensors, config), store::ObjectsResult::kOk);
        EXPECT_EQ(config.thresholds.fuel.rules, c.rules);
        // The rise threshold stays 15 in every case, even where the ObjConfig row is gone.
        EXPECT_EQ(config.thresholds.fuel.up, 15);
    }
}

TEST_F(Assembly, TheActiveTabStaysWhileShownElseTheFirstShown) {
    folder.addSensor(1, 4201, 42, "Подавитель");
    folder.addSensor(1, 1901, 19, "Салон");
    folder.addReport(1, 4201, 1);
    folder.addReport(1, 1901, 1);
    // The second jammer record falls on 02.03, the period of the last assembly.
    folder.addRecords(42, 4201, ArchiveTable::kDetector,
                      {{"01.03.2024 08:00", 1}, {"02.03.2024 08:00", 1}});
    folder.addRecords(19, 1901, ArchiveTable::kPassenger, {{"01.03.2024 08:00", 1}});
    ASSERT_EQ(assemble(), ReportResult::kOk);
    // The first assembly showed both tabs; passengers is chosen here and must survive the next
    // one.
    report.tabs.activate(T::kPassengers);
    ASSERT_EQ(assemble(), ReportResult::kOk);
    EXPECT_EQ(report.tabs.active(), T::kPassengers);
    // In the day of 02.03 only the jammer has a record, so passengers is no longer shown and the
    // active tab moves to the first one shown.
    ASSERT_EQ(assemble({When("02.03.2024 00:00"), When("03.03.2024 00:00")}), ReportResult::kOk);
    EXPECT_EQ(report.tabs.visibleTabs(), std::vector{T::kJammer});
    EXPECT_EQ(report.tabs.active(), T::kJammer);
}

TEST_F(Assembly, TheSensorListShownIsKeptUnlessReloaded) {
    folder.addSensor(1, 4201, 42, "Подавитель");
    folder.addSensor(1, 1901, 19, "Салон");
    folder.addReport(1, 4201, 1);
    folder.addReport(1, 1901, 1);
    FillTables(folder, 42, 4201);
    FillTables(folder, 19, 1901);
    ASSERT_EQ(assemble(), ReportResult::kOk);
    // The jammer sensor, added first, is dropped from the shown list.
    report.sensors.erase(report.sensors.begin());
    // Without reloading, the assembly works from the list shown, so only the passengers tab stays.
    ASSERT_EQ(assemble(kMorning, false), ReportResult::kOk);
    EXPECT_EQ(report.tabs.visibleTabs(), std::vector{T::kPassengers});
    ASSERT_EQ(assemble(kMorning, true), ReportResult::kOk);
    // Reloading reads both sensors back from the main database.
    EXPECT_EQ(report.sensors.size(), 2u);
}

// A writer can take the main database: the assembly left no transaction or lock behind.
void ExpectMainDatabaseFree(const test::ProgramFolder& folder) {
    store::Connection db;
    ASSERT_EQ(db.open(folder.paths.mainDatabase()), SQLITE_OK);
    store::Transaction tx(db);
    EXPECT_EQ(tx.begin(), SQLITE_OK);
    EXPECT_EQ(db.exec("UPDATE Objects SET Chan=2;"), SQLITE_OK);
    EXPECT_EQ(tx.commit(), SQLITE_OK);
}

// Each failure test starts from a good assembly with two tabs shown, so it can tell that the
// failure cleared them.
class AssemblyFailure : public Assembly {
  protected:
    void SetUp() override {
        Assembly::SetUp();
        folder.addSensor(1, 4201, 42, "Подавитель");
        folder.addSensor(1, 1901, 19, "Салон");
        folder.addReport(1, 4201, 1);
        folder.addReport(1, 1901, 1);
        FillTables(folder, 42, 4201);
        FillTables(folder, 19, 1901);
        ASSERT_EQ(assemble(), ReportResult::kOk);
        ASSERT_EQ(report.tabs.visibleTabs().size(), 2u);
    }
};

TEST_F(AssemblyFailure, AMissingSensorFileIsSkipped) {
    std::filesystem::remove(folder.sensorFile(42, 4201));
    // A missing file is not an error: the other sensor's tab is still shown.
    EXPECT_EQ(assemble(), ReportResult::kOk);
    EXPECT_EQ(report.tabs.visibleTabs(), std::vector{T::kPassengers});
}

// The file exists but is not a database, so opening it fails. The tabs and the active tab are
// cleared.
TEST_F(AssemblyFailure, AnUnreadableSensorFileFailsWithCode3) {
    std::ofstream(folder.sensorFile(42, 4201), std::ios::trunc) << "not a database of ours";
    EXPECT_EQ(assemble(), report::ReportResult::kSensorOpenFailed);
    EXPECT_TRUE(report.tabs.visibleTabs().empty());
    EXPECT_EQ(report.tabs.active(), std::nullopt);
    ExpectMainDatabaseFree(folder);
}

// The block closes this connection before the assembly opens the file again.
TEST_F(AssemblyFailure, AFailingSensorStatementFailsWithCode2) {
    {
        store::Connection db;
        ASSERT_EQ(db.open(folder.sensorFile(19, 1901)), SQLITE_OK);
        ASSERT_EQ(db.exec("DROP TABLE Passenger;"), SQLITE_OK);
    }
    // The file opens, but the statement on the dropped Passenger table fails.
    EXPECT_EQ(assemble(), report::ReportResult::kSensorDbFailed);
    EXPECT_TRUE(report.tabs.visibleTabs().empty());
    ExpectMainDatabaseFree(folder);
}

TEST_F(AssemblyFailure, TheMainDatabaseFailsWithCode1) {
    folder.sql("DROP TABLE Reports;");
    EXPECT_EQ(assemble(), report::ReportResult::kMainDbFailed);
    ExpectMainDatabaseFree(folder);
    // Without the main database the assembly fails the same way and does not create an empty one.
    std::filesystem::remove(folder.paths.mainDatabase());
    EXPECT_EQ(assemble(), report::ReportResult::kMainDbFailed);
    EXPECT_FALSE(std::filesystem::exists(folder.paths.mainDatabase()));  // not created by a report
}

}  // namespace
}  // namespace tv::report
