// A program killed in the middle of changing an object leaves either the old object or the new one,
// never half of each, and databases that SQLite finds intact.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <thread>
#include <type_traits>

#include "exchange/backup.h"
#include "exchange/import.h"
#include "object_shown.h"
#include "reading_fixture.h"
#include "store/backup.h"
#include "store/main_db.h"
#include "store/sensor_db.h"
#include "store/sqlite.h"

namespace tv::test {
namespace {

namespace fs = std::filesystem;

// Two tanks and their sum; the other form has a temperature sensor in place of the second tank,
// another name, other thresholds and no virtual sensor.
constexpr const char* kTwoTanks = R"doc({
  "name": "Бензовоз", "channel": 2,
  "sensors": [
    {"data_code": 15, "serial": 400401, "password": 4444, "name": "Левый",
     "calibration": [{"raw": 0, "liter": 0.0}, {"raw": 4095, "liter": 300.0}]},
    {"data_code": 15, "serial": 400402, "password": 5555, "name": "Правый"}],
  "virtual_sensors": [{"id": 1, "name": "Оба бака", "type": 11, "members": [400401, 400402]}],
  "parameters": [
    {"virtual_sensor": 1, "id": 7, "parameter": 1, "operation": 1, "alias": "Сумма",
     "graph": true, "color": "#D62728"}],
  "reports": [{"rep_code": 2, "virtual_parameter": 7}]
})doc";
constexpr const char* kTankAndThermometer = R"doc({
  "name": "Бензовоз с термометром", "channel": 3,
  "sensors": [
    {"data_code": 15, "serial": 400401, "password": 4444, "name": "Левый",
     "calibration": [{"raw": 0, "liter": 0.0}, {"raw": 2000, "liter": 90.0},
                     {"raw": 4095, "liter": 310.0}]},
    {"data_code": 51, "serial": 400403, "password": 6666, "name": "Кузов"}],
  "parameters": [{"serial": 400403, "parameter": 1, "alias": "Кузов", "graph": true,
                  "color": "#2CA02C"}],
  "reports": [{"rep_code": 2, "serial": 400401}, {"rep_code": 1, "serial": 400403}],
  "thresholds": {"up": 25, "down": 12, "rdown": 45, "fwindow": 6, "psg_int": 1}
})doc";

// One tank whose model changes back and forth: each change replaces its sensor file.
constexpr const char* kTankOfModel = R"doc({
  "name": "Самосвал", "channel": 5,
  "sensors": [{"data_code": %d, "serial": 400501, "password": 7777, "name": "Бак"}]
})doc";

// Runs `work` in a child process and kills it with SIGKILL after `after`; the child's wait status.
// `work` returns the child's exit code, or runs until killed.
template <class Work>
int KilledAfter(std::chrono::microseconds after, Work work) {
    const pid_t child = fork();
    if (child == 0) {
        if constexpr (std::is_void_v<decltype(work())>) {
            work();
            _exit(0);
        } else {
            _exit(work());
        }
    }
    EXPECT_GE(child, 0);
    std::this_thread::sleep_for(after);
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    return status;
}

store::ObjectDraft Draft(const char* json) {
    auto parsed = store::ParseObjectDocument(json);
    EXPECT_TRUE(parsed.draft) << parsed.error;
    return parsed.draft.value_or(store::ObjectDraft{});
}

// A program folder with a main database and, in its order, objects added as `object add` does.
struct Folder {
    Folder() {
        fs::create_directories(paths.sensors());
        fs::create_directories(paths.backups());
        EXPECT_EQ(store::CreateMainDatabase(paths.mainDatabase()),
                  store::CreateDatabaseResult::kOk);
    }
    void add(const store::ObjectDraft& d) {
        store::ObjectList list;
        ScriptedPrompt prompt;
        ASSERT_EQ(store::LoadObjects(paths, list), store::ObjectsResult::kOk);
        ASSERT_EQ(store::AddObjectFromDraft(paths, list, d, prompt), store::CommandResult::kDone);
    }
    TempDir dir;
    store::DataPaths paths{dir.path()};
};

