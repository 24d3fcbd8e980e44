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
#include "year_data.h"

namespace {

using namespace tv;

using bench::Check;
using bench::Day;
using bench::FillSensor;
using bench::kCode;
using bench::kMinutesPerDay;
using bench::MakeObject;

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
        if (report::AssembleObjectReport(f.paths(state.range(0) != 0), request, report) !=
            report::ReportResult::kOk)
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
                store::Statement st =
                    db.prepare(store::PeriodQuery(kCode, archive, 0x3FF, from, to));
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

// The baseline the assembly is held to: the same rows read with the plain libsqlite3 calls.
void PlainAlone(benchmark::State& state, const Fixture& f) {
    std::vector<std::filesystem::path> files;
    for (uint32_t serial : f.serials)
        files.push_back(store::SensorFilePath(f.paths(state.range(0) != 0), kCode, serial));
    size_t rows = 0;
    for (auto _ : state) {
        double sum = 0;
        rows = bench::PlainRead(files, core::DatiText(f.period.from), core::DatiText(f.period.to),
                                sum);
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
void BM_PlainReadsYear(benchmark::State& state) {
    PlainAlone(state, Year());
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
BENCHMARK(BM_PlainReadsYear)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OneDayOfThreeYears)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OneDayOfOneDay)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
