// Opening the journal viewer on a journal of 100 000 lines: reading, parsing, the lists and the
// first filter.
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <fstream>

#include "core/codepage.h"
#include "support/temp_dir.h"
#include "window/journal_viewer_model.h"

namespace {

using namespace tv;

// The journal file and the names map are built once, outside the timed loop. Each iteration
// therefore times only the model's open of the same 100 000 lines, which are written through
// core::ToCp1251.
void BM_OpenJournal100k(benchmark::State& state) {
    test::TempDir dir;
    const auto file = dir / "Log.log";
    {
        std::ofstream out(file, std::ios::binary);
        // Each line's fields come from i. The day is 1 + i / 5000, giving days 1 to 20. Then come
        // hour, minute and second, 1 + i % 5, 1 + i % 30 (matching the 30 names below) and 1000 +
        // i % 120. For example, i = 3661 gives 01.03.2026 01:01:01.
        for (int i = 0; i < 100'000; ++i)
            out << core::ToCp1251(fmt::format(
                       "{:02}.03.2026 {:02}:{:02}:{:02};{};{};{:06};Датчик найден, запись {}\n",
                       1 + i / 5000, i / 3600 % 24, i / 60 % 60, i % 60, 1 + i % 5, 1 + i % 30,
                       1000 + i % 120, i));
    }
    std::map<std::string, std::string> names;
    for (int id = 1; id <= 30; ++id) names[std::to_string(id)] = fmt::format("Объект {}", id);
    for (auto _ : state) {
        // Each iteration uses a fresh model, so nothing from an earlier open is reused.
        window::JournalViewerModel model;
        model.open(file, names, {"Объект 7", "7", "2"});
        benchmark::DoNotOptimize(model.rows().size());
    }
}
BENCHMARK(BM_OpenJournal100k)->Unit(benchmark::kMillisecond);

}  // namespace
