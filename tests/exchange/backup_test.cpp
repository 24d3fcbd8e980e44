#include "exchange/backup.h"

#include <gtest/gtest.h>

#include "store/db_dump.h"
#include "store/main_db.h"
#include "store/sensor_db.h"
#include "store/sqlite.h"
#include "support/temp_dir.h"

namespace tv::exchange {
namespace {

namespace fs = std::filesystem;
using store::Connection;

class Backups : public ::testing::Test {
  protected:
    void SetUp() override {
        paths.programFolder = dir.path();
        fs::create_directories(paths.sensors());
        fs::create_directories(paths.backups());
        fs::create_directories(dir / "Tmp");
        ASSERT_EQ(store::CreateMainDatabase(paths.mainDatabase()), 0);
        Exec(paths.mainDatabase(), "INSERT INTO Objects (ID, Name) VALUES (1, 'Автобус');");
        Exec(paths.mainDatabase(), "INSERT INTO ObjFuelRules VALUES (1, 'classic');");
        for (const auto& [code, serial] : {std::pair{15, 42u}, {51, 7u}, {68, 9u}}) {
            const fs::path file = store::SensorFilePath(paths, code, serial);
            ASSERT_EQ(store::CreateSensorDatabase(file, code, serial, {}), 0);
            Exec(file, "INSERT INTO ArcStatus VALUES (1, 1, 10, 0, 0);");
        }
        Exec(store::SensorFilePath(paths, 15, 42),
             "INSERT INTO Fuel VALUES ('2026-03-01 10:00:00', 20, 1, 2, 123.4);");
    }
    static void Exec(const fs::path& file, const std::string& sql) {
        Connection db;
        ASSERT_EQ(db.open(file, store::OpenMode::kExisting), SQLITE_OK);
        ASSERT_EQ(db.exec(sql), SQLITE_OK) << sql;
    }
    // The live data by query: every table of the main database and of every sensor file.
    std::map<std::string, std::string> LiveData() const {
        std::map<std::string, std::string> data;
        for (const auto& e : fs::directory_iterator(paths.sensors()))
            data[e.path().filename().string()] = test::Dump(e.path());
        data["Base.db"] = test::Dump(paths.mainDatabase());
        return data;
    }
    // Changes after the backup that a restore must take back.
    void ChangeLiveData() {
        Exec(paths.mainDatabase(), "INSERT INTO Objects (ID, Name) VALUES (2, 'Самосвал');");
        Exec(paths.mainDatabase(), "DELETE FROM ObjFuelRules;");
        Exec(store::SensorFilePath(paths, 15, 42),
             "INSERT INTO Fuel VALUES ('2026-03-02 10:00:00', 20, 1, 2, 99.0);");
        fs::remove(store::SensorFilePath(paths, 51, 7));
        ASSERT_EQ(store::CreateSensorDatabase(store::SensorFilePath(paths, 19, 5), 19, 5, {}), 0);
    }

