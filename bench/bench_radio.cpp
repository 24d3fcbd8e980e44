// Archive blocks per second through the real link against the simulated reader, which adds the
// time request and answer take on a 230400 baud line. The ratio to the line's own limit tells
// what the link itself costs per exchange.
#include <benchmark/benchmark.h>

#include "radio/commands.h"
#include "sim/faults.h"
#include "support/sim_port.h"

namespace {

using namespace tv;

void BM_ReadArchiveBlock(benchmark::State& state) {
    sim::Fleet f;
    f.seed = 1;
    f.start = *core::EncodeDateTime({2025, 1, 1, 0, 0, 0, 0});
    sim::ObjectConfig o;
    o.name = "bench";
    o.channel = 1;
    o.sensors = {test::SimSensor(15, 123456, 42)};
    f.objects = {o};
    sim::ServerOptions options;
    options.timing.wire = state.range(0) != 0;
    test::SimPort sim(f, *core::EncodeDateTime({2025, 1, 3, 0, 0, 0, 0}), options);
    radio::RadioLink link;
    if (!sim.ready() || !link.readReaderInfo(sim.path())) {
        state.SkipWithError("no simulated reader");
        return;
    }
    radio::SensorCommands cmds(link);
    cmds.setChannel(0);
    const radio::SensorAddress s{123456, 42, 15};
    std::vector<uint8_t> block;
    int64_t failed = 0;
    for (auto _ : state) {
        if (!cmds.readArchiveBlock(s, 1, 0, 12, 10, block)) ++failed;
    }
    // Request: 5 bytes of frame around 15 of payload; answer: 9 + 120 bytes of records + 4.
    const double wireMs = sim::WireMs(20) + sim::WireMs(133);
    state.counters["exchanges_per_s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["wire_limit_per_s"] = 1000.0 / wireMs;
    state.counters["failed"] = static_cast<double>(failed);
}
BENCHMARK(BM_ReadArchiveBlock)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("wire")
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
