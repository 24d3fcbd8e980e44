#include "report/fleet_overview.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "core/codepage.h"
#include "core/journal.h"
#include "core/program_folder.h"
#include "program_folder.h"
#include "report/fleet_output.h"
#include "report/report_rows.h"
#include "support/in_english.h"

namespace tv::report {
namespace {

using analysis::ReportTab;
using analysis::ReportTable;
using core::ArchiveTable;
using test::When;
using T = ReportTab;

// A report put together table by table, as the assembly writes its tabs.
class HandReport {
  public:
    HandReport& sensor(std::string name) {
        SensorListRow row;
        row.name = std::move(name);
        report.sensors.push_back(row);
        return *this;
    }
    HandReport& section(ReportTab tab, const std::string& title) {
        table(tab).writeSection(title);
        return *this;
    }
    HandReport& row(ReportTab tab, std::vector<std::string> cells) {
        table(tab).writeRow(std::move(cells));
        return *this;
    }
    // A refuelling or a drain section as the report writes it.
    HandReport& events(ReportTab tab, const std::string& title,
                       const std::vector<analysis::FuelEvent>& found) {
        WriteFuelEventSection(table(tab), title, found);
        return *this;
    }
    HandReport& none(ReportTab tab) {
        table(tab).writeNothingFound();
        return *this;
    }
    // A fuel sensor's consumption section: its total with and without the drains.
    HandReport& consumption(const std::string& title, const std::string& with,
                            const std::string& without) {
        return section(T::kConsumption, title)
            .row(T::kConsumption, {"Общий расход топлива", with, without})
            .row(T::kConsumption, {"Средний расход топлива", "1.0 л/ч", "1.0 л/ч"});
    }
    HandReport& route(const std::string& title, const std::string& driving,
                      const std::string& parked) {
        section(T::kRoute, title);
        for (const auto& [name, value] :
             {std::pair<std::string, std::string>{"Количество поездок", "3"},
              {"Общая продолжительность поездок", driving},
              {"Максимальная продолжительность поездки", "10 мин"},
              {"Количество стоянок", "2"},
              {"Общая продолжительность стоянок", parked},
              {"Максимальная продолжительность стоянки", "10 мин"}})
            row(T::kRoute, {name, value});
        return *this;
    }
    HandReport& tripTotal(const std::string& title, const std::string& time,
                          const std::string& fuel, const std::string& rate) {
        return section(T::kTrips, title)
            .row(T::kTrips, {"Итого с 01.03.2024 00:00:00", "08.03.2024 00:00:00", time, fuel, rate});
    }

    ObjectReport report;

