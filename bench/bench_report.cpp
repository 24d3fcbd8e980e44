// The report of an object with two fuel sensors over a year of one-minute records, against what
// SQLite alone needs to read the same rows; and a one-day report from a file of three years
// against the same report from a file of that day only. Each with and without the index on Dati.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/datetime.h"
#include "report/report_assembly.h"
#include "store/main_db.h"
#include "store/sensor_db.h"
#include "store/sqlite.h"
#include "support/temp_dir.h"

namespace {

using namespace tv;

constexpr int kCode = 15;
constexpr int kMinutesPerDay = 24 * 60;

void Check(int rc, const char* what) {
    if (rc != 0) throw std::runtime_error(std::string("bench setup: ") + what);
}

core::DateTime Day(int year, int month, int day) {
    return *core::EncodeDateTime({year, month, day, 0, 0, 0, 0});
}

// An object with fuel sensors of code 15, every report and every chart parameter of each, the
// default thresholds and a seven-point calibration.
void MakeObject(const store::DataPaths& paths, const std::vector<uint32_t>& serials) {
    std::filesystem::create_directories(paths.sensors());
    Check(store::CreateMainDatabase(paths.mainDatabase()), "main database");
    store::Connection db;
    Check(db.open(paths.mainDatabase()), "open main database");
    Check(db.exec("INSERT INTO Objects (ID, Name, Chan) VALUES (1, 'Bench', 1);"), "object");
    Check(db.exec("INSERT INTO ObjConfig VALUES (1, 15, 15, 50, 50, 9, 1);"), "thresholds");
    const std::vector<store::CalibrationPoint> table = {
        {0, 0}, {500, 48}, {1000, 97}, {2000, 199}, {3000, 301}, {4000, 402}, {5000, 500}};
    for (uint32_t serial : serials) {
        Check(db.exec("INSERT INTO Sensors (Serial, Type, ObjID, Pswrd, Name) "
                      "VALUES (?1, ?2, 1, 0, 'Tank');",
                      serial, kCode),
              "sensor");
        for (int p = 1; p <= 10; ++p)
            Check(db.exec("INSERT INTO SensData VALUES (0, 1, ?1, ?2, 255, ?3, 1, '255', 0, 1);",
                          serial, p, std::to_string(p)),
                  "chart parameter");
        for (int r = 1; r <= 3; ++r)
            Check(db.exec("INSERT INTO Reports VALUES (1, ?1, ?2, 0);", r, serial), "report");
        Check(store::CreateSensorDatabase(store::SensorFilePath(paths, kCode, serial), kCode,
                                          serial, table),
              "sensor file");
    }
}

// One-minute Fuel and Ride records from `start` on: parked at night, three trips a day, a
// refuelling every morning, a drain every tenth night; an overturn record once a week.
void FillSensor(const std::filesystem::path& file, core::DateTime start, int minutes) {
    store::Connection db;
    Check(db.open(file, store::OpenMode::kExisting), "open sensor file");
    store::Transaction tx(db);
    Check(tx.begin(), "begin");
    store::Statement fuel = db.prepare(store::ArchiveInsertSql(core::ArchiveTable::kFuel));
    store::Statement ride = db.prepare(store::ArchiveInsertSql(core::ArchiveTable::kRide));
    store::Statement emer = db.prepare(store::ArchiveInsertSql(core::ArchiveTable::kEmer));
    uint32_t seed = 1;
    const auto noise = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return static_cast<double>((seed >> 8) % 2001) / 1000.0 - 1.0;
    };
    double litres = 300;
    uint16_t holes = 0;
    for (int i = 0; i < minutes; ++i) {
        const int day = i / kMinutesPerDay;
        const int m = i % kMinutesPerDay;
        const bool driving =
            (m >= 360 && m < 540) || (m >= 570 && m < 780) || (m >= 840 && m < 1080);
        if (driving) litres -= 1.0 / 3.0;
        if (m >= 550 && m < 555) litres += 24;
        if (day % 10 == 3 && m >= 1320 && m < 1330) litres -= 4;
        if (m == 0) litres = 300, holes = 0;
        if (driving && i % 17 == 0) ++holes;
        const std::string dati = core::DatiText(start + static_cast<double>(i) / kMinutesPerDay);
        const double raw = std::round((litres * 10 + noise() * 10) * 10) / 10;
        Check(fuel.bindAll(dati, 20 + static_cast<int>(noise() * 3), 3, 4, raw), "bind fuel");
        Check(fuel.run(), "fuel row");
        Check(ride.bindAll(dati, driving ? 1 : 0, holes, 0, 0, 0), "bind ride");
        Check(ride.run(), "ride row");
        if (i % (7 * kMinutesPerDay) == 700) {
            Check(emer.bindAll(dati, 1), "bind emer");
            Check(emer.run(), "emer row");
        }
    }
    Check(tx.commit(), "commit");
}

// Files as the program wrote them before they had the index on Dati.
void DropIndexes(const store::DataPaths& paths, const std::vector<uint32_t>& serials) {
    for (uint32_t serial : serials) {
        store::Connection db;
        Check(db.open(store::SensorFilePath(paths, kCode, serial)), "open for index");
        for (const char* table : {"Fuel", "Ride", "Emer"})
            Check(db.exec("DROP INDEX IF EXISTS " + std::string(table) + "Dati;"), "drop index");
        Check(db.exec("VACUUM;"), "vacuum");
    }
}

