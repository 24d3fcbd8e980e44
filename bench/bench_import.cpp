// Importing a sensor file from elsewhere: a year and more of one-minute fuel records, 1 000 000
// rows in the file, of which a tenth are new, into a sensor file of 1 000 000 rows. Reports the
// time of the analysis and the import together, and the process's peak memory.
#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <sys/resource.h>

#include "core/datetime.h"
#include "exchange/import.h"
#include "store/sensor_db.h"
#include "store/sqlite.h"
#include "support/temp_dir.h"

namespace {

using namespace tv;
namespace fs = std::filesystem;

constexpr int kRows = 1'000'000;
constexpr int kNew = kRows / 10;

void Fill(const fs::path& file, int first, int count) {
    store::Connection db;
    db.open(file, store::OpenMode::kExisting);
    db.exec("BEGIN;");
    store::Statement st = db.prepare("INSERT INTO Fuel VALUES (?1, ?2, ?3, ?4, ?5);");
    const core::DateTime start = *core::EncodeDateTime({2024, 1, 1, 0, 0, 0, 0});
    for (int i = first; i < first + count; ++i) {
        st.bindAll(core::DatiText(start + i / 1440.0), int64_t{20 + i % 5}, int64_t{i % 7},
                   int64_t{i % 11}, 1000.0 + (i % 3000) / 10.0);
        st.run();
    }
    db.exec("COMMIT;");
}

struct Files {
    Files() {
        store::CreateSensorDatabase(target, 15, 4711, {});
        store::CreateSensorDatabase(file, 15, 4711, {});
        Fill(target, 0, kRows);
        // The file shares the target's last 900 000 rows and brings 100 000 newer ones.
        Fill(file, kNew, kRows);
    }
    test::TempDir dir;
    fs::path target = dir / "FS004711.db";
    fs::path file = dir / "copy.db";
};

void BM_ImportMillionIntoMillion(benchmark::State& state) {
    static Files files;
    const fs::path work = files.dir / "work.db";
    for (auto _ : state) {
        state.PauseTiming();
        fs::copy_file(files.target, work, fs::copy_options::overwrite_existing);
        state.ResumeTiming();
        exchange::ImportPlan plan;
        if (exchange::AnalyseImport(work, files.file, 15, plan) != exchange::ImportResult::kOk ||
            plan.total() != kNew ||
            exchange::RunImport(work, 4711, plan) != exchange::ImportResult::kOk)
            state.SkipWithError("import failed");
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_MB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}
BENCHMARK(BM_ImportMillionIntoMillion)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace
