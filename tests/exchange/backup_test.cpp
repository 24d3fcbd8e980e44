/*
 * Tests how backups of a data folder are made, listed, restored and deleted; the folder holds a
 * main database and one database file per sensor. The Backups fixture builds a fresh folder for
 * each test, and liveData turns every database in it into text, so a test can compare the whole
 * state before and after. Several restore tests pass their own FileCopier to RestoreBackup, so
 * that a chosen copy fails or throws. They then check that the live data are wholly the backup's
 * or wholly as before, and that no marker or safety folder remains. Other tests cover refused
 * backups, damaged live files, unfinished backups and the rules for backup names.
 */
#include "exchange/backup.h"

#include <gtest/gtest.h>

#include "store/backup.h"
#include "store/header_vfs.h"

#include "store/db_dump.h"
#include "store/main_db.h"
#include "store/sensor_db.h"
#include "store/sqlite.h"
#include "support/temp_dir.h"

namespace tv::exchange {
namespace {

namespace fs = std::filesystem;
using store::Connection;

// Each test gets its own temporary directory as programFolder, so every path taken from paths lies
// inside it and nothing leaks between tests.
class Backups : public ::testing::Test {
  protected:
    // The folders are created first because the main database and the sensor files are then made
    // inside them.
    void SetUp() override {
        paths.programFolder = dir.path();
        fs::create_directories(paths.sensors());
        fs::create_directories(paths.backups());
        fs::create_directories(dir / "Tmp");
        ASSERT_EQ(store::CreateMainDatabase(paths.mainDatabase()),
                  store::CreateDatabaseResult::kOk);
        // Each table the tests later change holds a row, so a restore that emptied or dropped it
        // would show in the dump.
        exec(paths.mainDatabase(), "INSERT INTO Objects (ID, Name) VALUES (1, 'Автобус');");
        exec(paths.mainDatabase(), "INSERT INTO ObjFuelRules VALUES (1, 'classic');");
        // The first element is written as an explicit std::pair, which fixes the initializer
        // list's element type for the braced ones after it. That gives three sensor files: kinds
        // 15, 51 and 68, with serials 42, 7 and 9.
        for (const auto& [code, serial] : {std::pair{15, 42u}, {51, 7u}, {68, 9u}}) {
            const fs::path file = store::SensorFilePath(paths, code, serial);
            ASSERT_EQ(store::CreateSensorDatabase(file, code, serial, {}),
                      store::SensorFileResult::kOk);
            // An ArcStatus row in every sensor file keeps its dump from being that of an empty
            // file.
            exec(file, "INSERT INTO ArcStatus VALUES (1, 1, 10, 0, 0);");
        }
        // Only sensor 15/42 holds a Fuel row, and changeLiveData adds a second one to the same
        // file.
        exec(store::SensorFilePath(paths, 15, 42),
             "INSERT INTO Fuel VALUES ('2026-03-01 10:00:00', 20, 1, 2, 123.4);");
    }
    // A failed ASSERT inside this void helper only returns from the helper: gtest records the
    // failure, but the caller goes on.
    static void exec(const fs::path& file, const std::string& sql) {
        Connection db;
        ASSERT_EQ(db.open(file, store::OpenMode::kExisting), SQLITE_OK);
        ASSERT_EQ(db.exec(sql), SQLITE_OK) << sql;
    }
    // The live data by query: every table of the main database and of every sensor file.
    std::map<std::string, std::string> liveData() const {
        // The map is keyed by file name, so comparing two results compares both the set of sensor
        // files and their contents. A deleted or an extra sensor file makes two results differ.
        std::map<std::string, std::string> data;
        for (const auto& e : fs::directory_iterator(paths.sensors()))
            data[e.path().filename().string()] = test::Dump(e.path());
        data["Base.db"] = test::Dump(paths.mainDatabase());
        return data;
    }
    // Changes after the backup that a restore must take back.
    void changeLiveData() {
        // One change of each kind: a row added, a table emptied, a row added to a sensor file, one
        // sensor file deleted and a new one (19/5) created. To undo them, a restore must bring
        // 51/7 back and remove 19/5.
        exec(paths.mainDatabase(), "INSERT INTO Objects (ID, Name) VALUES (2, 'Самосвал');");
        exec(paths.mainDatabase(), "DELETE FROM ObjFuelRules;");
        exec(store::SensorFilePath(paths, 15, 42),
             "INSERT INTO Fuel VALUES ('2026-03-02 10:00:00', 20, 1, 2, 99.0);");
        fs::remove(store::SensorFilePath(paths, 51, 7));
        ASSERT_EQ(store::CreateSensorDatabase(store::SensorFilePath(paths, 19, 5), 19, 5, {}),
                  store::SensorFileResult::kOk);
    }