struct Folder {
    test::TempDir dir;
    store::DataPaths paths{dir.path()};
};

// One folder per variant, built on first use and kept for the run.
struct Fixture {
    analysis::ReportPeriod period;
    std::vector<uint32_t> serials;
    std::unique_ptr<Folder> plain;
    std::unique_ptr<Folder> indexed;
    const store::DataPaths& paths(bool withIndex) const {
        return (withIndex ? indexed : plain)->paths;
    }
};

Fixture Build(std::vector<uint32_t> serials, core::DateTime fileStart, int fileMinutes,
              analysis::ReportPeriod period) {
    Fixture f{period, serials, std::make_unique<Folder>(), std::make_unique<Folder>()};
    for (Folder* folder : {f.plain.get(), f.indexed.get()}) {
        MakeObject(folder->paths, serials);
        for (uint32_t s : serials)
            FillSensor(store::SensorFilePath(folder->paths, kCode, s), fileStart, fileMinutes);
    }
    DropIndexes(f.plain->paths, serials);
    return f;
}

const core::DateTime kYearStart = Day(2023, 1, 1);

const Fixture& Year() {
    static const Fixture f = Build({4711, 4712}, kYearStart, 365 * kMinutesPerDay,
                                   {kYearStart, Day(2024, 1, 1) - 1.0 / 86400});
    return f;
}

// One sensor of three years, and one of the day in their middle only.
const analysis::ReportPeriod kOneDay{Day(2022, 7, 1), Day(2022, 7, 2) - 1.0 / 86400};

const Fixture& ThreeYears() {
    static const Fixture f = Build({4711}, Day(2021, 1, 1), 3 * 365 * kMinutesPerDay, kOneDay);
    return f;
}

const Fixture& OneDay() {
    static const Fixture f = Build({4711}, kOneDay.from, kMinutesPerDay, kOneDay);
    return f;
}

void Assemble(benchmark::State& state, const Fixture& f) {
    report::ReportRequest request;
    request.objectId = 1;
    request.period = f.period;
    size_t points = 0;
    for (auto _ : state) {
        report::ObjectReport report;
        if (report::AssembleObjectReport(f.paths(state.range(0) != 0), request, report) != 0)
            state.SkipWithError("the assembly failed");
        points = 0;
        for (const auto& s : report.chart.series) points += s.size();
        benchmark::DoNotOptimize(report);
    }
    state.counters["chart_points"] = static_cast<double>(points);
}

// What SQLite alone costs: the same period queries of the Fuel, Ride and Emer tables of every
// sensor, stepping through every row and reading every column.
void SqliteAlone(benchmark::State& state, const Fixture& f) {
    const std::string from = core::DatiText(f.period.from);
    const std::string to = core::DatiText(f.period.to);
    size_t rows = 0;
    for (auto _ : state) {
        rows = 0;
        double sum = 0;
        for (uint32_t serial : f.serials) {
            store::Connection db;
            Check(db.open(store::SensorFilePath(f.paths(state.range(0) != 0), kCode, serial),
                          store::OpenMode::kExisting),
                  "open");
            for (int archive = 1; archive <= 3; ++archive) {
                store::Statement st = db.prepare(
                    store::PeriodQuery(kCode, archive, 0x3FF, from, to, /*countOnly=*/false));
                while (st.step() == SQLITE_ROW) {
                    sum += static_cast<double>(st.columnAscii(0).size());
                    for (int c = 1; c < st.columnCount(); ++c) sum += st.columnDouble(c);
                    ++rows;
                }
            }
        }
        benchmark::DoNotOptimize(sum);
    }
    state.counters["rows"] = static_cast<double>(rows);
}

void BM_AssembleYear(benchmark::State& state) {
    Assemble(state, Year());
}
void BM_SqliteReadsYear(benchmark::State& state) {
    SqliteAlone(state, Year());
}
void BM_OneDayOfThreeYears(benchmark::State& state) {
    Assemble(state, ThreeYears());
}
void BM_OneDayOfOneDay(benchmark::State& state) {
    Assemble(state, OneDay());
}

// The one-off cost of a file of before on its next reading: the indexes added to a year of rows.
void BM_IndexAYearOfRows(benchmark::State& state) {
    const Fixture& f = Year();
    const auto source = store::SensorFilePath(f.paths(false), kCode, f.serials.front());
    test::TempDir dir;
    const auto copy = dir / "FS004711.db";
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::copy_file(source, copy, std::filesystem::copy_options::overwrite_existing);
        state.ResumeTiming();
        store::Connection db;
        Check(db.open(copy, store::OpenMode::kExisting), "open copy");
        store::Transaction tx(db);
        Check(tx.begin(), "begin");
        Check(store::EnsureDatiIndexes(db, kCode), "index");
        Check(tx.commit(), "commit");
    }
}
BENCHMARK(BM_IndexAYearOfRows)->Unit(benchmark::kMillisecond)->UseRealTime();

// Argument: 0 without, 1 with the index on Dati.
BENCHMARK(BM_AssembleYear)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SqliteReadsYear)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OneDayOfThreeYears)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OneDayOfOneDay)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