// Replaces the object by one form and then the other, again and again, until killed.
[[noreturn]] void EditForever(const store::DataPaths& paths, const store::ObjectDraft& a,
                              const store::ObjectDraft& b) {
    const store::ObjectDraft forms[2] = {a, b};
    for (size_t i = 0;; ++i) {
        store::ObjectList list;
        ScriptedPrompt yes({core::PromptAnswer::kYes});
        if (store::LoadObjects(paths, list) != store::ObjectsResult::kOk ||
            store::ReplaceObjectFromDraft(paths, list, 0, forms[i % 2], yes) !=
                store::CommandResult::kDone)
            _exit(3);
    }
}

TEST(CrashSafety, AnObjectEditKilledAtAnyMomentIsDoneOrNotDone) {
    Folder folder;
    const store::DataPaths& paths = folder.paths;
    folder.add(Draft(kTwoTanks));
    const nlohmann::json first = ShownObject(paths);
    ASSERT_EQ(first["name"], "Бензовоз");
    // The other form as the store keeps it, taken from a folder of its own.
    Folder other;
    other.add(Draft(kTankAndThermometer));
    const nlohmann::json second = ShownObject(other.paths);

    std::mt19937 rng(5);
    const int rounds = std::getenv("TANKVIEW_SOAK") ? 60 : 10;
    int seenFirst = 0, seenSecond = 0;
    for (int round = 0; round < rounds; ++round) {
        const int status = KilledAfter(std::chrono::microseconds(500 + rng() % 60000), [&] {
            EditForever(paths, Draft(kTankAndThermometer), Draft(kTwoTanks));
        });
        ASSERT_TRUE(WIFSIGNALED(status)) << "the editing child ended by itself: " << status;

        ExpectIntactDatabases(paths.programFolder);
        const nlohmann::json now = ShownObject(paths);
        ASSERT_TRUE(now == first || now == second) << "round " << round << ": " << now.dump();
        (now == first ? seenFirst : seenSecond)++;
        // Every sensor the object has keeps a sensor file that opens.
        for (const auto& s : now["sensors"]) {
            const auto file = store::SensorFilePath(paths, s["data_code"].get<uint8_t>(),
                                                    s["serial"].get<uint32_t>());
            store::Connection db;
            EXPECT_EQ(db.open(file, store::OpenMode::kExisting), SQLITE_OK) << file;
        }
    }
    RecordProperty("old_form_seen", seenFirst);
    RecordProperty("new_form_seen", seenSecond);
}

std::string TankOfModel(int code) {
    char text[512];
    std::snprintf(text, sizeof text, kTankOfModel, code);
    return text;
}

// A change of the sensor's model sets its old file aside until the edit commits. Killed in
// between, the next start puts back the file the configuration names: every sensor of the object
// keeps a file of its own type.
TEST(CrashSafety, ASensorFileSetAsideByAKilledEditIsPutBackAtTheNextStart) {
    Folder folder;
    const store::DataPaths& paths = folder.paths;
    const store::ObjectDraft tank15 = Draft(TankOfModel(15).c_str());
    const store::ObjectDraft tank13 = Draft(TankOfModel(13).c_str());
    folder.add(tank15);
    std::mt19937 rng(7);
    const int rounds = std::getenv("TANKVIEW_SOAK") ? 60 : 10;
    int putBack = 0;
    for (int round = 0; round < rounds; ++round) {
        const int status = KilledAfter(std::chrono::microseconds(500 + rng() % 30000),
                                       [&] { EditForever(paths, tank13, tank15); });
        ASSERT_TRUE(WIFSIGNALED(status)) << "the editing child ended by itself: " << status;

        putBack += store::RecoverSetAsideSensorFiles(paths);
        ExpectIntactDatabases(paths.programFolder);
        const nlohmann::json now = ShownObject(paths);
        const int code = now["sensors"][0]["data_code"];
        store::Connection db;
        ASSERT_EQ(db.open(store::SensorFilePath(paths, code, 400501), store::OpenMode::kExisting),
                  SQLITE_OK)
            << "round " << round << ": no file for the sensor of type " << code;
        store::Statement info = db.prepare("SELECT Type FROM SensorInfo;");
        ASSERT_EQ(info.step(), SQLITE_ROW);
        EXPECT_EQ(info.columnInt(0), code) << "round " << round;
    }
    RecordProperty("files_put_back", putBack);
}

