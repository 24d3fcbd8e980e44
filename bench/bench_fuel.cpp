// The fuel chain of one sensor over a year of one-minute samples: what the report of a whole year
// costs once the samples are loaded.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "analysis/calibration.h"
#include "analysis/classic_fuel_rules.h"
#include "analysis/consumption.h"
#include "analysis/fuel_chain.h"
#include "analysis/fuel_filter.h"
#include "analysis/movement_sources.h"
#include "analysis/tank_fuel.h"
#include "analysis/trips.h"
#include "analysis/wild_levels.h"
#include "core/datetime.h"
#include "report/report_rows.h"

namespace {

using namespace tv;
using namespace tv::analysis;

constexpr size_t kMinutesPerDay = 24 * 60;
constexpr size_t kYear = 365 * kMinutesPerDay;  // 525 600 samples

struct Series {
    std::vector<core::DateTime> times;
    std::vector<float> levels;  // raw
    std::vector<int8_t> temperatures;
    std::vector<uint8_t> movement;
};

// Every day: parked at night, three trips at 20 l/h, a refuelling of 120 l in the morning stop;
// a drain of 40 l at night every tenth day; noise of one litre, level gaps and absent movement.
const Series& Year() {
    static const Series s = [] {
        Series y;
        const core::DateTime start = *core::EncodeDateTime({2023, 1, 1, 0, 0, 0, 0});
        uint32_t seed = 1;
        auto noise = [&seed] {
            seed = seed * 1103515245u + 12345u;
            return static_cast<double>((seed >> 8) % 2001) / 1000.0 - 1.0;
        };
        double litres = 300;
        for (size_t i = 0; i < kYear; ++i) {
            const size_t day = i / kMinutesPerDay;
            const size_t m = i % kMinutesPerDay;
            const bool driving =
                (m >= 360 && m < 540) || (m >= 570 && m < 780) || (m >= 840 && m < 1080);
            if (driving) litres -= 1.0 / 3.0;
            if (m >= 550 && m < 555) litres += 24;
            if (day % 10 == 3 && m >= 1320 && m < 1330) litres -= 4;
            if (m == 0) litres = 300;
            y.times.push_back(start + static_cast<double>(i) / kMinutesPerDay);
            y.levels.push_back(i % 53 == 7 ? kLevelGap
                                           : static_cast<float>(litres * 10 + noise() * 10));
            y.temperatures.push_back(static_cast<int8_t>(20 + noise() * 3));
            y.movement.push_back(i % 97 == 50 ? kNoMovement : (driving ? kMoving : kStanding));
        }
        return y;
    }();
    return s;
}

CalibrationTable Table() {
    CalibrationTable t;
    const uint16_t raw[] = {0, 500, 1000, 2000, 3000, 4000, 5000};
    const double litres[] = {0, 48, 97, 199, 301, 402, 500};
    for (size_t i = 0; i < 7; ++i) t.raw[i] = raw[i], t.liter[i] = litres[i];
    t.pointCount = 7;
    return t;
}

// Cleaned litre levels of the year, for the stages after the cleaning.
const std::vector<float>& Litres() {
    static const std::vector<float> l = [] {
        Series y = Year();
        CleanFuelSeries(y.levels, y.temperatures, y.times, FuelSettings{}, Table());
        return y.levels;
    }();
    return l;
}

void BM_WholeFuelChain(benchmark::State& state) {
    const Series& year = Year();
    const CalibrationTable table = Table();
    const FuelSettings settings;
    for (auto _ : state) {
        state.PauseTiming();
        Series s = year;
        ReportTable trips({"Начало", "Конец", "Продолжительность", "Расход", "Средний расход"});
        ReportTable stops({"Начало", "Конец", "Продолжительность", "Расход", "Средний расход"});
        ReportTable route({"Параметр", "Значение"});
        ReportTable refuels({"Начало", "Конец", "Объём"});
        ReportTable drains({"Начало", "Конец", "Объём"});
        ReportTable consumption({"Событие", "С учетом сливов", "Без учета сливов"});
        state.ResumeTiming();

        CleanFuelSeries(s.levels, s.temperatures, s.times, settings, table);
        const float down = static_cast<float>(settings.down);
        const float rdown = static_cast<float>(settings.rdown);
        report::WriteFuelEventSection(
            refuels, "Бак", DetectRefuels(s.levels, s.times, static_cast<float>(settings.up)));
        report::WriteFuelEventSection(drains, "Бак", DetectDrains(s.levels, s.times, down, rdown));
        const TripsAndStops cut = MeasureTripsAndStops(s.levels, s.movement, s.times, settings);
        report::WriteTripsAndStops({trips, stops, route}, cut, {s.times.front(), s.times.back()});
        report::WriteConsumptionSection(
            consumption, "Бак",
            ComputeConsumption(s.levels, s.times, down, rdown, settings.up, cut.fuel()));
        benchmark::DoNotOptimize(consumption.rows().data());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kYear);
}
BENCHMARK(BM_WholeFuelChain)->Unit(benchmark::kMillisecond);

// The stages one by one, to see where the time goes.
template <typename Stage>
void RunOnCopy(benchmark::State& state, const std::vector<float>& from, Stage stage) {
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<float> levels = from;
        state.ResumeTiming();
        stage(levels);
        benchmark::DoNotOptimize(levels.data());
    }
}