  private:
    ReportTable& table(ReportTab tab) {
        report.tabs.show(tab);
        return report.tabs.table(tab);
    }
};

TEST(FleetFigures, ReadOffTheReportsTabs) {
    struct Case {
        const char* what;
        HandReport report;
        FleetFigures expected;
    };
    std::vector<Case> cases;
    {
        // One tank that rides: its own sections, its route and its driving counters.
        HandReport r;
        r.sensor("Бак").consumption("Бак", "130.5 л", "100.2 л");
        r.section(T::kRefuels, "Бак")
            .row(T::kRefuels, {"01.03.2024 08:00:00", "01.03.2024 08:10:00", "50.0 л"})
            .row(T::kRefuels, {"02.03.2024 08:00:00", "02.03.2024 08:10:00", "60.5 л"});
        r.section(T::kDrains, "Бак")
            .row(T::kDrains, {"03.03.2024 02:00:00", "03.03.2024 02:10:00", "30.3 л"});
        r.route("Бак", "5 ч 07 мин", "1 ч 00 мин").tripTotal("Бак", "5 ч 07 мин", "70.0 л", "13.7 л/ч");
        r.section(T::kDrivingQuality, "Бак")
            .row(T::kDrivingQuality, {"Попадание в ямы", "4"})
            .row(T::kDrivingQuality, {"Резкие ускорения", "1"})
            .row(T::kDrivingQuality, {"Резкие торможения", "2"})
            .row(T::kDrivingQuality, {"Резкие повороты", "0"});
        FleetFigures f;
        f.fuelUsed = 100.2;
        f.refuels = 2;
        f.refuelLitres = 110.5;
        f.drains = 1;
        f.drainLitres = 30.3;
        f.drivingMinutes = 307;
        f.parkedMinutes = 60;
        f.fuelPerDrivingHour = 13.7;
        f.tripFuel = 70.0;
        f.tripMinutes = 307;
        f.drivingEvents = 7;
        cases.push_back({"one tank", std::move(r), f});
    }
    {
        // Two tanks and their sum: the sum stands for both, its members are not added again.
        HandReport r;
        r.sensor("Бак 1").sensor("Бак 2");
        r.consumption("Бак 1", "40.0 л", "40.0 л")
            .consumption("Бак 2", "20.0 л", "10.0 л")
            .consumption("Оба бака", "60.0 л", "50.0 л");
        r.section(T::kDrains, "Бак 2")
            .row(T::kDrains, {"03.03.2024 02:00:00", "03.03.2024 02:10:00", "10.0 л"})
            .section(T::kDrains, "Оба бака")
            .row(T::kDrains, {"03.03.2024 02:00:00", "03.03.2024 02:10:00", "10.0 л"});
        r.section(T::kRefuels, "Бак 1").none(T::kRefuels).section(T::kRefuels, "Оба бака").none(T::kRefuels);
        // Both ride the same trips: the fuel adds up, the time is the trips'.
        r.tripTotal("Бак 1", "2 ч 00 мин", "30.0 л", "15.0 л/ч")
            .tripTotal("Бак 2", "2 ч 00 мин", "10.0 л", "5.0 л/ч");
        FleetFigures f;
        f.fuelUsed = 50.0;
        f.drains = 1;
        f.drainLitres = 10.0;
        f.fuelPerDrivingHour = 20.0;
        f.tripFuel = 40.0;
        f.tripMinutes = 120;
        cases.push_back({"two tanks and their sum", std::move(r), f});
    }
    {
        // A tank without a calibration table reports raw units: no litres of it are added; a
        // second movement sensor's route and counters are the same vehicle's, not added.
        HandReport r;
        r.sensor("Бак").sensor("Стиль").sensor("Доп. бак");
        r.consumption("Бак", "4.0 ед. (без тарировки)", "4.0 ед. (без тарировки)")
            .consumption("Доп. бак", "2.0 л", "2.0 л");
        r.section(T::kRefuels, "Бак")
            .row(T::kRefuels, {"01.03.2024 08:20:00", "01.03.2024 08:30:00", "54.0 ед. (без тарировки)"});
        r.route("Бак", "15 мин", "25 мин").route("Стиль", "06 мин", "14 мин");
        r.section(T::kDrivingQuality, "Бак")
            .row(T::kDrivingQuality, {"Попадание в ямы", "4"})
            .section(T::kDrivingQuality, "Стиль")
            .row(T::kDrivingQuality, {"Попадание в ямы", "9"});
        FleetFigures f;
        f.fuelUsed = 2.0;
        f.drivingMinutes = 15;
        f.parkedMinutes = 25;
        f.drivingEvents = 4;
        cases.push_back({"raw units and two movement sensors", std::move(r), f});
    }
    {
        // Sensors without fuel or movement: no figure is made up.
        HandReport r;
        r.sensor("Салон").section(T::kPassengers, "Салон").none(T::kPassengers);
        cases.push_back({"nothing of the figures shown", std::move(r), FleetFigures{}});
    }
    for (const Case& c : cases) EXPECT_EQ(FiguresOf(c.report.report), c.expected) << c.what;
}

FleetRow Row(int64_t id, std::string name, double drainLitres, unsigned drains,
             std::optional<double> fuelUsed) {
    FleetRow r;
    r.objectId = id;
    r.name = std::move(name);
    r.figures.drainLitres = drainLitres;
    r.figures.drains = drains;
    r.figures.fuelUsed = fuelUsed;
    return r;
}

std::vector<std::string> Names(const std::vector<FleetRow>& rows) {
    std::vector<std::string> names;
    for (const FleetRow& r : rows) names.push_back(r.name);
    return names;
}

// A drain found across a hole is a drain like any other for the figures, and its row carries the
// hole for the night's new drains.
TEST(FleetFigures, ADrainAcrossMissingRecordsCountsAndCarriesItsHole) {
    HandReport r;
    r.sensor("Бак").consumption("Бак", "80.0 л", "30.0 л");
    analysis::FuelEvent across{When("04.03.2024 01:00"), When("04.03.2024 05:00"), 45.0};
    across.holeStart = When("04.03.2024 01:10");
    across.holeEnd = When("04.03.2024 04:50");
    r.events(T::kDrains, "Бак", {{When("03.03.2024 02:00"), When("03.03.2024 02:10"), 5.0}, across});
    const FleetFigures f = FiguresOf(r.report);
    EXPECT_EQ(f.drains, 2u);
    EXPECT_DOUBLE_EQ(f.drainLitres, 50.0);
    const std::vector<FuelEventRow> drains = DrainRowsOf(r.report);
    ASSERT_EQ(drains.size(), 2u);
    EXPECT_EQ(drains[0].holeStart, 0.0);
    EXPECT_EQ(drains[0].holeEnd, 0.0);
    EXPECT_EQ(drains[1].holeStart, When("04.03.2024 01:10"));
    EXPECT_EQ(drains[1].holeEnd, When("04.03.2024 04:50"));
    EXPECT_EQ(drains[1].end, When("04.03.2024 05:00"));
}

TEST(FleetRows, SortedDrainsFirstAndByAnyColumnEmptyFiguresLast) {
    const std::vector<FleetRow> rows = {Row(1, "Автобус", 0, 0, 10.0), Row(2, "Бензовоз", 30, 1, 50.0),
                                        Row(3, "Самосвал", 30, 2, std::nullopt),
                                        Row(4, "Тягач", 5, 1, 20.0)};
    struct Case {
        FleetColumn column;
        bool descending;
        std::vector<std::string> order;
    };
    const Case cases[] = {
        {kDefaultSortColumn, kDefaultSortDescending, {"Самосвал", "Бензовоз", "Тягач", "Автобус"}},
        {FleetColumn::kFuelUsed, false, {"Автобус", "Тягач", "Бензовоз", "Самосвал"}},
        {FleetColumn::kFuelUsed, true, {"Бензовоз", "Тягач", "Автобус", "Самосвал"}},
        {FleetColumn::kName, true, {"Тягач", "Самосвал", "Бензовоз", "Автобус"}},
    };
    for (const Case& c : cases) {
        std::vector<FleetRow> sorted = rows;
        SortFleetRows(sorted, c.column, c.descending, 0);
        EXPECT_EQ(Names(sorted), c.order) << static_cast<int>(c.column) << " " << c.descending;
    }
}

TEST(FleetRows, TotalAddsTheFiguresAndTheRateIsOverTheFuelledTrips) {
    std::vector<FleetRow> rows = {Row(1, "A", 10, 1, 100.0), Row(2, "B", 5, 2, std::nullopt),
                                  Row(3, "C", 0, 0, 50.0)};
    rows[0].figures.drivingMinutes = 60;
    rows[0].figures.fuelPerDrivingHour = 20.0;
    rows[0].figures.tripFuel = 20.0;
    rows[0].figures.tripMinutes = 60;
    rows[2].figures.drivingMinutes = 120;  // trips without fuel: no part of the rate
    rows[2].figures.drivingEvents = 3;
    const FleetFigures t = TotalOf(rows);
    EXPECT_EQ(t.fuelUsed, 150.0);
    EXPECT_EQ(t.drains, 3u);
    EXPECT_EQ(t.drainLitres, 15.0);
    EXPECT_EQ(t.drivingMinutes, 180u);
    EXPECT_EQ(t.parkedMinutes, std::nullopt);
    EXPECT_EQ(t.fuelPerDrivingHour, 20.0);
    EXPECT_EQ(t.drivingEvents, 3u);
    const auto texts = TotalTexts(t, rows.size());
    ASSERT_EQ(texts.size(), kFleetColumnCount);
    EXPECT_EQ(texts[0], "Итого: 3");
    EXPECT_EQ(texts[static_cast<size_t>(FleetColumn::kDrainLitres)], "15.0 л");
    EXPECT_EQ(texts[static_cast<size_t>(FleetColumn::kDriving)], "3 ч 00 мин");
}

// A program folder of objects with one calibrated tank each (fuel report only), records in
// March 2024.
class Fleet : public ::testing::Test {
  protected:
    static constexpr int kTank = 14;