std::vector<std::string> ObjectNames(const store::DataPaths& paths) {
    store::ObjectList list;
    EXPECT_EQ(store::LoadObjects(paths, list), store::ObjectsResult::kOk);
    std::vector<std::string> names;
    for (const auto& o : list) names.push_back(o.Name);
    return names;
}

// A restore killed at any moment is finished at the next start: the data are wholly the backup's,
// or (killed before it touched anything) wholly what they were.
TEST(CrashSafety, ARestoreKilledAtAnyMomentIsFinishedAtTheNextStart) {
    Folder folder;
    const store::DataPaths& paths = folder.paths;
    const auto add = [&](const store::ObjectDraft& d) { folder.add(d); };
    add(Draft(kTwoTanks));
    ASSERT_EQ(store::CreateBackup(paths, "b1"), store::BackupResult::kOk);
    const auto backedUp = ObjectNames(paths);
    add(Draft(TankOfModel(15).c_str()));
    const auto live = ObjectNames(paths);

    std::mt19937 rng(3);
    const int rounds = std::getenv("TANKVIEW_SOAK") ? 60 : 10;
    int finished = 0;
    for (int round = 0; round < rounds; ++round) {
        const int status = KilledAfter(std::chrono::microseconds(200 + rng() % 20000), [&] {
            return exchange::RestoreBackup(paths, "b1") == exchange::RestoreResult::kOk ? 0 : 3;
        });
        ASSERT_FALSE(WIFEXITED(status) && WEXITSTATUS(status) != 0) << "the restore failed";

        // What the next start does first.
        if (fs::exists(store::RestoreMarker(paths))) ++finished;
        ASSERT_EQ(store::FinishInterruptedRestore(paths), store::InterruptedRestore::kFinished);
        EXPECT_FALSE(fs::exists(store::RestoreMarker(paths)));
        ExpectIntactDatabases(paths.programFolder);
        const auto now = ObjectNames(paths);
        ASSERT_TRUE(now == backedUp || now == live) << "round " << round << ": " << now.size();
        for (size_t row = 0; row < now.size(); ++row) {
            const nlohmann::json object = ShownObject(paths, row);
            for (const auto& s : object["sensors"]) {
                store::Connection db;
                EXPECT_EQ(db.open(store::SensorFilePath(paths, s["data_code"].get<uint8_t>(),
                                                        s["serial"].get<uint32_t>()),
                                  store::OpenMode::kExisting),
                          SQLITE_OK)
                    << "round " << round << ": sensor " << s["serial"];
            }
        }
        if (now == backedUp) add(Draft(TankOfModel(15).c_str()));
    }
    RecordProperty("restores_finished_at_start", finished);
}

// Fuel rows at minutes first .. first + count - 1 from 2026-03-01, as a reading stores them.
void AddFuelRows(const fs::path& file, int first, int count) {
    store::Connection db;
    ASSERT_EQ(db.open(file, store::OpenMode::kExisting), SQLITE_OK);
    ASSERT_EQ(db.exec("WITH RECURSIVE m(i) AS (SELECT ?1 UNION ALL SELECT i + 1 FROM m "
                      "WHERE i < ?2) INSERT INTO Fuel SELECT datetime('2026-03-01', '+' || i || "
                      "' minutes'), 20, 3, 4, 100.0 + i / 10.0 FROM m;",
                      int64_t{first}, int64_t{first + count - 1}),
              SQLITE_OK)
        << db.errorMessage();
}