    test::TempDir dir;
    store::DataPaths paths;
};

// Round trip: a backup, a set of changes, a restore, and then the backup is deleted.
TEST_F(Backups, ARestoreBringsBackWhatTheBackupHeld) {
    const auto saved = liveData();
    ASSERT_EQ(store::CreateBackup(paths, "Backup_01"), store::BackupResult::kOk);
    changeLiveData();
    // Makes sure the changes are visible, so that the equality after the restore proves something.
    ASSERT_NE(liveData(), saved);
    EXPECT_EQ(ListBackups(paths), std::vector<std::string>{"Backup_01"});

    ASSERT_EQ(RestoreBackup(paths, "Backup_01"), exchange::RestoreResult::kOk);
    EXPECT_EQ(liveData(), saved);
    EXPECT_FALSE(fs::exists(RestoreSafetyFolder(paths)));
    // DeleteBackup returns true the first time; the second call finds nothing and returns false.
    EXPECT_TRUE(DeleteBackup(paths, "Backup_01"));
    EXPECT_TRUE(ListBackups(paths).empty());
    EXPECT_FALSE(DeleteBackup(paths, "Backup_01"));
}

// Each case makes one copy fail at a different stage of the restore. The restore must report its
// code and put the live data back exactly as they were.
TEST_F(Backups, AFailedRestoreLeavesTheLiveDataAsTheyWere) {
    ASSERT_EQ(store::CreateBackup(paths, "b"), store::BackupResult::kOk);
    changeLiveData();
    const auto live = liveData();
    struct Case {
        const char* what;
        std::function<bool(const fs::path&, const fs::path&)> fails;
        RestoreResult expected;
    };
    // A backup is a folder named after it under backups(), holding Base.db and a Sensors folder.
    const fs::path backup = paths.backups() / "b";
    // The first case fails on the backup's main database. The second fails while the live sensor
    // 19/5, which exists only after changeLiveData, is copied aside. The third fails on a sensor
    // file inside the backup, after other files of the backup may already have been copied in.
    const Case cases[] = {
        {"the backup's main database",
         [&](const fs::path& from, const fs::path&) { return from == backup / "Base.db"; },
         exchange::RestoreResult::kMainFailed},
        {"the safety copy of a live sensor file",
         [&](const fs::path& from, const fs::path&) {
             return from == store::SensorFilePath(paths, 19, 5);
         },
         exchange::RestoreResult::kSensorFailed},
        {"the second sensor file of the backup",
         [&](const fs::path& from, const fs::path&) {
             return from == backup / "Sensors" / "FS000042.db";
         },
         exchange::RestoreResult::kSensorFailed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Because of &&, CopyDataFile is not called for the copy chosen to fail; every other copy
        // is real.
        const FileCopier copier = [&](const fs::path& from, const fs::path& to) {
            return !c.fails(from, to) && store::CopyDataFile(from, to);
        };
        // The cases share the live data without a reset in between. Any case that leaks a change
        // makes this case and every later one fail against live.
        EXPECT_EQ(RestoreBackup(paths, "b", copier), c.expected);
        EXPECT_EQ(liveData(), live);
        EXPECT_FALSE(fs::exists(RestoreSafetyFolder(paths)));
    }
}

TEST_F(Backups, ABackupThatCannotGiveTheDataBackIsRefusedFirst) {
    ASSERT_EQ(store::CreateBackup(paths, "no-main"), store::BackupResult::kOk);
    // Two backups are each made unfit after they were made: one loses its main database, the other
    // its whole Sensors folder.
    fs::remove(paths.backups() / "no-main" / "Base.db");
    ASSERT_EQ(store::CreateBackup(paths, "no-sensors"), store::BackupResult::kOk);
    fs::remove_all(paths.backups() / "no-sensors" / "Sensors");
    const auto live = liveData();
    // The copier only counts its calls. A count of zero shows that every refusal came before any
    // file was copied.
    int copies = 0;
    const FileCopier counting = [&](const fs::path& from, const fs::path& to) {
        ++copies;
        return store::CopyDataFile(from, to);
    };
    // Besides the two broken backups, the names cover: a backup that does not exist; "..", which
    // would point above the backups folder; "a/b", a nested path; and the empty name, which would
    // be the backups folder itself.
    for (const char* name : {"no-main", "no-sensors", "missing", "..", "a/b", ""})
        EXPECT_EQ(RestoreBackup(paths, name, counting), exchange::RestoreResult::kNoBackup) << name;
    EXPECT_EQ(copies, 0);
    EXPECT_EQ(liveData(), live);
}

// A database that opens and reads but fails SQLite's integrity check: an index whose entry in the
// schema is gone leaves its pages used by nothing.
void BreakIntegrity(const fs::path& file, const std::string& tableAndColumn) {
    // The table and column are pasted into the SQL as they are, in the form "Table (Column)".
    Connection db;
    ASSERT_EQ(db.open(file, store::OpenMode::kExisting), SQLITE_OK);
    ASSERT_EQ(db.exec("CREATE INDEX Broken ON " + tableAndColumn + ";"), SQLITE_OK);
    // sqlite_schema can only be written while writable_schema is on. The connection closes at the
    // end of the function, so the broken file is only read by later openers.
    ASSERT_EQ(db.exec("PRAGMA writable_schema = ON;"), SQLITE_OK);
    ASSERT_EQ(db.exec("DELETE FROM sqlite_schema WHERE name = 'Broken';"), SQLITE_OK);
}

// Every way a backup can be unfit is found before the live data are touched: the restore is
// refused with its reason, nothing live changes, and the good backup beside it still restores.
TEST_F(Backups, AnUnfitBackupIsRefusedAndChangesNothing) {
    // Saved before the good backup is made, so that the final restore of that backup can be
    // compared with it.
    const auto saved = liveData();
    ASSERT_EQ(store::CreateBackup(paths, "good"), store::BackupResult::kOk);
    // The path of sensor 15/42's file, relative to a backup folder.
    const fs::path sensor = fs::path("Sensors") / store::SensorFileName(15, 42);
    struct Case {
        const char* what;
        std::function<void(const fs::path& backup)> spoil;
        RestoreResult expected;
    };
    const Case cases[] = {
        {"Base.db of random bytes",
         [](const fs::path& b) { test::WriteFileBytes(b / "Base.db", std::string(8192, '\x5a')); },
         exchange::RestoreResult::kBadBackup},
        {"Base.db with SQLite's own header",
         [](const fs::path& b) {
             std::string bytes = test::ReadFileBytes(b / "Base.db");
             // Only the header bytes change; the pages after them stay those of a valid main
             // database. This case is still expected to be refused as bad.
             bytes.replace(0, store::kSqliteHeader.size(), store::kSqliteHeader);
             test::WriteFileBytes(b / "Base.db", bytes);
         },
         exchange::RestoreResult::kBadBackup},
        {"Base.db of a newer program",
         [](const fs::path& b) { exec(b / "Base.db", "UPDATE BaseInfo SET Version = 99;"); },
         exchange::RestoreResult::kNewerBackup},
        {"Base.db that fails the integrity check",
         [](const fs::path& b) { BreakIntegrity(b / "Base.db", "Objects (Name)"); },
         exchange::RestoreResult::kBadBackup},
        // A database of ours, of our version and intact, that the program still could not use.
        {"Base.db whose tables were dropped",
         [](const fs::path& b) {
             // What is left is still of our version and passes the integrity check, so only a
             // comparison of the schema can find what is missing.
             for (const char* table : {"Objects", "Sensors", "VSensors", "SensData", "Reports"})
                 exec(b / "Base.db", std::string("DROP TABLE ") + table + ";");
         },
         exchange::RestoreResult::kBadBackup},
        {"Base.db without one column",
         [](const fs::path& b) { exec(b / "Base.db", "ALTER TABLE SensData DROP COLUMN Color;"); },
         exchange::RestoreResult::kBadBackup},
        {"Base.db with a column of another name",
         [](const fs::path& b) {
             // The table keeps its number of columns; only one column's name differs.
             exec(b / "Base.db", "ALTER TABLE Objects RENAME COLUMN Chan TO Channel;");
         },
         exchange::RestoreResult::kBadBackup},
        {"Base.db with a column too many",
         [](const fs::path& b) { exec(b / "Base.db", "ALTER TABLE Reports ADD Extra INT;"); },
         exchange::RestoreResult::kBadBackup},
        {"a sensor file of random bytes",
         [&](const fs::path& b) { test::WriteFileBytes(b / sensor, std::string(4096, '\x01')); },
         exchange::RestoreResult::kBadBackup},
        {"a sensor file that fails the integrity check",
         [&](const fs::path& b) { BreakIntegrity(b / sensor, "ArcStatus (SNum)"); },
         exchange::RestoreResult::kBadBackup},
        {"a sensor file that is a link",
         [&](const fs::path& b) {
             // The link points at the live file of the same sensor, which is a valid database, so
             // the entry being a link is all that makes it unfit.
             fs::remove(b / sensor);
             fs::create_symlink(store::SensorFilePath(paths, 15, 42), b / sensor);
         },
         exchange::RestoreResult::kBadBackup},
        {"a folder among the sensor files",
         [](const fs::path& b) { fs::create_directory(b / "Sensors" / "FS000001.db"); },
         exchange::RestoreResult::kBadBackup},
    };
    // The live data are changed only now, after the good backup exists, so that a wrong restore
    // would show.
    changeLiveData();
    const auto live = liveData();
    // Each case starts from these live data, whatever the one before it did.
    const fs::path liveCopy = dir / "live";
    // The copy is made outside the data folder, so the restores inside the loop cannot reach it.
    fs::create_directories(liveCopy);
    fs::copy(paths.mainDatabase(), liveCopy / "Base.db");
    fs::copy(paths.sensors(), liveCopy / "Sensors", fs::copy_options::recursive);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::copy(liveCopy / "Base.db", paths.mainDatabase(), fs::copy_options::overwrite_existing);
        // The sensors folder is removed before it is copied back, because a recursive copy would
        // keep any extra sensor file a failed case had left.
        fs::remove_all(paths.sensors());
        fs::copy(liveCopy / "Sensors", paths.sensors(), fs::copy_options::recursive);
        const fs::path backup = paths.backups() / "bad";
        // Each case spoils a fresh copy of the good backup under the name "bad", so the damage
        // from earlier cases does not add up.
        fs::remove_all(backup);
        fs::copy(paths.backups() / "good", backup, fs::copy_options::recursive);
        c.spoil(backup);
        const RestoreResult rc = RestoreBackup(paths, "bad");
        EXPECT_EQ(rc, c.expected);
        EXPECT_EQ(liveData(), live);
        EXPECT_FALSE(fs::exists(store::RestoreMarker(paths)));
        EXPECT_FALSE(fs::exists(RestoreSafetyFolder(paths)));
        // With no marker left behind, finishing an interrupted restore does nothing and reports
        // kFinished, and the live data stay as they are.
        EXPECT_EQ(store::FinishInterruptedRestore(paths), store::InterruptedRestore::kFinished);
        EXPECT_EQ(liveData(), live);
    }
    // The backup's name is quoted between doubled single quotes. kSensorFailed has no text of its
    // own and gets the general kRestoreFailed.
    EXPECT_EQ(RestoreFailedText("bad", exchange::RestoreResult::kBadBackup),
              "Резервная копия ''bad'' повреждена или не является резервной копией программы.\n"
              "Данные не изменены");
    EXPECT_EQ(RestoreFailedText("bad", exchange::RestoreResult::kNewerBackup),
              "Резервная копия ''bad'' создана более новой версией программы.\nОбновите программу. "
              "Данные не изменены");
    EXPECT_EQ(RestoreFailedText("bad", exchange::RestoreResult::kSensorFailed), kRestoreFailed);

    // The refusals left the good backup usable, and it still brings back the data saved before the
    // changes.
    ASSERT_EQ(RestoreBackup(paths, "good"), exchange::RestoreResult::kOk);
    EXPECT_EQ(liveData(), saved);
}

// A live database that a restore would refuse is found as the backup is made: no backup is made
// (none that looks made and cannot be restored), the message names the file, and the live data
// stay as they were.
TEST_F(Backups, ABackupIsNotMadeOfADamagedFileAndSaysWhichFile) {
    // Sensor 51/7 is the file spoiled in the first three cases.
    const fs::path sensor = store::SensorFilePath(paths, 51, 7);
    struct Case {
        const char* what;
        fs::path file;
        std::function<void()> spoil;
    };
    const Case cases[] = {
        {"a sensor file with pages overwritten", sensor,
         [&] {
             std::string bytes = test::ReadFileBytes(sensor);
             // Without more than one page there would be nothing past the first 4096 bytes to
             // overwrite.
             ASSERT_GT(bytes.size(), 4096u);
             // Only the bytes past the first 4096 change, and they are replaced by as many bytes,
             // so the file keeps its size.
             bytes.replace(4096, bytes.size() - 4096, std::string(bytes.size() - 4096, '\x5a'));
             test::WriteFileBytes(sensor, bytes);
         }},
        {"a sensor file that fails the integrity check", sensor,
         [&] { BreakIntegrity(sensor, "ArcStatus (SNum)"); }},
        {"a sensor file of random bytes", sensor,
         [&] { test::WriteFileBytes(sensor, std::string(8192, '\x01')); }},
        {"Base.db that fails the integrity check", paths.mainDatabase(),
         [&] { BreakIntegrity(paths.mainDatabase(), "Objects (Name)"); }},
    };
    const fs::path liveCopy = dir / "live";
    fs::create_directories(liveCopy);
    fs::copy(paths.mainDatabase(), liveCopy / "Base.db");
    fs::copy(sensor, liveCopy / "sensor.db");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::copy(liveCopy / "Base.db", paths.mainDatabase(), fs::copy_options::overwrite_existing);
        fs::remove(sensor);
        fs::copy(liveCopy / "sensor.db", sensor);
        c.spoil();
        // Read after the spoiling, so the check can show that making the backup leaves the damaged
        // file byte for byte as it was.
        const std::string spoilt = test::ReadFileBytes(c.file);
        fs::path failedFile;
        // failedFile receives the path of the file that stopped the backup.
        EXPECT_EQ(store::CreateBackup(paths, "nightly", &failedFile),
                  store::BackupResult::kDamaged);
        EXPECT_EQ(failedFile, c.file);
        // The backups folder stays empty: no backup, and not even a temporary folder for one.
        EXPECT_TRUE(fs::is_empty(paths.backups()));
        EXPECT_EQ(test::ReadFileBytes(c.file), spoilt);
        const std::string message =
            BackupCreateFailedText(store::BackupResult::kDamaged, failedFile);
        // The message must contain the damaged file's path.
        EXPECT_NE(message.find(c.file.string()), std::string::npos) << message;
    }
    // Once the file is whole again the backup is made, and it restores.
    fs::copy(liveCopy / "Base.db", paths.mainDatabase(), fs::copy_options::overwrite_existing);
    fs::remove(sensor);
    fs::copy(liveCopy / "sensor.db", sensor);
    ASSERT_EQ(store::CreateBackup(paths, "nightly"), store::BackupResult::kOk);
    EXPECT_EQ(RestoreBackup(paths, "nightly"), exchange::RestoreResult::kOk);
}

// A restore killed before any of its copies is finished from the backup at the next start or,
// when the backup can no longer give the data back, rolled back from the safety copies: the data
// are wholly the backup's or wholly what they were, and no marker or safety copy stays.
TEST_F(Backups, AKilledRestoreIsFinishedOrRolledBackAtTheNextStart) {
    // backedUp is read after the backup is made, and it is what a completed restore must bring
    // back.
    ASSERT_EQ(store::CreateBackup(paths, "b"), store::BackupResult::kOk);
    const auto backedUp = liveData();
    changeLiveData();
    const auto live = liveData();
    // A copy of the whole data folder, put back before each of the 24 runs.
    const fs::path snapshot = dir / "snapshot";
    fs::copy(paths.data(), snapshot, fs::copy_options::recursive);
    // Throwing Killed out of the copier stands for the process dying: nothing after that copy runs
    // in that call of RestoreBackup.
    struct Killed {};
    // What becomes of the backup before the next start: it is left as it is, removed, or its
    // Base.db is overwritten.
    enum class Fate { kIntact, kGone, kBroken };
    // A whole restore copies 4 live files aside and 4 files of the backup in.
    for (int kill = 1; kill <= 8; ++kill)
        for (const Fate fate : {Fate::kIntact, Fate::kGone, Fate::kBroken}) {
            SCOPED_TRACE("killed at copy " + std::to_string(kill) + ", backup " +
                         std::to_string(static_cast<int>(fate)));
            fs::remove_all(paths.data());
            fs::copy(snapshot, paths.data(), fs::copy_options::recursive);
            int copies = 0;
            const FileCopier dying = [&](const fs::path& from, const fs::path& to) {
                // The kill-th call throws before it copies anything.
                if (++copies == kill) throw Killed{};
                return store::CopyDataFile(from, to);
            };
            EXPECT_THROW(RestoreBackup(paths, "b", dying), Killed);
            const bool begun = fs::exists(store::RestoreMarker(paths));
            // The marker exists only once every safety copy is done, so it is there exactly when
            // the kill fell among the copies from the backup.
            EXPECT_EQ(begun, kill > 4);
            if (fate == Fate::kGone) fs::remove_all(paths.backups() / "b");
            if (fate == Fate::kBroken)
                test::WriteFileBytes(paths.backups() / "b" / "Base.db", "not a database");

            const store::InterruptedRestore rc = store::FinishInterruptedRestore(paths);
            // If the restore had not begun, there is nothing to do: kFinished, and the data as
            // they were. If it had begun with the backup intact, it is finished from the backup.
            // If it had begun and the backup is gone or broken, it is rolled back; for example,
            // kill 6 with a broken backup gives kRolledBack and the earlier data.
            const bool finished = begun && fate == Fate::kIntact;
            EXPECT_EQ(rc, begun && !finished ? store::InterruptedRestore::kRolledBack
                                            : store::InterruptedRestore::kFinished);
            EXPECT_EQ(liveData(), finished ? backedUp : live);
            EXPECT_FALSE(fs::exists(store::RestoreMarker(paths)));
            EXPECT_FALSE(fs::exists(RestoreSafetyFolder(paths)));
            // The safety folder's temporary ".part" name must not remain either.
            EXPECT_FALSE(fs::exists(RestoreSafetyFolder(paths).string() + ".part"));
        }
}

TEST_F(Backups, ABackupWithoutSensorFilesLeavesNone) {
    ASSERT_EQ(store::CreateBackup(paths, "empty"), store::BackupResult::kOk);
    // The backup's Sensors folder is emptied but kept.
    for (const auto& e : fs::directory_iterator(paths.backups() / "empty" / "Sensors"))
        fs::remove(e.path());
    ASSERT_EQ(RestoreBackup(paths, "empty"), exchange::RestoreResult::kOk);
    // The three live sensor files are removed by the restore, because the backup holds none.
    EXPECT_TRUE(fs::is_empty(paths.sensors()));
}

// A backup exists whole or not at all: one that fails leaves nothing under its name, and what a
// killed one left under its temporary name is never offered, is replaced by the next backup of
// that name and goes at the next start.
TEST_F(Backups, AnUnfinishedBackupIsNeverOffered) {
    const fs::path base = dir / "Base.db.away";
    // With the main database moved away, making a backup fails, and afterwards the database is put
    // back.
    fs::rename(paths.mainDatabase(), base);
    EXPECT_EQ(store::CreateBackup(paths, "failed"), store::BackupResult::kMainFailed);
    fs::rename(base, paths.mainDatabase());
    EXPECT_TRUE(fs::is_empty(paths.backups()));

    for (const char* name : {"killed", "other"}) {
        const fs::path partial = store::PartialBackupFolder(paths, name);
        // Folders for "killed" and "other" are laid out like whole backups under their temporary
        // names.
        fs::create_directories(partial / "Sensors");
        fs::copy_file(paths.mainDatabase(), partial / "Base.db");
    }
    EXPECT_TRUE(ListBackups(paths).empty());
    // Asking for the temporary folder by its own folder name is refused as no backup.
    EXPECT_EQ(RestoreBackup(
                  paths, fs::path(store::PartialBackupFolder(paths, "killed")).filename().string()),
              exchange::RestoreResult::kNoBackup);

    ASSERT_EQ(store::CreateBackup(paths, "killed"), store::BackupResult::kOk);
    EXPECT_EQ(ListBackups(paths), std::vector<std::string>{"killed"});
    EXPECT_FALSE(fs::exists(store::PartialBackupFolder(paths, "killed")));
    // The backup made in place of the unfinished one holds all three sensor files made by SetUp.
    EXPECT_EQ(std::distance(fs::directory_iterator(paths.backups() / "killed" / "Sensors"),
                            fs::directory_iterator{}),
              3);

    // Removing unfinished backups takes the temporary folder of "other" and leaves the finished
    // backup "killed".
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
    // The flag is written on every call, not only set: after a clean name it reads false, though
    // the call before left it true.
    EXPECT_FALSE(removed);
    EXPECT_EQ(CleanBackupName("Копия 1", &removed), "Копия 1");
}

// A name a backup cannot have after the cleaning: a control character would cut it in
// Restore.pending, and a name longer than the temporary folder's name allows could never be made.
TEST(BackupNames, ControlCharactersAndOverlongNamesAreRefusedWithTheirReason) {
    // A Cyrillic letter is two bytes, so 124 letters plus "a" make 249 bytes and are accepted,
    // while 125 letters make 250 and are refused. The length is therefore counted in bytes, and
    // these cases agree with longest only when kMaxBackupNameBytes is 249.
    const std::string longest(store::kMaxBackupNameBytes, 'a');
    // A Cyrillic letter is two bytes of UTF-8.
    const auto cyrillic = [](size_t letters) {
        std::string name;
        for (size_t i = 0; i < letters; ++i) name += "Ж";
        return name;
    };
    const struct {
        std::string name;
        std::string_view problem;
    } cases[] = {
        {"Backup_01", ""},
        {"Копия 1", ""},
        {longest, ""},
        {cyrillic(124) + "a", ""},
        {"nl\nname", kControlCharacterInName},
        {"cr\rname", kControlCharacterInName},
        {std::string("nul\0name", 8), kControlCharacterInName},
        {"tab\tname", kControlCharacterInName},
        {"del\x7fname", kControlCharacterInName},
        {longest + "a", kNameTooLong},
        {cyrillic(125), kNameTooLong},
    };
    test::TempDir dir;
    const store::DataPaths paths{dir.path()};
    fs::create_directories(paths.sensors());
    fs::create_directories(paths.backups());
    ASSERT_EQ(store::CreateMainDatabase(paths.mainDatabase()), store::CreateDatabaseResult::kOk);
    for (const auto& c : cases) {
        // The trace shows the name's size, because names holding control characters would print
        // badly.
        SCOPED_TRACE(c.name.size());
        EXPECT_EQ(BackupNameProblem(c.name), c.problem);
        // The store refuses what the window and the command line refuse, and writes nothing.
        EXPECT_EQ(store::CreateBackup(paths, c.name) == store::BackupResult::kOk,
                  c.problem.empty());
        // Adding the bool to 0u gives 1 when the name is accepted and 0 when it is refused.
        EXPECT_EQ(ListBackups(paths).size(), 0u + c.problem.empty());
        // Each case starts with an empty backups folder, so the count above concerns that case
        // alone.
        for (const auto& e : fs::directory_iterator(paths.backups())) fs::remove_all(e.path());
    }
}

// A folder whose name no backup may have is neither offered nor restored.
TEST_F(Backups, AFolderWithAControlCharacterIsNoBackup) {
    ASSERT_EQ(store::CreateBackup(paths, "nl"), store::BackupResult::kOk);
    // A folder copied straight into the backups folder under a name that holds a newline; it was
    // never made by CreateBackup.
    fs::copy(paths.backups() / "nl", paths.backups() / "nl\nname", fs::copy_options::recursive);
    changeLiveData();
    const auto live = liveData();
    EXPECT_EQ(ListBackups(paths), std::vector<std::string>{"nl"});
    EXPECT_EQ(RestoreBackup(paths, "nl\nname"), exchange::RestoreResult::kNoBackup);
    EXPECT_EQ(liveData(), live);
}

}  // namespace
}  // namespace tv::exchange
