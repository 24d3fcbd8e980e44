// A reading against the simulated reader stores every record of every sensor once: no gap, no
// duplicate, whatever interrupts it, and the archive state lets the next reading go on there.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <cstdlib>
#include <random>

#include "core/journal.h"

#include "exchange/import.h"
#include "reading/archive_records.h"
#include "reading_fixture.h"
#include "store/backup.h"
#include "store/sensor_db.h"
#include "store/sqlite.h"

namespace tv::test {
namespace {

core::DateTime At(int day, int hour, int minute = 0) {
    return *core::EncodeDateTime({2025, 6, day, hour, minute, 0, 0});
}

struct Table {
    uint8_t archive;
    const char* name;
};

std::vector<Table> TablesOf(uint8_t code) {
    std::vector<Table> out;
    for (uint8_t a : reading::ArchivesOf(code)) {
        const uint8_t rec[16] = {0, 0, 1, 1, 25};
        out.push_back({a, reading::DecodeRecord(code, a, rec)->table});
    }
    return out;
}

// Seconds are left out: the same-minute counter restarts with every reading.
std::vector<std::string> Normalized(std::vector<std::string> rows) {
    for (auto& r : rows)
        if (r.size() >= 19) r.replace(17, 2, "00");
    std::sort(rows.begin(), rows.end());
    return rows;
}

// One object with a sensor of every kind, on channel 4.
sim::Fleet EveryKindFleet(std::map<uint32_t, uint16_t> capacities = {}) {
    sim::Fleet f;
    f.seed = 11;
    f.start = At(1, 0);
    sim::ObjectConfig o;
    o.name = "Все датчики";
    o.channel = 4;
    uint32_t serial = 500000;
    for (uint8_t code : {15, 14, 88, 19, 26, 27, 28, 29, 31, 42, 52, 53}) {
        ++serial;
        auto s = SimSensor(code, serial, 1000 + serial % 1000);
        if (auto it = capacities.find(serial); it != capacities.end()) {
            for (uint8_t a : reading::ArchivesOf(code)) s.capacity[a] = it->second;
            s.intervalMin = 5;
        }
        o.sensors.push_back(s);
    }
    f.objects = {o};
    return f;
}

class Reading : public ::testing::Test {
  protected:
    void start(const sim::Fleet& fleet, core::DateTime now, sim::ServerOptions options = {}) {
        fleet_ = fleet;
        options.linkPath = (home_ / "reader").string();
        sim_ = std::make_unique<SimPort>(fleet, now, options);
        ASSERT_TRUE(sim_->ready()) << sim_->error();
        SetUpProgramFolder(home_.path(), fleet);
    }
    std::string port() const { return (home_ / "reader").string(); }

    // Every sensor's stored rows equal the records its rings held at some reading: `held` gives
    // per sensor and archive the rows expected.
    void expectStored(
        const std::map<std::pair<uint32_t, uint8_t>, std::vector<std::string>>& expected) {
        for (const auto& o : fleet_.objects)
            for (const auto& s : o.sensors)
                for (const auto& t : TablesOf(s.dataCode)) {
                    const auto it = expected.find({s.serial, t.archive});
                    ASSERT_NE(it, expected.end());
                    const auto stored =
                        Normalized(StoredRows(home_.path(), s.dataCode, s.serial, t.name));
                    EXPECT_EQ(stored, Normalized(it->second))
                        << "sensor " << s.serial << " code " << int(s.dataCode) << " table "
                        << t.name;
                }
    }
    // What every ring holds now.
    std::map<std::pair<uint32_t, uint8_t>, std::vector<std::string>> held() {
        std::map<std::pair<uint32_t, uint8_t>, std::vector<std::string>> held;
        for (const auto& o : fleet_.objects)
            for (const auto& s : o.sensors)
                for (const auto& t : TablesOf(s.dataCode)) {
                    const auto st = sim_->reader().ringStatus(s.serial, t.archive);
                    const size_t stored = st->wrapped ? st->capacity : st->writePos;
                    held[{s.serial, t.archive}] =
                        DeviceRows(sim_->reader(), s.dataCode, s.serial, t.archive, stored);
                }
        return held;
    }
    static void merge(
        std::map<std::pair<uint32_t, uint8_t>, std::vector<std::string>>& into,
        const std::map<std::pair<uint32_t, uint8_t>, std::vector<std::string>>& more) {
        // Two records may be alike (same minute, same values), so the union keeps each row as often
        // as either side has it: what the ring still holds, or what an earlier reading got.
        for (const auto& [k, rows] : more) {
            std::map<std::string, int> have, add;
            for (const auto& r : Normalized(into[k])) ++have[r];
            for (const auto& r : Normalized(rows)) ++add[r];
            std::vector<std::string> merged;
            for (auto& [r, n] : add) have[r] = std::max(have[r], n);
            for (const auto& [r, n] : have) merged.insert(merged.end(), n, r);
            into[k] = std::move(merged);
        }
    }