std::vector<std::string> FileNames(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

// A backup killed at any moment is whole or absent: the next start removes what it left, and every
// backup offered holds the main database and a copy of every sensor file, all intact.
TEST(CrashSafety, ABackupKilledAtAnyMomentIsWholeOrAbsent) {
    Folder folder;
    const store::DataPaths& paths = folder.paths;
    folder.add(Draft(kTwoTanks));
    folder.add(Draft(TankOfModel(15).c_str()));
    for (const std::string& name : FileNames(paths.sensors()))
        AddFuelRows(paths.sensors() / name, 0, 20000);
    const auto sensorFiles = FileNames(paths.sensors());
    ASSERT_EQ(sensorFiles.size(), 3u);

    std::mt19937 rng(7);
    const int rounds = std::getenv("TANKVIEW_SOAK") ? 60 : 10;
    int whole = 0;
    for (int round = 0; round < rounds; ++round) {
        const int status = KilledAfter(std::chrono::microseconds(200 + rng() % 150000), [&] {
            for (int i = 0;; ++i)
                if (store::CreateBackup(paths, fmt::format("r{}_{}", round, i)) !=
                    store::BackupResult::kOk)
                    _exit(3);
        });
        ASSERT_TRUE(WIFSIGNALED(status)) << "a backup failed: " << status;

        ASSERT_TRUE(store::RemovePartialBackups(paths));
        const auto offered = exchange::ListBackups(paths);
        EXPECT_EQ(FileNames(paths.backups()), offered) << "round " << round;
        for (const std::string& name : offered) {
            const fs::path backup = paths.backups() / name;
            ASSERT_EQ(FileNames(backup / "Sensors"), sensorFiles) << name;
            ExpectIntactDatabases(backup / "Base.db", backup / "Sensors");
            fs::remove_all(backup);
            ++whole;
        }
    }
    RecordProperty("whole_backups", whole);
}

// An import killed at any moment added all its rows or none, and the sensor file stays intact.
TEST(CrashSafety, AnImportKilledAtAnyMomentAddedAllOrNothing) {
    Folder folder;
    const store::DataPaths& paths = folder.paths;
    folder.add(Draft(TankOfModel(15).c_str()));
    const fs::path target = store::SensorFilePath(paths, 15, 400501);
    AddFuelRows(target, 0, 20000);
    const fs::path file = folder.dir / "foreign.db";
    ASSERT_EQ(store::CreateSensorDatabase(file, 15, 400501, {}), store::SensorFileResult::kOk);
    AddFuelRows(file, 10000, 40000);
    const fs::path pristine = folder.dir / "pristine.db";
    ASSERT_EQ(store::CopyDatabaseFile(target, pristine), SQLITE_OK);

    exchange::ImportPlan plan;
    ASSERT_EQ(exchange::AnalyseImport(target, file, 15, plan), exchange::ImportResult::kOk);
    ASSERT_EQ(plan.total(), 30000u);
    const auto rows = [&] {
        store::Connection db;
        EXPECT_EQ(db.open(target, store::OpenMode::kExisting), SQLITE_OK);
        store::Statement count = db.prepare("SELECT COUNT(*) FROM Fuel;");
        EXPECT_EQ(count.step(), SQLITE_ROW);
        return count.columnInt(0);
    };
    // Kills spread over the whole of an import (timed once here) and a little after it.
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(exchange::RunImport(target, 400501, plan), exchange::ImportResult::kOk);
    const auto took = std::chrono::duration_cast<std::chrono::microseconds>(
                          std::chrono::steady_clock::now() - start)
                          .count();
    ASSERT_EQ(rows(), 50000);

    std::mt19937 rng(11);
    const int rounds = std::getenv("TANKVIEW_SOAK") ? 60 : 10;
    int done = 0;
    for (int round = 0; round < rounds; ++round) {
        ASSERT_EQ(store::CopyDatabaseFile(pristine, target), SQLITE_OK);
        const int status = KilledAfter(std::chrono::microseconds(rng() % (took * 2 + 1)), [&] {
            return exchange::RunImport(target, 400501, plan) == exchange::ImportResult::kOk ? 0 : 3;
        });
        ASSERT_FALSE(WIFEXITED(status) && WEXITSTATUS(status) != 0) << "the import failed";

        ExpectIntactDatabases(paths.programFolder);
        const int64_t now = rows();
        ASSERT_TRUE(now == 20000 || now == 50000) << "round " << round << ": " << now << " rows";
        if (now == 50000) ++done;
    }
    RecordProperty("imports_done", done);
}

}  // namespace
}  // namespace tv::test