    void addVehicle(int64_t id, const std::string& name, uint32_t serial,
                    const std::vector<std::pair<const char*, double>>& levels) {
        folder.addObject(id, name);
        folder.setThresholds(id, 15, 15, 50, 0, 1);  // unfiltered levels
        folder.addSensor(id, serial, kTank, "Бак", {{0, 0.0}, {1000, 500.0}});
        folder.addReport(id, serial, 2);
        std::vector<std::vector<store::SqlValue>> rows;
        for (const auto& [time, raw] : levels) rows.push_back({std::string(time), 15, raw});
        folder.addRecords(kTank, serial, ArchiveTable::kFuelShort, rows);
    }

    void journal(const std::vector<std::string>& lines) {
        const auto file = core::JournalFilePath(folder.paths.programFolder);
        std::filesystem::create_directories(file.parent_path());
        std::ofstream out(file, std::ios::binary);
        for (const std::string& line : lines) out << core::ToCp1251(line) << "\n";
    }

    FleetResult build(const analysis::ReportPeriod& period, core::DateTime now) {
        FleetRequest request;
        request.period = period;
        request.now = now;
        request.staleDays = 7;
        return BuildFleetOverview(folder.paths, request, stop, {}, overview);
    }

    const FleetRow& rowOf(int64_t id) {
        for (const FleetRow& r : overview.rows)
            if (r.objectId == id) return r;
        ADD_FAILURE() << "no row of object " << id;
        static const FleetRow none;
        return none;
    }