    TempDir home_;
    sim::Fleet fleet_;
    std::unique_ptr<SimPort> sim_;
};

TEST_F(Reading, FirstAndSecondReadingOfEveryKindStoreExactlyTheDevicesRecords) {
    start(EveryKindFleet(), At(2, 18));
    auto run = RunReading(home_.path(), port(), false, 0);
    ASSERT_EQ(run.results, std::vector{reading::ReadingResult::kAllRead});
    EXPECT_EQ(run.objectTexts.back(), "Данные считаны");
    auto expected = held();
    for (const auto& [key, rows] : expected) EXPECT_FALSE(rows.empty()) << key.first;
    expectStored(expected);

    // Six hours later only the new records are fetched; none twice.
    sim_->setNow(At(3, 0));
    run = RunReading(home_.path(), port(), false, 0);
    ASSERT_EQ(run.results, std::vector{reading::ReadingResult::kAllRead});
    merge(expected, held());
    expectStored(expected);
}

TEST_F(Reading, WrappedRingsAndRingsWrappedTwiceSinceTheLastReading) {
    // A fuel sensor whose level ring holds 60 records (one every few minutes).
    const uint32_t small = 500001;
    start(EveryKindFleet({{small, 60}}), At(1, 2));
    auto expected = held();
    ASSERT_GT(sim_->reader().ringStatus(small, 1)->writePos, 0);
    ASSERT_EQ(RunReading(home_.path(), port(), false, 0).results.back(),
              reading::ReadingResult::kAllRead);
    expectStored(expected);

    // Some records later, the ring has wrapped once since: the new ones are read.
    const auto before = *sim_->reader().ringStatus(small, 1);
    core::DateTime t = At(1, 2);
    while (sim_->reader().ringStatus(small, 1)->wrapCount == before.wrapCount) {
        t += 10.0 / 1440;
        sim_->reader().advanceTo(t);
    }
    sim_->setNow(t);
    merge(expected, held());
    ASSERT_EQ(RunReading(home_.path(), port(), false, 0).results.back(),
              reading::ReadingResult::kAllRead);
    expectStored(expected);

    // Twice round the ring: the whole ring is read (what was overwritten is gone on the device).
    // A first reading of a wrapped ring asks for more than it holds and says so in the journal.
    const auto wrapped = *sim_->reader().ringStatus(small, 1);
    while (((sim_->reader().ringStatus(small, 1)->wrapCount - wrapped.wrapCount) & 0x0F) < 2) {
        t += 10.0 / 1440;
        sim_->reader().advanceTo(t);
    }
    sim_->setNow(t);
    merge(expected, held());
    ASSERT_EQ(RunReading(home_.path(), port(), false, 0).results.back(),
              reading::ReadingResult::kAllRead);
    expectStored(expected);
}

// An archive state one wrap ahead of the sensor (as an import may take over from another file)
// makes the next reading fetch the whole ring: what of it is stored already is not stored again.
TEST_F(Reading, AStoredStateOneWrapAheadStoresNothingTwice) {
    const uint32_t small = 500001;
    start(EveryKindFleet({{small, 60}}), At(1, 8));
    ASSERT_TRUE(sim_->reader().ringStatus(small, 1)->wrapped);
    auto expected = held();
    ASSERT_EQ(RunReading(home_.path(), port(), false, 0).results.back(),
              reading::ReadingResult::kAllRead);
    expectStored(expected);

    const std::filesystem::path file =
        store::SensorFilePath(store::DataPaths{home_.path()}, 15, small);
    {
        store::Connection db;
        ASSERT_EQ(db.open(file, store::OpenMode::kExisting), SQLITE_OK);
        ASSERT_EQ(db.exec("UPDATE ArcStatus SET OverCnt=(OverCnt + 1) % 16;"), SQLITE_OK);
    }
    sim_->setNow(At(1, 8) + 1.0 / 1440);
    ASSERT_EQ(RunReading(home_.path(), port(), false, 0).results.back(),
              reading::ReadingResult::kAllRead);
    merge(expected, held());
    expectStored(expected);
}

// A copy of the sensor's own file with one record more and its archive state moved on, imported
// between two readings: the next reading stores every record of the sensor once, and the imported
// one besides. So does a state no sensor could have that an earlier import left in the file.
struct ImportedState {
    const char* what;
    const char* sql;  // run on the copy, or with `stored` on the sensor's file itself
    bool stored;
};

class ReadingAfterImport : public Reading, public ::testing::WithParamInterface<ImportedState> {};

TEST_P(ReadingAfterImport, NoRecordIsLostOrStoredTwice) {
    const uint32_t serial = 500001;
    sim::Fleet fleet;
    fleet.seed = 5;
    fleet.start = At(1, 0);
    sim::ObjectConfig o;
    o.name = "Бензовоз";
    o.channel = 4;
    auto sensor = SimSensor(15, serial, 1234);
    for (uint8_t a : reading::ArchivesOf(15)) sensor.capacity[a] = 1000;
    sensor.intervalMin = 1;
    o.sensors.push_back(sensor);
    fleet.objects = {o};
    start(fleet, At(1, 2));
    auto expected = held();
    ASSERT_EQ(RunReading(home_.path(), port(), false, 0).results.back(),
              reading::ReadingResult::kAllRead);
    expectStored(expected);

    const std::filesystem::path target =
        store::SensorFilePath(store::DataPaths{home_.path()}, 15, serial);
    const std::filesystem::path copy = home_ / "copy.db";
    ASSERT_EQ(store::CopyDatabaseFile(target, copy), SQLITE_OK);
    store::Connection db;
    ASSERT_EQ(db.open(GetParam().stored ? target : copy, store::OpenMode::kExisting), SQLITE_OK);
    std::string newest;
    ASSERT_EQ(db.forEachRow("SELECT MAX(Dati) FROM Fuel;",
                            [&](const store::Statement& st) { newest = st.columnText(0); }),
              SQLITE_OK);
    const std::string added = core::DatiText(core::ParseDati(newest) + 2.0 / 1440);
    if (!GetParam().stored) {
        ASSERT_EQ(db.exec("INSERT INTO Fuel VALUES (?1, -100, 1, 2, 6553.5);", added), SQLITE_OK);
    }
    ASSERT_EQ(db.exec(GetParam().sql), SQLITE_OK);
    db.close();
    if (!GetParam().stored) {
        exchange::ImportPlan plan;
        ASSERT_EQ(exchange::AnalyseImport(target, copy, 15, plan), exchange::ImportResult::kOk);
        ASSERT_EQ(plan.total(), 1u);
        ASSERT_EQ(exchange::RunImport(target, serial, plan), exchange::ImportResult::kOk);
        for (const std::string& row : StoredRows(home_.path(), 15, serial, "Fuel"))
            if (row.starts_with(added + "|-100|")) expected[{serial, uint8_t{1}}].push_back(row);
        const std::pair<uint32_t, uint8_t> fuel{serial, 1};
        ASSERT_EQ(expected[fuel].size(), held()[fuel].size() + 1);
    }

    // 150 records later.
    const core::DateTime later = At(1, 2) + 150.0 / 1440;
    sim_->reader().advanceTo(later);
    sim_->setNow(later);
    merge(expected, held());
    ASSERT_EQ(RunReading(home_.path(), port(), false, 0).results.back(),
              reading::ReadingResult::kAllRead);
    expectStored(expected);
}

INSTANTIATE_TEST_SUITE_P(
    Edges, ReadingAfterImport,
    ::testing::Values(
        ImportedState{"ahead", "UPDATE ArcStatus SET LastRead=LastRead + 100 WHERE ArcType=1;",
                      false},
        ImportedState{"impossible",
                      "UPDATE ArcStatus SET LastRead=65535, OverCnt=4294967295 WHERE ArcType=1;",
                      false},
        ImportedState{"impossible_in_the_sensors_file",
                      "UPDATE ArcStatus SET LastRead=65535, OverCnt=4294967295 WHERE ArcType=1;",
                      true}),
    [](const auto& info) { return std::string(info.param.what); });

// A reading sets a clock that ran ahead back, and the sensor writes a record older than the one
// before it. How the sensor counts block starts was learned at the first reading, while its ring
// had not come round, and the record times that the set-back disturbs are not asked again: the
// next reading stores the new record once and nothing twice, whichever way the sensor counts.
class ReadingEitherBlockStart : public Reading,
                                public ::testing::WithParamInterface<sim::BlockStart> {};

TEST_P(ReadingEitherBlockStart, ARecordWrittenAfterTheClockWasSetBackIsStoredOnce) {
    const uint32_t small = 500001;
    sim::Fleet fleet = EveryKindFleet({{small, 60}});
    fleet.device.blockStart = GetParam();
    start(fleet, At(1, 2));
    ASSERT_FALSE(sim_->reader().ringStatus(small, 1)->wrapped);
    auto expected = held();
    ASSERT_EQ(RunReading(home_.path(), port(), false, 0).results.back(),
              reading::ReadingResult::kAllRead);
    expectStored(expected);

    // Seven hours on the sensor's clock, which the last reading set to the computer's: the ring
    // has come round, and the clock runs seven hours ahead of the computer's.
    core::DateTime t = At(1, 2);
    while (!sim_->reader().ringStatus(small, 1)->wrapped || t < At(1, 9)) {
        t += 5.0 / 1440;
        sim_->reader().advanceTo(t);
    }
    sim_->setNow(t);
    merge(expected, held());
    ASSERT_EQ(RunReading(home_.path(), port(), false, 0).results.back(),
              reading::ReadingResult::kAllRead);
    expectStored(expected);

    // One record on the clock set back, older than every record the ring held before.
    sim_->setNow(t + 5.0 / 1440);
    sim_->reader().advanceTo(sim_->now());
    merge(expected, held());
    ASSERT_EQ(RunReading(home_.path(), port(), false, 0).results.back(),
              reading::ReadingResult::kAllRead);
    expectStored(expected);
}

INSTANTIATE_TEST_SUITE_P(Conventions, ReadingEitherBlockStart,
                         ::testing::Values(sim::BlockStart::kNewest, sim::BlockStart::kWritePos),
                         [](const auto& info) {
                             return std::string(sim::BlockStartName(info.param));
                         });

TEST_F(Reading, InterruptedReadingsRepeatedUntilDoneLoseAndDoubleNothing) {
    start(EveryKindFleet(), At(2, 6));
    std::mt19937 rng(5);
    auto expected = held();
    int completed = 0, interrupted = 0;
    for (int round = 0; round < 40 && completed < 2; ++round) {
        sim::FaultPlan faults;
        switch (round % 4) {
            case 0:
                faults.lost = 0.15;
                faults.corrupt = 0.05;
                break;
            case 1:
                faults.unplugAfter = 20 + static_cast<int>(rng() % 200);
                faults.replugMs = 50;
                break;
            case 2:
                faults.split = 0.3;
                faults.wrongSequence = 0.1;
                faults.notAnswer = 0.1;
                break;
            default:
                break;
        }
        sim_->server().setFaults(faults);
        const int stopAfter = round % 4 == 3 ? 5 + static_cast<int>(rng() % 200) : 0;
        auto run = RunReading(home_.path(), port(), false, 0, stopAfter, 3);
        ASSERT_TRUE(run.started);
        if (round % 4 == 1) sim_->server().waitPlugged(true, std::chrono::seconds(5));
        // New records between the readings.
        if (round % 3 == 2) {
            sim_->setNow(sim_->now() + 1.0 / 24);
            sim_->reader().advanceTo(sim_->now());
            merge(expected, held());
        }
        if (run.results.back() == reading::ReadingResult::kAllRead && round % 4 != 3)
            ++completed;
        else
            ++interrupted;
    }
    EXPECT_GT(interrupted, 0);  // the faults did break readings off
    sim_->server().setFaults({});
    auto run = RunReading(home_.path(), port(), false, 0);
    ASSERT_EQ(run.results.back(), reading::ReadingResult::kAllRead);
    merge(expected, held());
    expectStored(expected);
}

// Killed at random moments of its reading and storing (60 times in the soak), the program leaves
// every database intact, and the next reading completes with nothing lost or doubled.
TEST_F(Reading, AProcessKilledWhileReadingLeavesNothingHalfStored) {
    start(EveryKindFleet(), At(2, 6));
    const auto expected = held();
    std::mt19937 rng(9);
    const int rounds = std::getenv("TANKVIEW_SOAK") ? 60 : 6;
    for (int round = 0; round < rounds; ++round) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            RunReading(home_.path(), port(), false, 0);
            _exit(0);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20 + rng() % 400));
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
    }
    ExpectIntactDatabases(home_.path());
    const auto run = RunReading(home_.path(), port(), false, 0);
    ASSERT_EQ(run.results.back(), reading::ReadingResult::kAllRead);
    expectStored(expected);
}

