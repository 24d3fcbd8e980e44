// Upgrades of old main databases built here as the program of each version left them.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <set>

#include "core/digest.h"
#include "db_dump.h"
#include "store/main_db.h"
#include "store/sensor_db.h"
#include "store/sqlite.h"
#include "support/temp_dir.h"

namespace tv::store {
namespace {

namespace fs = std::filesystem;

// Sensors of the fixtures, in the order of the Sensors table. 7 has no archive tables.
constexpr uint32_t kSerials[] = {42, 1234567, 7};

void RunSql(Connection& db, const std::string& sql) {
    ASSERT_EQ(db.exec(sql), SQLITE_OK) << sql;
}

// The main database (and, from version 5 on, the sensor files) of a program at `version`: every
// change of the steps below that version is present, none of the others.
void WriteOldDatabase(const DataPaths& paths, int version) {
    fs::create_directories(paths.sensors());
    Connection db;
    ASSERT_EQ(db.open(paths.mainDatabase()), SQLITE_OK);
    RunSql(db,
           "CREATE TABLE Objects (ID INT UNSIGNED NOT NULL PRIMARY KEY, Name VARCHAR(50), "
           "Chan TINYINT UNSIGNED, ActualDati DATETIME, TimeShift TIME, MinDati VARCHAR(25), "
           "MaxDati VARCHAR(25));");
    RunSql(db,
           "CREATE TABLE Sensors (Serial INT UNSIGNED NOT NULL, Type TINYINT, "
           "Alias VARCHAR(50), ObjID INT UNSIGNED, Pswrd INT UNSIGNED, Name VARCHAR(50));");
    RunSql(db,
           "CREATE TABLE VSensors (ObjID INT UNSIGNED, ID INT UNSIGNED, Alias VARCHAR(50), "
           "VirtList VARCHAR(500), Type TINYINT);");
    RunSql(db,
           std::string("CREATE TABLE SensData (ID INT UNSIGNED, ObjID INT UNSIGNED, "
                       "Serial INT UNSIGNED, DataCode TINYINT, OperCode TINYINT, "
                       "Alias VARCHAR(100), Graph TINYINT, Color VARCHAR(50), VSID INT UNSIGNED") +
               (version >= 2 ? ", Visible TINYINT);" : ");"));
    RunSql(db,
           "CREATE TABLE Reports (ObjID INT UNSIGNED, RepCode TINYINT, Serial INT UNSIGNED, "
           "VirtID INT UNSIGNED);");
    if (version >= 3)
        RunSql(db, std::string("CREATE TABLE ObjConfig (ObjID INT UNSIGNED, Up SMALLINT UNSIGNED, "
                               "Down SMALLINT UNSIGNED, RUp SMALLINT UNSIGNED, RDown SMALLINT "
                               "UNSIGNED, FWindow SMALLINT UNSIGNED") +
                       (version >= 6 ? ", PsgInt SMALLINT UNSIGNED);" : ");"));
    if (version >= 4) {
        RunSql(db, "CREATE TABLE BaseInfo (Version INT UNSIGNED, Pass VARCHAR(200));");
        ASSERT_EQ(
            db.exec("INSERT INTO BaseInfo VALUES (?1, ?2);", version, core::PasswordDigest("old")),
            SQLITE_OK);
    } else {
        RunSql(db, "CREATE TABLE BaseInfo (Version INT UNSIGNED);");
        ASSERT_EQ(db.exec("INSERT INTO BaseInfo VALUES (?1);", version), SQLITE_OK);
    }

    ASSERT_EQ(
        db.exec("INSERT INTO Objects (ID, Name, Chan) VALUES (1, ?1, 3);", "Камаз 'Самосвал'"),
        SQLITE_OK);
    for (uint32_t serial : kSerials)
        ASSERT_EQ(db.exec("INSERT INTO Sensors VALUES (?1, ?2, 'alias', 1, 0, 'ДУТ');", serial,
                          serial == 1234567 ? 13 : 11),
                  SQLITE_OK);
    RunSql(db, version >= 2 ? "INSERT INTO SensData VALUES (1, 1, 42, 1, 255, 'a', 1, 'red', 0, 0);"
                            : "INSERT INTO SensData VALUES (1, 1, 42, 1, 255, 'a', 1, 'red', 0);");
    RunSql(db, version >= 2
                   ? "INSERT INTO SensData VALUES (2, 1, 42, 2, 255, 'b', 0, 'blue', 0, 1);"
                   : "INSERT INTO SensData VALUES (2, 1, 42, 2, 255, 'b', 0, 'blue', 0);");
    if (version >= 6) RunSql(db, "INSERT INTO ObjConfig VALUES (1, 10, 20, 30, 40, 5, 9);");
    if (version >= 3 && version < 6)
        RunSql(db, "INSERT INTO ObjConfig VALUES (1, 10, 20, 30, 40, 5);");

    // The archives: in the main database up to version 4, in the sensor files after.
    Connection fileDb;
    Connection& archives = version <= 4 ? db : fileDb;
    for (uint32_t serial : {kSerials[0], kSerials[1]}) {
        const std::string s = fmt::format("{:06}", serial);
        std::string fuel = "DTF" + s, ride = "DTR" + s, emer = "DTE" + s;
        if (version >= 5) {
            ASSERT_EQ(fileDb.open(SensorFilePath(paths, 11, serial)), SQLITE_OK);
            for (int i = 0; i < 3; ++i) RunSql(fileDb, CreateTableSql(11, i));
            fuel = "Fuel", ride = "Ride", emer = "Emer";
        } else {
            RunSql(db, "CREATE TABLE " + fuel +
                           " (Dati DATETIME, Temper TINYINT, Tan TINYINT "
                           "UNSIGNED, Kren TINYINT UNSIGNED, Fuel FLOAT);");
            RunSql(db,
                   "CREATE TABLE " + ride +
                       " (Dati DATETIME, Move TINYINT UNSIGNED, Hole "
                       "SMALLINT UNSIGNED, Boost SMALLINT UNSIGNED, Brake SMALLINT UNSIGNED, Turn "
                       "SMALLINT UNSIGNED);");
            RunSql(db, "CREATE TABLE " + emer + " (Dati DATETIME, Code TINYINT UNSIGNED);");
        }
        RunSql(archives,
               "INSERT INTO " + fuel + " VALUES ('2020-01-01 10:00:00', -5, 3, 4, 123.4);");
        // The Windows program wrote the level as a text with the system's decimal comma.
        RunSql(archives,
               "INSERT INTO " + fuel + " VALUES ('2020-01-01 10:01:00', 20, 1, 2, '77,5');");
        RunSql(archives, "INSERT INTO " + ride + " VALUES ('2020-01-01 10:00:00', 1, 2, 3, 4, 5);");
        RunSql(archives, "INSERT INTO " + emer + " VALUES ('2020-01-01 10:02:00', 9);");
        fileDb.close();
    }
    // Sensor 7's file of an upgraded program; it had no archive tables of its own.
    if (version >= 5) {
        ASSERT_EQ(fileDb.open(SensorFilePath(paths, 11, 7)), SQLITE_OK);
        for (int i = 0; i < 3; ++i) RunSql(fileDb, CreateTableSql(11, i));
        fileDb.close();
    }

    RunSql(db,
           "CREATE TABLE ArcStatus (SNum INT UNSIGNED, ArcType TINYINT, LastRead SMALLINT "
           "UNSIGNED, LastReaded SMALLINT UNSIGNED, OverCnt INT UNSIGNED);");
    RunSql(db, "INSERT INTO ArcStatus VALUES (42, 1, 10, 20, 0);");
    RunSql(db, "INSERT INTO ArcStatus VALUES (42, 2, 11, 21, 1);");
    RunSql(db, "INSERT INTO ArcStatus VALUES (1234567, 1, 5, 6, 0);");
}

// Every file of the program's data, byte for byte.
std::map<std::string, std::string> Files(const DataPaths& paths) {
    auto files = test::DumpFolder(paths.sensors());
    files["Base.db"] = test::ReadFileBytes(paths.mainDatabase());
    return files;
}

// Every file of the program's data as tables and rows.
std::map<std::string, std::string> Contents(const DataPaths& paths) {
    std::map<std::string, std::string> out;
    for (const auto& [name, bytes] : test::DumpFolder(paths.sensors()))
        out[name] = test::Dump(paths.sensors() / name);
    out["Base.db"] = test::Dump(paths.mainDatabase());
    return out;
}

std::string Archives(const fs::path& file) {
    return test::Rows(file, "SELECT * FROM Fuel;") + test::Rows(file, "SELECT * FROM Ride;") +
           test::Rows(file, "SELECT * FROM Emer;");
}

class Migration : public ::testing::TestWithParam<int> {
  protected:
    void SetUp() override { paths.programFolder = dir.path(); }
    test::TempDir dir;
    DataPaths paths;
};

TEST_P(Migration, UpgradesToTheCurrentVersionWithEveryValueInItsPlace) {
    const int version = GetParam();
    WriteOldDatabase(paths, version);
    ASSERT_EQ(ReadDatabaseVersion(paths.mainDatabase()), version);
    {
        // A backup of this database restores: it has the tables its version had. It has not
        // those of version 7, unless its version lacks nothing of them.
        Connection db;
        ASSERT_EQ(db.open(paths.mainDatabase(), store::OpenMode::kForeign), SQLITE_OK);
        EXPECT_TRUE(store::HasMainSchema(db, version));
        EXPECT_EQ(store::HasMainSchema(db, 7), version == 6);
    }
    ASSERT_EQ(MigrateMainDatabase(paths, version), store::MigrateResult::kOk);
    EXPECT_EQ(ReadDatabaseVersion(paths.mainDatabase()), 7);
    {
        Connection db;
        ASSERT_EQ(db.open(paths.mainDatabase(), store::OpenMode::kForeign), SQLITE_OK);
        EXPECT_TRUE(store::HasMainSchema(db, 7));
    }

    // The main database now has exactly the schema of a new one, but for ObjFuelRules: that comes
    // with the first object that takes the earlier rules of finding refuellings and drains.
    test::TempDir fresh;
    ASSERT_EQ(CreateMainDatabase(fresh / "Base.db"), store::CreateDatabaseResult::kOk);
    const fs::path base = paths.mainDatabase();
    auto freshSchema = test::Schema(fresh / "Base.db");
    freshSchema.erase("ObjFuelRules");
    EXPECT_EQ(test::Schema(base), freshSchema);
    EXPECT_EQ(test::Rows(base, "SELECT ID, Name, Chan FROM Objects;"), "1|'Камаз 'Самосвал''|3\n");
    EXPECT_EQ(test::Rows(base, "SELECT ID, Visible FROM SensData;"),
              version == 1 ? "1|1\n2|1\n" : "1|0\n2|1\n");
    EXPECT_EQ(test::Rows(base, "SELECT * FROM ObjConfig;"), version < 3   ? ""
                                                            : version < 6 ? "1|10|20|30|40|5|1\n"
                                                                          : "1|10|20|30|40|5|9\n");
    EXPECT_EQ(
        test::Rows(base, "SELECT Pass FROM BaseInfo;"),
        "'" + (version < 4 ? std::string(kFactoryPasswordDigest) : core::PasswordDigest("old")) +
            "'\n");

    // Each sensor's archives and archive states are in its own file.
    // Moved by the upgrade, the level becomes a number; in files of an upgraded program it
    // stays as that program wrote it.
    const std::string fuel = "'2020-01-01 10:00:00'|-5|3|4|123.4r\n'2020-01-01 10:01:00'|20|1|2|" +
                             std::string(version <= 4 ? "77.5r\n" : "'77,5'\n");
    const std::string ride = "'2020-01-01 10:00:00'|1|2|3|4|5\n";
    const std::string emer = "'2020-01-01 10:02:00'|9\n";
    struct Expected {
        uint32_t serial;
        int code;
        std::string fuel, ride, emer, states;
    } expected[] = {
        {42, 11, fuel, ride, emer, "42|1|10|20|0\n42|2|11|21|1\n"},
        {1234567, 13, fuel, ride, emer, "1234567|1|5|6|0\n"},
        {7, 11, "", "", "", ""},
    };
    std::set<std::string> names;
    for (const Expected& e : expected) {
        SCOPED_TRACE(e.serial);
        const fs::path file = SensorFilePath(paths, 11, e.serial);
        names.insert(file.filename().string());
        EXPECT_EQ(test::ReadFileBytes(file).substr(0, 16),
                  "Sensor_format_1" + std::string(1, '\0'));
        EXPECT_EQ(test::Rows(file, "SELECT * FROM Fuel;"), e.fuel);
        EXPECT_EQ(test::Rows(file, "SELECT * FROM Ride;"), e.ride);
        EXPECT_EQ(test::Rows(file, "SELECT * FROM Emer;"), e.emer);
        EXPECT_EQ(test::Rows(file, "SELECT * FROM ArcStatus;"), e.states);
        EXPECT_EQ(test::Rows(file, "SELECT * FROM SensorInfo;"),
                  fmt::format("{}|{}|7\n", e.serial, e.code));
    }
    std::set<std::string> present;
    for (const auto& [name, bytes] : test::DumpFolder(paths.sensors())) present.insert(name);
    EXPECT_EQ(present, names);

    // A second run finds every change present and changes nothing.
    const auto before = Contents(paths);
    EXPECT_EQ(MigrateMainDatabase(paths, version), store::MigrateResult::kOk);
    EXPECT_EQ(Contents(paths), before);
}

INSTANTIATE_TEST_SUITE_P(Store, Migration, ::testing::Values(1, 3, 4, 6), [](const auto& info) {
    return "FromVersion" + std::to_string(info.param);
});

TEST(MigrationOf, VersionsOutsideOneToSevenAreRefused) {
    test::TempDir dir;
    const DataPaths paths{dir.path()};
    fs::create_directories(paths.data());
    ASSERT_EQ(CreateMainDatabase(paths.mainDatabase()), store::CreateDatabaseResult::kOk);
    EXPECT_EQ(MigrateMainDatabase(paths, 0), store::MigrateResult::kFailed);
    EXPECT_EQ(MigrateMainDatabase(paths, 8), store::MigrateResult::kFailed);
    EXPECT_EQ(MigrateMainDatabase(paths, 7), store::MigrateResult::kOk);
    EXPECT_EQ(MigrateMainDatabase(DataPaths{dir / "nothing"}, 3), store::MigrateResult::kFailed);
    EXPECT_FALSE(fs::exists(dir / "nothing"));
}

// A failure anywhere leaves the main database byte for byte as it was and deletes every sensor
// file the upgrade had created, also those it had already committed.
TEST(MigrationOf, AFailingStepLeavesEverythingAsBefore) {
    struct Case {
        const char* name;
        int version;
        void (*spoil)(const DataPaths&);
        MigrateResult result;
    } cases[] = {
        // The last sensor's file cannot be created: 42 and 1234567 were moved already.
        {"sensor file blocked", 1,
         [](const DataPaths& p) { fs::create_directories(SensorFilePath(p, 11, 7) / "x"); },
         store::MigrateResult::kSensorOpenFailed},
        // The last sensor's old archive cannot be dropped (it is a view, not a table).
        {"old archive not a table", 4,
         [](const DataPaths& p) {
             Connection db;
             ASSERT_EQ(db.open(p.mainDatabase()), SQLITE_OK);
             RunSql(db, "CREATE VIEW DTF000007 AS SELECT '2020-01-02 00:00:00', 1, 2, 3, 4.5;");
         },
         store::MigrateResult::kSensorFileFailed},
        // A sensor file in the way is not a database: the states of 42 and 1234567 went in
        // before the upgrade reached it.
        {"sensor file foreign", 6,
         [](const DataPaths& p) {
             test::WriteFileBytes(SensorFilePath(p, 11, 7), std::string(4096, 'f'));
         },
         store::MigrateResult::kFailed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        const DataPaths paths{dir.path()};
        WriteOldDatabase(paths, c.version);
        c.spoil(paths);
        const auto files = Files(paths);
        std::map<std::string, std::string> archives;
        for (const auto& [name, bytes] : files)
            if (name.starts_with("FS") && name != "FS000007.db")
                archives[name] = Archives(paths.sensors() / name);

        EXPECT_EQ(MigrateMainDatabase(paths, c.version), c.result);
        EXPECT_EQ(test::ReadFileBytes(paths.mainDatabase()), files.at("Base.db"));
        EXPECT_EQ(ReadDatabaseVersion(paths.mainDatabase()), c.version);
        const auto after = Files(paths);
        if (c.version < 5) {
            EXPECT_EQ(after, files);  // the sensor files it created are gone
        } else {
            // The files that existed before are all still there with their archives; the
            // states that went into them are found by the next attempt (see below).
            EXPECT_EQ(after.size(), files.size());
            EXPECT_EQ(after.at("FS000007.db"), files.at("FS000007.db"));
            for (const auto& [name, rows] : archives)
                EXPECT_EQ(Archives(paths.sensors() / name), rows) << name;
        }
    }
}

// Once the cause of a failure is gone, the next attempt ends as a clean upgrade does.
TEST(MigrationOf, ARetryAfterAFailureEndsLikeACleanUpgrade) {
    test::TempDir cleanDir, retryDir;
    const DataPaths clean{cleanDir.path()}, retry{retryDir.path()};
    for (int version : {1, 6}) {
        SCOPED_TRACE(version);
        fs::remove_all(clean.data());
        fs::remove_all(retry.data());
        WriteOldDatabase(clean, version);
        WriteOldDatabase(retry, version);
        ASSERT_EQ(MigrateMainDatabase(clean, version), store::MigrateResult::kOk);

        const fs::path blocker = SensorFilePath(retry, 11, 7);
        if (version == 1)
            fs::create_directories(blocker / "x");
        else
            test::WriteFileBytes(blocker, std::string(4096, 'f'));
        ASSERT_NE(MigrateMainDatabase(retry, version), store::MigrateResult::kOk);
        fs::remove_all(blocker);
        if (version == 6) {  // the file as the program had it
            Connection db;
            ASSERT_EQ(db.open(blocker), SQLITE_OK);
            for (int i = 0; i < 3; ++i) RunSql(db, CreateTableSql(11, i));
        }
        ASSERT_EQ(MigrateMainDatabase(retry, version), store::MigrateResult::kOk);
        EXPECT_EQ(Contents(retry), Contents(clean));
    }
}

// An upgrade interrupted for good (the process died) can leave a committed sensor file while
// the main database still holds the old tables; the next upgrade writes that file afresh.
TEST(MigrationOf, ALeftoverSensorFileOfAnInterruptedUpgradeIsWrittenAfresh) {
    test::TempDir dir;
    const DataPaths paths{dir.path()};
    WriteOldDatabase(paths, 4);
    const fs::path leftover = SensorFilePath(paths, 11, 42);
    ASSERT_EQ(CreateSensorDatabase(leftover, 11, 42, {}), store::SensorFileResult::kOk);
    {
        Connection db;
        ASSERT_EQ(db.open(leftover), SQLITE_OK);
        RunSql(db, "INSERT INTO Fuel VALUES ('2020-01-01 10:00:00', -5, 3, 4, 123.4);");
    }
    ASSERT_EQ(MigrateMainDatabase(paths, 4), store::MigrateResult::kOk);
    EXPECT_EQ(test::Rows(leftover, "SELECT COUNT(*) FROM Fuel;"), "2\n");
    EXPECT_EQ(test::Rows(leftover, "SELECT * FROM SensorInfo;"), "42|11|7\n");
}

TEST(MigrationOf, StatesAlreadyInASensorFileAreNotCopiedAgain) {
    test::TempDir dir;
    const DataPaths paths{dir.path()};
    WriteOldDatabase(paths, 6);
    {
        Connection db;
        ASSERT_EQ(db.open(SensorFilePath(paths, 11, 42)), SQLITE_OK);
        RunSql(db, std::string(kCreateArcStatusSql));
        RunSql(db, "INSERT INTO ArcStatus VALUES (42, 1, 99, 99, 9);");
    }
    ASSERT_EQ(MigrateMainDatabase(paths, 6), store::MigrateResult::kOk);
    EXPECT_EQ(test::Rows(SensorFilePath(paths, 11, 42), "SELECT * FROM ArcStatus;"),
              "42|1|99|99|9\n");
    EXPECT_EQ(test::Rows(SensorFilePath(paths, 13, 1234567), "SELECT * FROM ArcStatus;"),
              "1234567|1|5|6|0\n");
    Connection main;
    ASSERT_EQ(main.open(paths.mainDatabase()), SQLITE_OK);
    EXPECT_EQ(main.probe("SELECT * FROM ArcStatus;"), Probe::kMissing);
}

}  // namespace
}  // namespace tv::store