    test::ProgramFolder folder;
    std::atomic<bool> stop{false};
    FleetOverview overview;
};

const analysis::ReportPeriod kWeek{When("01.03.2024 00:00"), When("08.03.2024 00:00")};

TEST_F(Fleet, EachRowIsTheObjectsOwnReport) {
    // A tank of 500 litres over 1000 raw steps: used a little, then a drain of 100 litres.
    addVehicle(1, "Бензовоз", 100001,
               {{"01.03.2024 08:00", 800}, {"01.03.2024 09:00", 796}, {"01.03.2024 09:30", 796},
                {"01.03.2024 09:40", 596}, {"01.03.2024 10:00", 596}, {"01.03.2024 11:00", 592},
                {"01.03.2024 12:00", 592}});
    addVehicle(2, "Автобус", 100002,
               {{"02.03.2024 08:00", 600}, {"02.03.2024 09:00", 590}, {"02.03.2024 10:00", 580}});
    std::vector<std::pair<int, std::string>> order;
    ASSERT_EQ(BuildFleetOverview(folder.paths, {kWeek, When("02.03.2024 12:00"), 7, 2}, stop,
                                 [&](size_t done, size_t total) {
                                     order.push_back({static_cast<int>(done), std::to_string(total)});
                                 },
                                 overview),
              FleetResult::kOk);
    ASSERT_EQ(overview.rows.size(), 2u);
    EXPECT_EQ(order, (std::vector<std::pair<int, std::string>>{{1, "2"}, {2, "2"}}));
    for (const FleetRow& row : overview.rows) {
        ObjectReport report;
        ReportRequest request;
        request.objectId = row.objectId;
        request.period = kWeek;
        ASSERT_EQ(AssembleObjectReport(folder.paths, request, report), ReportResult::kOk);
        EXPECT_EQ(row.figures, FiguresOf(report)) << row.name;
        EXPECT_FALSE(row.failed);
        EXPECT_TRUE(row.warnings.empty()) << WarningText(row.warnings.front());
    }
    const FleetRow& truck = rowOf(1);
    EXPECT_EQ(truck.figures.drains, 1u);
    EXPECT_GT(truck.figures.drainLitres, 90.0);
    EXPECT_TRUE(truck.figures.fuelUsed.has_value());
}

TEST_F(Fleet, EveryKindOfWarningAndAFailedObjectGetTheirRows) {
    const core::DateTime now = When("20.03.2024 12:00");
    // Read at the start of the week and not since: no data for more than seven days.
    addVehicle(1, "Старый", 100001, {{"01.03.2024 08:00", 800}, {"01.03.2024 09:00", 790}});
    // Records only after the period: nothing in it, but read lately.
    addVehicle(2, "Новый", 100002, {{"19.03.2024 08:00", 800}, {"19.03.2024 09:00", 790}});
    // Its sensor file gone.
    addVehicle(3, "Без файла", 100003, {{"19.03.2024 08:00", 800}});
    std::filesystem::remove(folder.sensorFile(kTank, 100003));
    // Its sensor file is no database.
    addVehicle(4, "Сломан", 100004, {{"19.03.2024 08:00", 800}});
    std::ofstream(folder.sensorFile(kTank, 100004), std::ios::binary | std::ios::trunc)
        << std::string(4096, 'x');
    // The readings' warnings within the period count; those before it do not.
    addVehicle(5, "Батарея", 100005, {{"05.03.2024 08:00", 800}, {"19.03.2024 09:00", 790}});
    journal({"05.03.2024 08:00:00;1;5;100005;Снижен заряд батареи",
             "05.03.2024 08:00:01;1;5;100005;Разница времени внутренних часов и времени "
             "компьютера составляет более 5 минут",
             "20.02.2024 08:00:01;1;1;100001;Снижен заряд батареи"});

    ASSERT_EQ(build(kWeek, now), FleetResult::kOk);
    ASSERT_EQ(overview.rows.size(), 5u);
    using enum FleetWarningKind;
    struct Case {
        int64_t id;
        std::vector<FleetWarning> warnings;
        bool failed;
    };
    const Case cases[] = {
        {1, {{kNotRead, "100001", 7}}, false},
        {2, {{kNoDataInPeriod, "100002"}}, false},
        {3, {{kNoSensorFile, "100003"}}, false},
        // The sensor and its file are named, with what is wrong with the file.
        {4,
         {{kReportFailed, "100004", 0, core::ResultCode(ReportResult::kSensorOpenFailed),
           folder.sensorFile(kTank, 100004).string() +
               ": файл повреждён или не является файлом датчика программы"}},
         true},
        {5, {{kLowBattery, "100005"}, {kClockCorrected, "100005"}}, false},
    };
    for (const Case& c : cases) {
        const FleetRow& row = rowOf(c.id);
        EXPECT_EQ(row.warnings, c.warnings) << row.name;
        EXPECT_EQ(row.failed, c.failed) << row.name;
    }
    EXPECT_EQ(WarningText({kNotRead, "100001", 7}), "№100001: нет данных более 7 дн.");
    // The failed row says why and shows no figures.
    const auto texts = RowTexts(rowOf(4), now);
    EXPECT_EQ(texts[static_cast<size_t>(FleetColumn::kDrains)], "");
    EXPECT_NE(texts.back().find("отчёт не построен"), std::string::npos) << texts.back();
    EXPECT_NE(texts.back().find("№100004"), std::string::npos) << texts.back();
    EXPECT_NE(texts.back().find(folder.sensorFile(kTank, 100004).string()), std::string::npos)
        << texts.back();
}

// Records every ten minutes with the sensor dark in between: the report of the tank ends its
// consumption with the holes, and the overview warns of them, in both languages and every format.
TEST_F(Fleet, HolesOfMoreThanAnHourInTheRecordsAreWarnedOf) {
    std::vector<std::pair<const char*, double>> levels;
    std::vector<std::string> times;
    for (const char* day : {"01.03.2024", "02.03.2024"})
        for (const char* t : {"08:00", "08:10", "08:20", "08:30", "08:40", "08:50", "09:00"})
            times.push_back(std::string(day) + " " + t);
    // Dark from 09:00 to 12:10 on the second day, and for all of the night before it.
    for (const char* t : {"12:10", "12:20", "12:30"}) times.push_back(std::string("02.03.2024 ") + t);
    for (const std::string& t : times) levels.push_back({t.c_str(), 800});
    addVehicle(1, "Бензовоз", 100001, levels);
    // Every ten minutes, but for one gap of less than an hour: no warning.
    addVehicle(2, "Автобус", 100002,
               {{"02.03.2024 08:00", 600}, {"02.03.2024 08:10", 600}, {"02.03.2024 08:20", 600},
                {"02.03.2024 09:15", 600}, {"02.03.2024 09:25", 600}, {"02.03.2024 09:35", 600}});
    ASSERT_EQ(build(kWeek, When("02.03.2024 13:00")), FleetResult::kOk);

    // The night: 09:00 to 08:00 is 23 hours; the morning's 3 h 10 min.
    FleetWarning expected{FleetWarningKind::kLongHoles, "100001"};
    expected.holes = 2;
    expected.holeMinutes = 23 * 60 + 190;
    EXPECT_EQ(rowOf(1).warnings, std::vector<FleetWarning>{expected});
    EXPECT_TRUE(rowOf(2).warnings.empty()) << WarningText(rowOf(2).warnings.front());
    EXPECT_EQ(RowTexts(rowOf(1), overview.now).back(),
              "№100001: нет данных более часа 2 раза, всего 26 ч 10 мин");

    ObjectReport report;
    ReportRequest request;
    request.objectId = 1;
    request.period = kWeek;
    ASSERT_EQ(AssembleObjectReport(folder.paths, request, report), ReportResult::kOk);
    const ReportTable& consumption = report.tabs.table(T::kConsumption);
    EXPECT_EQ(consumption.cell(consumption.rowCount() - 1, 0),
              "Нет данных более часа: 2 раза, всего 26 ч 10 мин");

    std::ostringstream json;
    WriteFleet(json, ReportFormat::kJson, overview);
    EXPECT_NE(json.str().find("\"kind\": \"longHoles\""), std::string::npos) << json.str();
    EXPECT_NE(json.str().find("\"holeMinutes\": 1570"), std::string::npos) << json.str();

    const test::InEnglish english;
    ASSERT_TRUE(english.loaded);
    EXPECT_EQ(WarningText(expected), "No. 100001: no data for over an hour 2 times, 26 h 10 min in all");
    expected.holes = 1;
    EXPECT_EQ(WarningText(expected), "No. 100001: no data for over an hour 1 time, 26 h 10 min in all");
    std::ostringstream csv;
    WriteFleet(csv, ReportFormat::kCsv, overview);
    EXPECT_NE(csv.str().find("no data for over an hour 2 times"), std::string::npos) << csv.str();
}

TEST_F(Fleet, StoppedBeforeTheFirstObjectAndWithoutAMainDatabase) {
    addVehicle(1, "Бензовоз", 100001, {{"01.03.2024 08:00", 800}});
    stop = true;
    EXPECT_EQ(build(kWeek, When("02.03.2024 00:00")), FleetResult::kStopped);
    EXPECT_TRUE(overview.rows.empty());
    stop = false;
    std::filesystem::remove(folder.paths.mainDatabase());
    EXPECT_EQ(build(kWeek, When("02.03.2024 00:00")), FleetResult::kObjectListFailed);
}

TEST_F(Fleet, FormatsCarryTheSameRowsAndTotals) {
    addVehicle(1, "Бензовоз", 100001,
               {{"01.03.2024 08:00", 800}, {"01.03.2024 09:00", 796}, {"01.03.2024 09:30", 796},
                {"01.03.2024 09:40", 596}, {"01.03.2024 10:00", 596}, {"01.03.2024 11:00", 592},
                {"01.03.2024 12:00", 592}});
    addVehicle(2, "Автобус, \"ПАЗ\"", 100002, {{"02.03.2024 08:00", 600}});
    addVehicle(3, "=cmd|' /C calc'!A0", 100003, {{"02.03.2024 08:00", 600}});
    ASSERT_EQ(build(kWeek, When("02.03.2024 12:00")), FleetResult::kOk);
    SortFleetRows(overview.rows, kDefaultSortColumn, kDefaultSortDescending, overview.now);

    std::ostringstream text, csv, json;
    WriteFleet(text, ReportFormat::kText, overview);
    WriteFleet(csv, ReportFormat::kCsv, overview);
    WriteFleet(json, ReportFormat::kJson, overview);
    // Drains first: the truck above the bus, the totals last.
    const std::string t = text.str();
    EXPECT_EQ(t.rfind("Сводка по автопарку: 01.03.2024 00:00:00 - 08.03.2024 00:00:00\n", 0), 0u) << t;
    EXPECT_LT(t.find("Бензовоз"), t.find("Автобус")) << t;
    EXPECT_LT(t.find("Автобус"), t.find("Итого: 3")) << t;
    const std::string c = csv.str();
    EXPECT_NE(c.find("\"Автобус, \"\"ПАЗ\"\"\""), std::string::npos) << c;
    EXPECT_NE(c.find("\r\nИтого: 3,"), std::string::npos) << c;
    // A name a spreadsheet would run as a formula is text in the CSV; the other formats keep it.
    EXPECT_NE(c.find("\r\n'=cmd|' /C calc'!A0,"), std::string::npos) << c;
    EXPECT_EQ(c.find("\n=cmd"), std::string::npos) << c;
    EXPECT_NE(t.find("=cmd|' /C calc'!A0"), std::string::npos) << t;
    EXPECT_EQ(t.find("'=cmd"), std::string::npos) << t;
    const std::string j = json.str();
    EXPECT_NE(j.find("\"drains\": 1"), std::string::npos) << j;
    EXPECT_NE(j.find("\"name\": \"Бензовоз\""), std::string::npos) << j;
}

}  // namespace
}  // namespace tv::report