    test::TempDir dir;
    store::DataPaths paths;
};

TEST_F(Backups, ARestoreBringsBackWhatTheBackupHeld) {
    const auto saved = LiveData();
    ASSERT_EQ(store::CreateBackup(paths, "Backup_01"), 0);
    ChangeLiveData();
    ASSERT_NE(LiveData(), saved);
    EXPECT_EQ(ListBackups(paths), std::vector<std::string>{"Backup_01"});

    ASSERT_EQ(RestoreBackup(paths, "Backup_01"), 0);
    EXPECT_EQ(LiveData(), saved);
    EXPECT_FALSE(fs::exists(RestoreSafetyFolder(paths)));
    EXPECT_TRUE(DeleteBackup(paths, "Backup_01"));
    EXPECT_TRUE(ListBackups(paths).empty());
    EXPECT_FALSE(DeleteBackup(paths, "Backup_01"));
}

TEST_F(Backups, AFailedRestoreLeavesTheLiveDataAsTheyWere) {
    ASSERT_EQ(store::CreateBackup(paths, "b"), 0);
    ChangeLiveData();
    const auto live = LiveData();
    struct Case {
        const char* what;
        std::function<bool(const fs::path&, const fs::path&)> fails;
        int expected;
    };
    const fs::path backup = paths.backups() / "b";
    const Case cases[] = {
        {"the backup's main database",
         [&](const fs::path& from, const fs::path&) { return from == backup / "Base.db"; },
         kRestoreMainFailed},
        {"the safety copy of a live sensor file",
         [&](const fs::path& from, const fs::path&) {
             return from == store::SensorFilePath(paths, 19, 5);
         },
         kRestoreSensorFailed},
        {"the second sensor file of the backup",
         [&](const fs::path& from, const fs::path&) {
             return from == backup / "Sensors" / "FS000042.db";
         },
         kRestoreSensorFailed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const FileCopier copier = [&](const fs::path& from, const fs::path& to) {
            return !c.fails(from, to) && store::CopyDataFile(from, to);
        };
        EXPECT_EQ(RestoreBackup(paths, "b", copier), c.expected);
        EXPECT_EQ(LiveData(), live);
        EXPECT_FALSE(fs::exists(RestoreSafetyFolder(paths)));
    }
}

TEST_F(Backups, ABackupThatCannotGiveTheDataBackIsRefusedFirst) {
    ASSERT_EQ(store::CreateBackup(paths, "no-main"), 0);
    fs::remove(paths.backups() / "no-main" / "Base.db");
    ASSERT_EQ(store::CreateBackup(paths, "no-sensors"), 0);
    fs::remove_all(paths.backups() / "no-sensors" / "Sensors");
    const auto live = LiveData();
    int copies = 0;
    const FileCopier counting = [&](const fs::path& from, const fs::path& to) {
        ++copies;
        return store::CopyDataFile(from, to);
    };
    for (const char* name : {"no-main", "no-sensors", "missing", "..", "a/b", ""})
        EXPECT_EQ(RestoreBackup(paths, name, counting), kRestoreNoBackup) << name;
    EXPECT_EQ(copies, 0);
    EXPECT_EQ(LiveData(), live);
}

TEST_F(Backups, ABackupWithoutSensorFilesLeavesNone) {
    ASSERT_EQ(store::CreateBackup(paths, "empty"), 0);
    for (const auto& e : fs::directory_iterator(paths.backups() / "empty" / "Sensors"))
        fs::remove(e.path());
    ASSERT_EQ(RestoreBackup(paths, "empty"), 0);
    EXPECT_TRUE(fs::is_empty(paths.sensors()));
}

// A backup exists whole or not at all: one that fails leaves nothing under its name, and what a
// killed one left under its temporary name is never offered, is replaced by the next backup of
// that name and goes at the next start.
TEST_F(Backups, AnUnfinishedBackupIsNeverOffered) {
    const fs::path base = dir / "Base.db.away";
    fs::rename(paths.mainDatabase(), base);
    EXPECT_EQ(store::CreateBackup(paths, "failed"), store::kBackupMainFailed);
    fs::rename(base, paths.mainDatabase());
    EXPECT_TRUE(fs::is_empty(paths.backups()));

    for (const char* name : {"killed", "other"}) {
        const fs::path partial = store::PartialBackupFolder(paths, name);
        fs::create_directories(partial / "Sensors");
        fs::copy_file(paths.mainDatabase(), partial / "Base.db");
    }
    EXPECT_TRUE(ListBackups(paths).empty());
    EXPECT_EQ(RestoreBackup(
                  paths, fs::path(store::PartialBackupFolder(paths, "killed")).filename().string()),
              kRestoreNoBackup);

    ASSERT_EQ(store::CreateBackup(paths, "killed"), 0);
    EXPECT_EQ(ListBackups(paths), std::vector<std::string>{"killed"});
    EXPECT_FALSE(fs::exists(store::PartialBackupFolder(paths, "killed")));
    EXPECT_EQ(std::distance(fs::directory_iterator(paths.backups() / "killed" / "Sensors"),
                            fs::directory_iterator{}),
              3);

    EXPECT_TRUE(store::RemovePartialBackups(paths));
    EXPECT_FALSE(fs::exists(store::PartialBackupFolder(paths, "other")));
    EXPECT_EQ(ListBackups(paths), std::vector<std::string>{"killed"});
}

TEST(BackupNames, ForbiddenCharactersAreRemoved) {
    bool removed = false;
    EXPECT_EQ(CleanBackupName("a/b:c", &removed), "abc");
    EXPECT_TRUE(removed);
    EXPECT_EQ(CleanBackupName(R"(\x*y?"z<>|)", &removed), "xyz");
    EXPECT_EQ(CleanBackupName("Backup_01_02_2026", &removed), "Backup_01_02_2026");
    EXPECT_FALSE(removed);
    EXPECT_EQ(CleanBackupName("Копия 1", &removed), "Копия 1");
}

}  // namespace
}  // namespace tv::exchange