void BM_FillLevelGaps(benchmark::State& state) {
    RunOnCopy(state, Year().levels, [](std::vector<float>& l) { FillLevelGaps(l, Year().times); });
}
BENCHMARK(BM_FillLevelGaps)->Unit(benchmark::kMillisecond);

void BM_MedianFilterTemperature(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<int8_t> t = Year().temperatures;
        state.ResumeTiming();
        MedianFilterTemperature(t);
        benchmark::DoNotOptimize(t.data());
    }
}
BENCHMARK(BM_MedianFilterTemperature)->Unit(benchmark::kMillisecond);

void BM_SmoothLevels(benchmark::State& state) {
    RunOnCopy(state, Year().levels, [](std::vector<float>& l) { SmoothLevels(l, 9); });
}
BENCHMARK(BM_SmoothLevels)->Unit(benchmark::kMillisecond);

void BM_ApplyCalibration(benchmark::State& state) {
    const CalibrationTable table = Table();
    RunOnCopy(state, Year().levels,
              [&](std::vector<float>& l) { benchmark::DoNotOptimize(ApplyCalibration(l, table)); });
}
BENCHMARK(BM_ApplyCalibration)->Unit(benchmark::kMillisecond);

void BM_DetectRefuelsAndDrains(benchmark::State& state) {
    const auto& l = Litres();
    for (auto _ : state) {
        benchmark::DoNotOptimize(DetectRefuels(l, Year().times, 15));
        benchmark::DoNotOptimize(DetectDrains(l, Year().times, 15, 50));
    }
}
BENCHMARK(BM_DetectRefuelsAndDrains)->Unit(benchmark::kMillisecond);

void BM_ComputeConsumption(benchmark::State& state) {
    const auto& l = Litres();
    for (auto _ : state)
        benchmark::DoNotOptimize(ComputeConsumption(l, Year().times, 15, 50, 15, 0));
}
BENCHMARK(BM_ComputeConsumption)->Unit(benchmark::kMillisecond);

void BM_FindTripsAndStops(benchmark::State& state) {
    const auto& l = Litres();
    for (auto _ : state) {
        const auto use = ConsumptionBySample(l, Year().times, 15, 50, 15);
        benchmark::DoNotOptimize(FindTripsAndStops(Year().movement, Year().times, use));
    }
}
BENCHMARK(BM_FindTripsAndStops)->Unit(benchmark::kMillisecond);

// The tank rules over the year: the stops' events, measured on the levels before the smoothing,
// and the use curve; against the described rules' refuellings, drains and consumption above.
void BM_AnalyseTank(benchmark::State& state) {
    const auto& l = Litres();
    static const std::vector<float> unsmoothed = [] {
        Series y = Year();
        FuelSettings s;
        s.window = 0;
        CleanFuelSeries(y.levels, y.temperatures, y.times, s, Table());
        return y.levels;
    }();
    for (auto _ : state)
        benchmark::DoNotOptimize(
            AnalyseTank(l, Year().times, Year().movement, FuelSettings{}, unsmoothed));
}
BENCHMARK(BM_AnalyseTank)->Unit(benchmark::kMillisecond);

// The cleaning the tank rules add before the chain: the year's wild records looked for in litres.
void BM_FindWildLevels(benchmark::State& state) {
    const auto& l = Litres();
    for (auto _ : state) benchmark::DoNotOptimize(FindWildLevels(l));
}
BENCHMARK(BM_FindWildLevels)->Unit(benchmark::kMillisecond);

// The year as a level-only sensor alone records it, in litres: the level sloshes while driving,
// each record a little on its own and more of it slowly, held off for minutes at a time.
const std::vector<float>& SloshingLitres() {
    static const std::vector<float> l = [] {
        Series y = Year();
        FuelSettings s;
        s.window = 0;
        CleanFuelSeries(y.levels, y.temperatures, y.times, s, Table());
        uint32_t seed = 7;
        auto noise = [&seed] {
            seed = seed * 1103515245u + 12345u;
            return static_cast<double>((seed >> 8) % 2001) / 1000.0 - 1.0;
        };
        double held = 0;
        for (size_t i = 0; i < y.levels.size(); ++i) {
            if (y.movement[i] != kMoving) {
                held *= 0.5;
                continue;
            }
            held = 0.8 * held + 6 * noise();
            y.levels[i] += static_cast<float>(held + 3 * noise());
        }
        return y.levels;
    }();
    return l;
}

// Trips and stops read from those levels, as for a tank without a movement record beside it.
void BM_InferMovement(benchmark::State& state) {
    const auto& l = SloshingLitres();
    for (auto _ : state) benchmark::DoNotOptimize(InferMovement(l, Year().times));
}
BENCHMARK(BM_InferMovement)->Unit(benchmark::kMillisecond);

}  // namespace
