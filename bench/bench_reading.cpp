// Storing a whole archive of records (one transaction, one prepared statement per table), and a
// whole reading of the demo fleet against the simulated reader at the line's speed.
#include <benchmark/benchmark.h>

#include <condition_variable>

#include "reading/controller.h"
#include "reading/storage.h"
#include "sim/faults.h"
#include "sim/fleet.h"
#include "store/main_db.h"
#include "store/paths.h"
#include "store/sensor_db.h"
#include "store/sqlite.h"
#include "support/sim_port.h"
#include "support/temp_dir.h"

namespace {

using namespace tv;

void BM_StoreArchive65535(benchmark::State& state) {
    constexpr int kRecords = 65535;
    reading::DownloadResult dl;
    reading::ArchiveDownload arc;
    arc.archive = 1;
    arc.recordSize = 10;
    arc.delivered = true;
    arc.count = kRecords;
    core::DateTime t = *core::EncodeDateTime({2024, 1, 1, 0, 0, 0, 0});
    for (int i = 0; i < kRecords; ++i, t += 1.0 / 1440) {
        const auto f = core::DecodeDateTime(t);
        const uint16_t raw = static_cast<uint16_t>(1000 + i % 3000);
        const uint8_t rec[10] = {static_cast<uint8_t>(f.minute),
                                 static_cast<uint8_t>(f.hour),
                                 static_cast<uint8_t>(f.day),
                                 static_cast<uint8_t>(f.month),
                                 static_cast<uint8_t>(f.year - 2000),
                                 static_cast<uint8_t>(raw),
                                 static_cast<uint8_t>(raw >> 8),
                                 20,
                                 0,
                                 0};
        arc.records.insert(arc.records.end(), rec, rec + 10);
    }
    dl.archives = {arc};
    reading::ReadingSensor sensor;
    sensor.serial = 777;
    sensor.tableSerial = "777";
    for (auto _ : state) {
        state.PauseTiming();
        test::TempDir home;
        const store::DataPaths paths{home.path()};
        std::filesystem::create_directories(paths.sensors());
        store::CreateSensorDatabase(store::SensorFilePath(paths, 14, 777), 14, 777, {});
        state.ResumeTiming();
        if (reading::StoreArchives(home.path(), 14, sensor, dl) != 0)
            state.SkipWithError("store failed");
    }
    state.counters["records_per_s"] = benchmark::Counter(
        static_cast<double>(kRecords) * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_StoreArchive65535)->UseRealTime()->Unit(benchmark::kMillisecond);

class Waiter : public reading::ReadingObserver, public reading::ReadingHost {
  public:
    void OnReadingThreadEnded() override {
        std::lock_guard l(m);
        ended = true;
        cv.notify_all();
    }
    void Wait() {
        std::unique_lock l(m);
        cv.wait(l, [&] { return ended; });
        ended = false;
    }
    void ShowMessage(const std::string&, const std::string&, bool) override {}
    void OnSensorStored(size_t, uint8_t archive, int n) override {
        records += n;
        blocks += (n +
                   (120 / (archive == 2   ? 13
                           : archive == 3 ? 6
                                          : 10)) -
                   1) /
                  (120 / (archive == 2   ? 13
                          : archive == 3 ? 6
                                         : 10));
    }
    std::mutex m;
    std::condition_variable cv;
    bool ended = false;
    int64_t records = 0;
    int64_t blocks = 0;
};

void BM_ReadDemoFleet(benchmark::State& state) {
    const sim::Fleet fleet = sim::DemoFleet();
    int64_t records = 0, blocks = 0;
    for (auto _ : state) {
        state.PauseTiming();
        test::TempDir home;
        const store::DataPaths paths{home.path()};
        std::filesystem::create_directories(paths.sensors());
        {
            store::CreateMainDatabase(paths.mainDatabase());
            store::Connection db;
            db.open(paths.mainDatabase());
            int id = 0;
            for (const auto& o : fleet.objects) {
                db.exec("INSERT INTO Objects (ID, Name, Chan) VALUES (?1, ?2, ?3);", ++id, o.name,
                        o.channel);
                for (const auto& s : o.sensors) {
                    db.exec(
                        "INSERT INTO Sensors (Serial, Type, ObjID, Pswrd) VALUES (?1, ?2, ?3, ?4);",
                        int64_t{s.serial}, int{s.dataCode}, id, int64_t{s.password});
                    store::CreateSensorDatabase(store::SensorFilePath(paths, s.dataCode, s.serial),
                                                s.dataCode, s.serial, {});
                }
            }
        }
        sim::ServerOptions options;
        options.timing.wire = true;
        test::SimPort sim(fleet, core::Now(), options);
        auto objects = reading::LoadReadingObjects(home.path());
        radio::RadioLink link;
        Waiter w;
        reading::ReadingController c(link, w, w);
        state.ResumeTiming();
        c.StartReading(true, *objects, 0, {home.path(), sim.path(), 1, {}});
        do w.Wait();
        while (c.FinishReading());
        records += w.records;
        blocks += w.blocks;
    }
    // The line's limit for the archive blocks alone: request of 20 bytes, answer of 13 bytes
    // around up to 120 bytes of records.
    const double wireSeconds = blocks * (sim::WireMs(20) + sim::WireMs(133)) / 1000.0;
    state.counters["records"] = static_cast<double>(records) / state.iterations();
    state.counters["block_wire_s"] = wireSeconds / state.iterations();
}
BENCHMARK(BM_ReadDemoFleet)->UseRealTime()->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
