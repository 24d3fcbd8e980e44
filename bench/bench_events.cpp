// Virtual fuel sums and state interval reports over up to a year of samples. Each runs over 30, 91
// and 365 days, so that the fitted complexity shows whether the cost grows with the samples alone.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "analysis/report_table.h"
#include "analysis/state_reports.h"
#include "analysis/virtual_sensors.h"
#include "core/datetime.h"
#include "report/report_rows.h"

namespace {

using namespace tv;
using namespace tv::analysis;

constexpr size_t kMinutesPerDay = 24 * 60;

const core::DateTime kStart = *core::EncodeDateTime({2023, 1, 1, 0, 0, 0, 0});

uint32_t Next(uint32_t& seed) {
    seed = seed * 1103515245u + 12345u;
    return seed >> 8;
}

// A tank falling slowly with noise, refilled every morning, sampled every `step` minutes; every
// 41st sample has no level.
LevelSeries Tank(size_t days, size_t step, uint32_t seed) {
    LevelSeries s;
    double litres = 200;
    for (size_t m = 0; m < days * kMinutesPerDay; m += step) {
        if (m % kMinutesPerDay == 360) litres = 200;
        litres -= 0.05 * static_cast<double>(step);
        const double noise = static_cast<double>(Next(seed) % 1001) / 1000.0 - 0.5;
        s.times.push_back(kStart + static_cast<double>(m) / kMinutesPerDay);
        s.values.push_back(s.values.size() % 41 == 40 ? -2.0f : static_cast<float>(litres + noise));
    }
    return s;
}

// Two tanks, one sampled every minute and one every five minutes, summed.
void BM_SumLevelSeries(benchmark::State& state) {
    const auto days = static_cast<size_t>(state.range(0));
    const LevelSeries a = Tank(days, 1, 1);
    const LevelSeries b = Tank(days, 5, 2);
    for (auto _ : state) {
        const LevelSeries sum = SumLevelSeries(a, b);
        benchmark::DoNotOptimize(sum.values.data());
    }
    const auto samples = static_cast<int64_t>(a.size() + b.size());
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * samples);
    state.SetComplexityN(samples);
}
BENCHMARK(BM_SumLevelSeries)
    ->Arg(30)
    ->Arg(91)
    ->Arg(365)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

// One-minute states of an output that switches every 5 to 64 minutes (about 15 000 intervals a
// year), with input bits flickering alongside.
Series<uint8_t> States(size_t days) {
    Series<uint8_t> s;
    uint32_t seed = 7;
    uint8_t output = 0;
    size_t left = 0;
    for (size_t m = 0; m < days * kMinutesPerDay; ++m) {
        if (left == 0) {
            output ^= 1;
            left = 5 + Next(seed) % 60;
        }
        --left;
        s.times.push_back(kStart + static_cast<double>(m) / kMinutesPerDay);
        s.values.push_back(static_cast<uint8_t>(output | ((Next(seed) & 3) << 2)));
    }
    return s;
}

void BM_ListStateIntervals(benchmark::State& state) {
    const auto days = static_cast<size_t>(state.range(0));
    const Series<uint8_t> s = States(days);
    for (auto _ : state) {
        ReportTable table({"Начало", "Конец", "Продолжительность", "Состояние"});
        report::WriteStateIntervals(table, "Кузов",
                                    FindStateIntervals(s.values, s.times, kOutput1Bit));
        benchmark::DoNotOptimize(table.rows().data());
    }
    const auto samples = static_cast<int64_t>(s.size());
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * samples);
    state.SetComplexityN(samples);
}
BENCHMARK(BM_ListStateIntervals)
    ->Arg(30)
    ->Arg(91)
    ->Arg(365)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

// The walk alone, without the rows.
void BM_FindStateIntervals(benchmark::State& state) {
    const Series<uint8_t> s = States(365);
    for (auto _ : state) {
        const auto found = FindStateIntervals(s.values, s.times, kOutput1Bit);
        benchmark::DoNotOptimize(found.intervals.data());
    }
}
BENCHMARK(BM_FindStateIntervals)->Unit(benchmark::kMillisecond);

}  // namespace
