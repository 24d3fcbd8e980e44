#include "report/fleet_overview.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "core/codepage.h"
#include "core/journal.h"
#include "core/program_folder.h"
#include "program_folder.h"
#include "report/fleet_output.h"
#include "report/new_drains.h"
#include "report/report_rows.h"
#include "support/in_english.h"

namespace tv::report {
namespace {

using analysis::ReportTab;
using analysis::ReportTable;
using core::ArchiveTable;
using test::When;
using T = ReportTab;

// A report's findings put together by hand, sensor by sensor, as the assembly records them.
class HandReport {
  public:
    // A sensor of the object, or a combined one (no serial, not in the sensor list).
    SensorFindings& sensor(std::string name, std::string serial = "100001") {
        SensorListRow row;
        row.name = name;
        row.serialText = serial;
        report.sensors.push_back(row);
        SensorFindings& f = report.findings.emplace_back();
        f.name = std::move(name);
        f.serialText = std::move(serial);
        return f;
    }
    SensorFindings& combined(std::string name) {
        SensorFindings& f = report.findings.emplace_back();
        f.name = std::move(name);
        f.combined = true;
        return f;
    }

    ObjectReport report;
};

analysis::FuelFindings Fuel(double used, std::vector<analysis::FuelEvent> refuels = {},
                            std::vector<analysis::FuelEvent> drains = {}) {
    analysis::FuelFindings f;
    f.consumption.consumption = used;
    f.refuels = std::move(refuels);
    f.drains = std::move(drains);
    return f;
}

// A route of one trip and one stop with these totals; the trips' fuel when measured.
analysis::TripsAndStops Route(uint64_t driving, uint64_t parked,
                              std::optional<double> tripFuel = std::nullopt) {
    analysis::TripsAndStops t;
    t.hasMovement = true;
    t.withFuel = tripFuel.has_value();
    t.trips.push_back({When("01.03.2024 08:00"), When("01.03.2024 09:00"), driving, 0});
    t.stops.push_back({When("01.03.2024 09:00"), When("01.03.2024 10:00"), parked, 0});
    t.totals.trips = t.totals.stops = 1;
    t.totals.tripMinutes = driving;
    t.totals.stopMinutes = parked;
    t.totals.tripFuel = tripFuel.value_or(0);
    return t;
}

analysis::FuelEvent Event(const char* start, const char* end, double litres) {
    return {When(start), When(end), litres};
}

TEST(FleetFigures, ReadOffWhatTheReportFound) {
    struct Case {
        const char* what;
        HandReport report;
        FleetFigures expected;
    };
    std::vector<Case> cases;
    {
        // One tank that rides: its own fuel, its route and its driving counters; the volumes as
        // the report shows them, to the tenth.
        HandReport r;
        SensorFindings& tank = r.sensor("Бак");
        tank.fuel = Fuel(100.24,
                         {Event("01.03.2024 08:00", "01.03.2024 08:10", 50.0),
                          Event("02.03.2024 08:00", "02.03.2024 08:10", 60.46)},
                         {Event("03.03.2024 02:00", "03.03.2024 02:10", 30.3)});
        tank.trips = Route(307, 60, 70.0);
        tank.drivingEvents = {4, 1, 2, 0};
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
        SensorFindings& first = r.sensor("Бак 1", "100001");
        first.fuel = Fuel(40.0);
        first.trips = Route(120, 0, 30.0);
        SensorFindings& second = r.sensor("Бак 2", "100002");
        second.fuel = Fuel(10.0, {}, {Event("03.03.2024 02:00", "03.03.2024 02:10", 10.0)});
        // Both ride the same trips: the fuel adds up, the time is the trips'.
        second.trips = Route(120, 0, 10.0);
        r.combined("Оба бака").fuel =
            Fuel(50.0, {}, {Event("03.03.2024 02:00", "03.03.2024 02:10", 10.0)});
        FleetFigures f;
        f.fuelUsed = 50.0;
        f.drains = 1;
        f.drainLitres = 10.0;
        f.drivingMinutes = 120;
        f.parkedMinutes = 0;
        f.fuelPerDrivingHour = 20.0;
        f.tripFuel = 40.0;
        f.tripMinutes = 120;
        cases.push_back({"two tanks and their sum", std::move(r), f});
    }
    {
        // A tank without a calibration table reports raw units: no litres of it are added; a
        // second movement sensor's route and counters are the same vehicle's, not added.
        HandReport r;
        SensorFindings& raw = r.sensor("Бак", "100001");
        raw.inLitres = false;
        raw.fuel = Fuel(4.0, {Event("01.03.2024 08:20", "01.03.2024 08:30", 54.0)});
        raw.trips = Route(15, 25, 3.0);
        raw.drivingEvents = {4, 0, 0, 0};
        SensorFindings& ride = r.sensor("Стиль", "100002");
        ride.trips = Route(6, 14);
        ride.drivingEvents = {9, 0, 0, 0};
        r.sensor("Доп. бак", "100003").fuel = Fuel(2.0);
        FleetFigures f;
        f.fuelUsed = 2.0;
        f.drivingMinutes = 15;
        f.parkedMinutes = 25;
        f.drivingEvents = 4;
        cases.push_back({"raw units and two movement sensors", std::move(r), f});
    }
    {
        // A sum whose tanks are not in one unit adds nothing up: the tanks' own figures count.
        HandReport r;
        r.sensor("Бак 1", "100001").fuel = Fuel(30.0);
        SensorFindings& raw = r.sensor("Бак 2", "100002");
        raw.inLitres = false;
        raw.fuel = Fuel(7.0);
        r.combined("Оба бака");
        FleetFigures f;
        f.fuelUsed = 30.0;
        cases.push_back({"a sum not added", std::move(r), f});
    }
    {
        // Sensors without fuel or movement: no figure is made up.
        HandReport r;
        r.sensor("Салон");
        cases.push_back({"nothing of the figures shown", std::move(r), FleetFigures{}});
    }
    for (const Case& c : cases) EXPECT_EQ(FiguresOf(c.report.report), c.expected) << c.what;
}

// A drain found across a hole is a drain like any other for the figures, and it carries the hole
// for the night's new drains.
TEST(FleetFigures, ADrainAcrossMissingRecordsCountsAndCarriesItsHole) {
    HandReport r;
    analysis::FuelEvent across = Event("04.03.2024 01:00", "04.03.2024 05:00", 45.0);
    across.holeStart = When("04.03.2024 01:10");
    across.holeEnd = When("04.03.2024 04:50");
    r.sensor("Бак").fuel =
        Fuel(30.0, {}, {Event("03.03.2024 02:00", "03.03.2024 02:10", 5.0), across});
    const FleetFigures f = FiguresOf(r.report);
    EXPECT_EQ(f.drains, 2u);
    EXPECT_DOUBLE_EQ(f.drainLitres, 50.0);
    const std::vector<CountedEvent> drains = CountedDrainsOf(r.report);
    ASSERT_EQ(drains.size(), 2u);
    EXPECT_FALSE(drains[0].event.acrossHole());
    EXPECT_EQ(drains[1].event, across);
    EXPECT_EQ(drains[1].serialText, "100001");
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
        addTank(id, serial, levels);
    }