TEST_F(Reading, AllObjectsReadingGoesOnPastAFailedObjectAndWarnsAboutAll) {
    sim::Fleet f;
    f.seed = 4;
    f.start = At(1, 0);
    for (int i = 0; i < 3; ++i) {
        sim::ObjectConfig o;
        o.name = "Машина " + std::to_string(i + 1);
        o.channel = i + 1;
        auto fuel = SimSensor(14, 600001 + i, 777);
        auto temp = SimSensor(28, 600101 + i, 778);
        if (i == 0) fuel.clockOffsetSec = 3600;  // an hour fast
        if (i == 1) temp.wrongPassword = true;   // the second object fails
        if (i == 2) temp.batteryLow = true;
        o.sensors = {fuel, temp};
        f.objects.push_back(o);
    }
    start(f, At(1, 12));
    const auto run = RunReading(home_.path(), port(), true, 0);
    ASSERT_EQ(run.results.size(), 3u);
    EXPECT_EQ(run.results[0], reading::ReadingResult::kAllRead);
    EXPECT_EQ(run.results[1], reading::ReadingResult::kFailed);
    EXPECT_EQ(run.results[2], reading::ReadingResult::kAllRead);
    // The third object was read although the second failed.
    EXPECT_FALSE(StoredRows(home_.path(), 14, 600003, "Fuel").empty());
    ASSERT_EQ(run.messages.size(), 2u);
    EXPECT_EQ(run.messages[0].first, "Внимание!");
    EXPECT_NE(run.messages[0].second.find("600001"), std::string::npos);
    // Each sensor named with its vehicle, as the drains panel names it.
    EXPECT_NE(run.messages[1].second.find("снижен заряд батареи:\r«"), std::string::npos);
    EXPECT_NE(run.messages[1].second.find("№600103"), std::string::npos);
}

