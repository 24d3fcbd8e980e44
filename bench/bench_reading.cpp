// Storing a whole archive of records (one transaction, one prepared statement per table), and a
// whole reading of the demo fleet against the simulated reader at the line's speed.
#include <benchmark/benchmark.h>

#include <chrono>
#include <condition_variable>

#include "reading/archive_fetch.h"
#include "reading/controller.h"
#include "reading/storage.h"
#include "reading_waiter.h"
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

// The download is built once. Each iteration then gets a new home folder with an empty sensor
// file, so StoreArchives always inserts all 65535 records into empty tables.
void BM_StoreArchive65535(benchmark::State& state) {
    constexpr int kRecords = 65535;
    reading::DownloadResult dl;
    reading::ArchiveDownload arc;
    arc.archive = 1;
    arc.recordSize = 10;
    arc.delivered = true;
    arc.count = kRecords;
    core::DateTime t = *core::EncodeDateTime({2024, 1, 1, 0, 0, 0, 0});
    // t advances by 1/1440 of a day, one minute, so the records span about 45.5 days (65535 /
    // 1440).
    for (int i = 0; i < kRecords; ++i, t += 1.0 / 1440) {
        const auto f = core::DecodeDateTime(t);
        // raw cycles through 1000 to 3999 and fits in the two bytes below.
        const uint16_t raw = static_cast<uint16_t>(1000 + i % 3000);
        // The record is built as minute, hour, day, month, year minus 2000, then raw low byte
        // first, then 20 and two zeros. For example, raw 1234 (0x04D2) is stored as 0xD2 then
        // 0x04.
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
        // Creating the folder and the sensor file is paused, so the timing covers StoreArchives
        // alone.
        state.PauseTiming();
        test::TempDir home;
        const store::DataPaths paths{home.path()};
        std::filesystem::create_directories(paths.sensors());
        store::CreateSensorDatabase(store::SensorFilePath(paths, 14, 777), 14, 777, {});
        state.ResumeTiming();
        // Any nonzero return counts as a failure.
        if (reading::StoreArchives(home.path(), 14, sensor, dl) != 0)
            state.SkipWithError("store failed");
    }
    // This is a rate over real time. For example, 65535 records stored in 0.5 s gives about 131
    // 070 records per second.
    state.counters["records_per_s"] = benchmark::Counter(
        static_cast<double>(kRecords) * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_StoreArchive65535)->UseRealTime()->Unit(benchmark::kMillisecond);

using Waiter = bench::ReadingWaiter;

// Each iteration builds a fresh main database and sensor files from the demo fleet, then times one
// complete reading against the simulator with wire timing on.
void BM_ReadDemoFleet(benchmark::State& state) {
    const sim::Fleet fleet = sim::DemoFleet();
    int64_t records = 0;
    double wireSeconds = 0.0, elapsed = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        test::TempDir home;
        const store::DataPaths paths{home.path()};
        std::filesystem::create_directories(paths.sensors());
        {
            store::CreateMainDatabase(paths.mainDatabase());
            store::Connection db;
            db.open(paths.mainDatabase());
            // Object IDs are assigned 1, 2, … in fleet order. Each sensor row refers to the ID its
            // object has just received.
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
        // Timing resumes only after the database, simulator, loaded objects and controller are all
        // in place.
        state.ResumeTiming();
        const auto t0 = std::chrono::steady_clock::now();
        c.startReading(true, *objects, 0, {home.path(), sim.path(), 1, {}});
        // The loop waits until the waiter is signalled, then calls finishReading. It repeats for
        // as long as finishReading returns true.
        do w.wait();
        while (c.finishReading());
        // elapsed is measured on its own clock so that of_wire can compare it with the wire time.
        elapsed += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        records += w.records;
        // The line's limit: every frame the reading and the reader actually exchanged.
        const auto stats = sim.server().stats();
        wireSeconds += sim::WireMs(stats.requestBytes + stats.answerBytes) / 1000.0;
    }
    state.counters["records"] = static_cast<double>(records) / state.iterations();
    state.counters["wire_s"] = wireSeconds / state.iterations();
    // of_wire is the share of elapsed time that the line alone would need. For example, 30 s of
    // wire over 40 s elapsed gives 0.75.
    state.counters["of_wire"] = wireSeconds / elapsed;
}
BENCHMARK(BM_ReadDemoFleet)->UseRealTime()->Iterations(1)->Unit(benchmark::kSecond);

// What the checkpoints of a download cost on a sensor that records nothing meanwhile: their
// status exchanges against everything the download puts on the wire.
void BM_CheckpointWireShare(benchmark::State& state) {
    // n % 65535 keeps the first field within uint16_t. For n = 65535 it becomes 0.
    const int n = static_cast<int>(state.range(0));
    const radio::ArchiveStatus quiet{static_cast<uint16_t>(n % 65535), 65535, 10, false, 0};
    // Frame sizes: a block request of 19 bytes and its answer of 13 bytes around the records; a
    // status request of 16 bytes and its answer of 19.
    constexpr double kStatusBytes = 16 + 19;
    double statusBytes = 0, blockBytes = 0;
    const std::vector<uint8_t> record(10, 0);
    for (auto _ : state) {
        // The totals are reset each iteration, so the counter reports a single download.
        statusBytes = blockBytes = 0;
        reading::ArchiveFetch fetch(quiet, n, reading::BlockStart::kNewest);
        std::vector<uint8_t> block;
        while (!fetch.done()) {
            const auto req = fetch.next();
            if (req.kind == reading::ArchiveFetch::Request::Kind::kStatus) {
                statusBytes += kStatusBytes;
                // The same status is returned every time, so nothing new appears between
                // checkpoints.
                fetch.onStatus(quiet);
            } else {
                // A block is req.count records of 10 zero bytes and costs 19 + 13 frame bytes plus
                // the records. For example, 12 records gives 32 + 120 = 152 bytes.
                block.assign(size_t{req.count} * 10, 0);
                blockBytes += 19 + 13 + block.size();
                fetch.onBlock(block);
            }
        }
    }
    // For example, one status exchange of 35 bytes against one 12-record block of 152 bytes gives
    // 35 / 187 ≈ 0.19.
    state.counters["status_share"] = statusBytes / (statusBytes + blockBytes);
}
// Each argument is the n given to ArchiveFetch and used in the status.
BENCHMARK(BM_CheckpointWireShare)->Arg(12)->Arg(100)->Arg(1440)->Arg(65535);

}  // namespace