    // A tank named "Бак" with its fuel report.
    void addTank(int64_t id, uint32_t serial,
                 const std::vector<std::pair<const char*, double>>& levels) {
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

// The figures and the drains are read off what the report found: the same in either language,
// and each drain is named with its own tank when two tanks share a name.
TEST_F(Fleet, FiguresAndDrainsAreTheSameInEitherLanguageAndForTanksOfOneName) {
    addVehicle(1, "Бензовоз", 100001,
               {{"01.03.2024 08:00", 800},
                {"01.03.2024 09:00", 796},
                {"01.03.2024 09:30", 796},
                {"01.03.2024 09:40", 596},
                {"01.03.2024 10:00", 596},
                {"01.03.2024 11:00", 592},
                {"01.03.2024 12:00", 592}});
    addTank(1, 100002,
            {{"02.03.2024 08:00", 600},
             {"02.03.2024 09:00", 600},
             {"02.03.2024 09:30", 600},
             {"02.03.2024 09:40", 500},
             {"02.03.2024 10:00", 500},
             {"02.03.2024 11:00", 500}});
    const core::DateTime now = When("03.03.2024 00:00");
    const auto drains = [&] {
        ObjectReport report;
        ReportRequest request;
        request.objectId = 1;
        request.period = kWeek;
        EXPECT_EQ(AssembleObjectReport(folder.paths, request, report), ReportResult::kOk);
        return DrainsEndingIn(report, kWeek.from, kWeek.to);
    };
    ASSERT_EQ(build(kWeek, now), FleetResult::kOk);
    ASSERT_EQ(overview.rows.size(), 1u);
    const FleetRow russian = overview.rows[0];
    const std::vector<NewDrain> russianDrains = drains();
    {
        const test::InEnglish english;
        ASSERT_TRUE(english.loaded);
        ASSERT_EQ(build(kWeek, now), FleetResult::kOk);
        ASSERT_EQ(overview.rows.size(), 1u);
        EXPECT_EQ(overview.rows[0].figures, russian.figures);
        EXPECT_EQ(overview.rows[0].warnings, russian.warnings);
        EXPECT_EQ(drains(), russianDrains);
    }
    EXPECT_EQ(russian.figures.drains, 2u);
    EXPECT_DOUBLE_EQ(russian.figures.drainLitres, 150.0);
    ASSERT_EQ(russianDrains.size(), 2u);
    EXPECT_EQ(russianDrains[0].sensor, "Бак");
    EXPECT_EQ(russianDrains[0].serialText, "100001");
    EXPECT_DOUBLE_EQ(russianDrains[0].litres, 100.0);
    EXPECT_EQ(russianDrains[1].sensor, "Бак");
    EXPECT_EQ(russianDrains[1].serialText, "100002");
    EXPECT_DOUBLE_EQ(russianDrains[1].litres, 50.0);
    // Told apart when the record keeps them.
    std::vector<NewDrain> record;
    EXPECT_EQ(TakeNewDrains(russianDrains, record).size(), 2u);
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
    for (const SensorFact& fact :
         {SensorFact{5, "100005", SensorFactKind::kClockOff, When("05.03.2024 08:00")},
          SensorFact{5, "100005", SensorFactKind::kLowBattery, When("05.03.2024 08:00")},
          SensorFact{1, "100001", SensorFactKind::kLowBattery, When("20.02.2024 08:00")}})
        ASSERT_FALSE(NoteSensorFact(folder.paths, fact));
    // The journal's words are no facts, in whatever language they were written.
    journal({"05.03.2024 08:00:00;1;2;100002;Снижен заряд батареи",
             "05.03.2024 08:00:00;1;2;100002;Low battery"});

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
    // The CSV's figures are numbers, their unit in the column's title; the text keeps the cells.
    EXPECT_NE(c.find(",Слито (л),В движении (ч),На стоянке (ч),Расход в движении (л/ч),"),
              std::string::npos)
        << c;
    const FleetFigures& truck = overview.rows.front().figures;
    EXPECT_NE(c.find(fmt::format(",{},{:.1f},", truck.drains, truck.drainLitres)),
              std::string::npos)
        << c;
    EXPECT_NE(t.find(core::FormatQuantity(truck.drainLitres, " л")), std::string::npos) << t;
    const std::string j = json.str();
    EXPECT_NE(j.find("\"drains\": 1"), std::string::npos) << j;
    EXPECT_NE(j.find("\"name\": \"Бензовоз\""), std::string::npos) << j;
}

}  // namespace
}  // namespace tv::report