TEST_F(Reading, NoObjectsAndUnknownObjectAreRefusedWithAMessage) {
    sim::Fleet f;
    f.start = At(1, 0);
    start(f, At(1, 1));
    const auto run = RunReading(home_.path(), port(), true, 0);
    EXPECT_FALSE(run.started);
    ASSERT_EQ(run.messages.size(), 1u);
    EXPECT_EQ(run.messages[0].second, "Нет объектов для считывания");
}

}  // namespace
}  // namespace tv::test

namespace tv::test {
namespace {

TEST(ReadingJournal, FirstReadingOfAWrappedRingIsClippedAndJournaled) {
    TempDir home;
    sim::Fleet f;
    f.seed = 2;
    f.start = *core::EncodeDateTime({2025, 6, 1, 0, 0, 0, 0});
    sim::ObjectConfig o;
    o.name = "Кольцо";
    o.channel = 7;
    auto s = SimSensor(42, 654321, 99);
    s.capacity[1] = 20;
    o.sensors = {s};
    f.objects = {o};
    sim::ServerOptions options;
    options.linkPath = (home / "reader").string();
    SimPort sim(f, *core::EncodeDateTime({2025, 6, 3, 0, 0, 0, 0}), options);
    ASSERT_TRUE(sim.ready());
    ASSERT_TRUE(sim.reader().ringStatus(654321, 1)->wrapped);
    SetUpProgramFolder(home.path(), f);
    const auto run = RunReading(home.path(), options.linkPath, false, 0);
    ASSERT_EQ(run.results.back(), reading::ReadingResult::kAllRead);
    EXPECT_EQ(StoredRows(home.path(), 42, 654321, "Detector").size(), 20u);  // the whole ring, once
    const auto lines = core::ProcessJournal().queued();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& l) {
        return l.find(";0;1;654321;Debug: Warning 521") != std::string::npos;
    }));
}

}  // namespace
}  // namespace tv::test
