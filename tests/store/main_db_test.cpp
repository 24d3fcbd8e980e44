/*
 * Checks the main database file and backups against real files in temporary folders. The tests
 * call CreateMainDatabase, ReadDatabaseVersion, RepairDatabaseHeader, CheckAdminPassword,
 * ChangeAdminPassword and CreateBackup, then read the results back through test::Schema,
 * test::Rows and test::Dump. kMainSchema is the declared schema expected in a fresh file. The
 * Backup fixture builds a program folder holding a main database with one object and two sensor
 * files before each backup test.
 */
#include "store/main_db.h"

#include <gtest/gtest.h>

#include "core/codepage.h"
#include "core/digest.h"
#include "db_dump.h"
#include "store/backup.h"
#include "store/header_vfs.h"
#include "store/sensor_db.h"
#include "store/sqlite.h"
#include "support/temp_dir.h"

namespace tv::store {
namespace {

namespace fs = std::filesystem;

// Column lists are written the way test::Schema renders them, "Name TYPE" joined by ", ". Being a
// map, the table order does not matter.
const std::map<std::string, std::string> kMainSchema = {
    {"Objects",
     "ID INT UNSIGNED, Name VARCHAR(50), Chan TINYINT UNSIGNED, ActualDati DATETIME, "
     "TimeShift TIME, MinDati VARCHAR(25), MaxDati VARCHAR(25)"},
    {"Sensors",
     "Serial INT UNSIGNED, Type TINYINT, Alias VARCHAR(50), ObjID INT UNSIGNED, "
     "Pswrd INT UNSIGNED, Name VARCHAR(50)"},
    {"VSensors",
     "ObjID INT UNSIGNED, ID INT UNSIGNED, Alias VARCHAR(50), VirtList VARCHAR(500), "
     "Type TINYINT"},
    {"SensData",
     "ID INT UNSIGNED, ObjID INT UNSIGNED, Serial INT UNSIGNED, DataCode TINYINT, "
     "OperCode TINYINT, Alias VARCHAR(100), Graph TINYINT, Color VARCHAR(50), "
     "VSID INT UNSIGNED, Visible TINYINT"},
    {"Reports", "ObjID INT UNSIGNED, RepCode TINYINT, Serial INT UNSIGNED, VirtID INT UNSIGNED"},
    {"ObjConfig",
     "ObjID INT UNSIGNED, Up SMALLINT UNSIGNED, Down SMALLINT UNSIGNED, RUp SMALLINT "
     "UNSIGNED, RDown SMALLINT UNSIGNED, FWindow SMALLINT UNSIGNED, PsgInt SMALLINT "
     "UNSIGNED"},
    {"BaseInfo", "Version INT UNSIGNED, Pass VARCHAR(200)"},
    {"ObjFuelRules", "ObjID INT UNSIGNED, Rules VARCHAR(20)"},
};

// A database with SQLite's standard header, written without our VFS.
void WriteStandardDatabase(const fs::path& file, const char* sql) {
    // Opening through "unix" gives the file SQLite's standard header, which the default header VFS
    // refuses.
    sqlite3* db = nullptr;
    ASSERT_EQ(
        sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, "unix"),
        SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
}

// Runs statements separated by ";\n".
void Exec(const fs::path& file, const std::string& sql) {
    Connection db;
    ASSERT_EQ(db.open(file), SQLITE_OK);
    // start skips the two characters of ";\n", and a last statement without it runs to the end.
    // For "A;\nB;": end=1 gives "A", then start=3 finds nothing, end=5 gives "B;", and start=7
    // stops the loop. The default open mode creates the file when it is absent.
    for (size_t start = 0, end; start < sql.size(); start = end + 2) {
        end = std::min(sql.find(";\n", start), sql.size());
        ASSERT_EQ(db.exec(sql.substr(start, end - start)), SQLITE_OK) << sql;
    }
}

TEST(MainDatabase, FreshDatabaseHasTheEightTablesAndOneBaseInfoRow) {
    test::TempDir dir;
    const fs::path file = dir / "Base.db";
    ASSERT_EQ(CreateMainDatabase(file), store::CreateDatabaseResult::kOk);
    EXPECT_EQ(test::Schema(file), kMainSchema);
    EXPECT_EQ(test::ReadFileBytes(file).substr(0, 16), std::string(kFileHeader));
    // One BaseInfo row is written: version 7 and the literal stored digest, in the format of
    // test::Rows.
    EXPECT_EQ(test::Rows(file, "SELECT * FROM BaseInfo;"),
              "7|'9e90990163487d7122d3c6e74f20fc0a'\n");
    // Apart from that BaseInfo row, every table starts empty.
    for (const auto& [table, columns] : kMainSchema) {
        if (table != "BaseInfo") {
            EXPECT_EQ(test::Rows(file, "SELECT COUNT(*) FROM " + table + ";"), "0\n") << table;
        }
    }
    EXPECT_EQ(ReadDatabaseVersion(file), 7);
    // An object's row of rules goes with its Objects row, whichever program deletes it.
    EXPECT_EQ(test::Rows(file, "SELECT name, tbl_name FROM sqlite_master WHERE type='trigger';"),
              "'ObjFuelRulesOfDeletedObject'|'Objects'\n");
}

TEST(MainDatabase, CreationFailures) {
    test::TempDir dir;
    // A missing folder gives a result carrying SQLITE_CANTOPEN.
    EXPECT_EQ(CreateMainDatabase(dir / "missing" / "Base.db"),
              CreateDatabaseResult{SQLITE_CANTOPEN});
    // A database that exists already is left as it was.
    const fs::path file = dir / "Base.db";
    ASSERT_EQ(CreateMainDatabase(file), store::CreateDatabaseResult::kOk);
    Exec(file, "INSERT INTO Objects (ID, Name) VALUES (1, 'x');");
    const std::string before = test::ReadFileBytes(file);
    // A second creation over a filled database stops with kStatementFailed, and the file keeps
    // every byte.
    EXPECT_EQ(CreateMainDatabase(file), store::CreateDatabaseResult::kStatementFailed);
    EXPECT_EQ(test::ReadFileBytes(file), before);
    // A file that is not ours is not touched, and no half-created file replaces it.
    test::WriteFileBytes(dir / "other.db", std::string(2048, 'q'));
    // A file that is no database gives SQLITE_NOTADB, and its 2048 bytes stay as they were.
    EXPECT_EQ(CreateMainDatabase(dir / "other.db"), CreateDatabaseResult{SQLITE_NOTADB});
    EXPECT_EQ(test::ReadFileBytes(dir / "other.db"), std::string(2048, 'q'));
}

TEST(MainDatabase, VersionOfFilesOfEveryShape) {
    test::TempDir dir;
    struct Case {
        const char* name;
        const char* sql;  // nullptr: the file is garbage
        int version;
    } cases[] = {
        {"v3.db", "CREATE TABLE BaseInfo (Version INT UNSIGNED);\nINSERT INTO BaseInfo VALUES (3);",
         3},
        {"v8.db",
         "CREATE TABLE BaseInfo (Version INT, Pass TEXT);\nINSERT INTO BaseInfo VALUES (8, '');",
         8},
        {"norow.db", "CREATE TABLE BaseInfo (Version INT UNSIGNED, Pass VARCHAR(200));", 0},
        {"nobaseinfo.db", "CREATE TABLE Objects (ID INT);", -1},
        {"garbage.db", nullptr, -1},
    };
    for (const Case& c : cases) {
        if (c.sql)
            Exec(dir / c.name, c.sql);
        else
            test::WriteFileBytes(dir / c.name, std::string(4096, 'g'));
        EXPECT_EQ(ReadDatabaseVersion(dir / c.name), c.version) << c.name;
    }
    // An absent file gives -1 and is not created, so reading opens existing files only.
    EXPECT_EQ(ReadDatabaseVersion(dir / "absent.db"), -1);
    EXPECT_FALSE(fs::exists(dir / "absent.db"));
}

TEST(MainDatabase, RepairMakesAStandardHeaderFileReadable) {
    test::TempDir dir;
    const fs::path file = dir / "Base.db";
    WriteStandardDatabase(file,
                          "CREATE TABLE BaseInfo (Version INT, Pass TEXT); "
                          "INSERT INTO BaseInfo VALUES (5, 'p');");
    // A standard-header file reads as -1 until RepairDatabaseHeader writes kFileHeader over its
    // first 16 bytes.
    EXPECT_EQ(ReadDatabaseVersion(file), -1);
    EXPECT_TRUE(RepairDatabaseHeader(file));
    EXPECT_EQ(test::ReadFileBytes(file).substr(0, 16), std::string(kFileHeader));
    EXPECT_EQ(ReadDatabaseVersion(file), 5);
    // Our own file is not touched; garbage gets the header and stays unreadable.
    const std::string ours = test::ReadFileBytes(file);
    // A second repair of the file succeeds without changing a byte.
    EXPECT_TRUE(RepairDatabaseHeader(file));
    EXPECT_EQ(test::ReadFileBytes(file), ours);
    test::WriteFileBytes(dir / "garbage.db", std::string(4096, 'g'));
    EXPECT_TRUE(RepairDatabaseHeader(dir / "garbage.db"));
    // Only the header is overwritten: 4096 - 16 = 4080 of the 'g' bytes remain.
    EXPECT_EQ(test::ReadFileBytes(dir / "garbage.db"),
              std::string(kFileHeader) + std::string(4080, 'g'));
    EXPECT_EQ(ReadDatabaseVersion(dir / "garbage.db"), -1);
    // Too short to be a database: left alone.
    test::WriteFileBytes(dir / "short.db", "SQLite");
    // A 6-byte file reports success but is left untouched, while an absent file reports false.
    EXPECT_TRUE(RepairDatabaseHeader(dir / "short.db"));
    EXPECT_EQ(test::ReadFileBytes(dir / "short.db"), "SQLite");
    EXPECT_FALSE(RepairDatabaseHeader(dir / "absent.db"));
}

TEST(AdminPassword, FactoryDigestCaseAndChange) {
    test::TempDir dir;
    const fs::path file = dir / "Base.db";
    ASSERT_EQ(CreateMainDatabase(file), store::CreateDatabaseResult::kOk);
    // The result is 1 on a match and 0 on a mismatch; the comparison is case-sensitive, so the
    // upper-case digest fails.
    EXPECT_EQ(CheckAdminPassword(file, "9e90990163487d7122d3c6e74f20fc0a"), 1);
    EXPECT_EQ(CheckAdminPassword(file, "9E0BB25D3E880C03A3C43BE4E343B541"), 0);
    EXPECT_EQ(CheckAdminPassword(file, ""), 0);

    // With false the stored digest becomes kFactoryPasswordDigest, whatever text is passed.
    EXPECT_EQ(ChangeAdminPassword(file, "ignored", false), store::PasswordChangeResult::kOk);
    EXPECT_EQ(CheckAdminPassword(file, kFactoryPasswordDigest), 1);
    // The digest stored is the MD5 hex of the CP1251 bytes, and the quote survives into it;
    // CheckAdminPassword compares against core::PasswordDigest of the same text.
    ASSERT_EQ(ChangeAdminPassword(file, "Пароль'1", true), store::PasswordChangeResult::kOk);
    EXPECT_EQ(CheckAdminPassword(file, kFactoryPasswordDigest), 0);
    EXPECT_EQ(CheckAdminPassword(file, core::PasswordDigest("Пароль'1")), 1);
    EXPECT_EQ(test::Rows(file, "SELECT Pass FROM BaseInfo;"),
              "'" + core::Md5Hex(core::ToCp1251("Пароль'1")) + "'\n");

    // An absent file gives -1, or kDatabaseFailed when changing, and it is not created.
    EXPECT_EQ(CheckAdminPassword(dir / "absent.db", kFactoryPasswordDigest), -1);
    EXPECT_EQ(ChangeAdminPassword(dir / "absent.db", "x", true),
              store::PasswordChangeResult::kDatabaseFailed);
    EXPECT_FALSE(fs::exists(dir / "absent.db"));
    // Without a BaseInfo row the stored digest counts as empty.
    Exec(file, "DELETE FROM BaseInfo;");
    EXPECT_EQ(CheckAdminPassword(file, ""), 1);
    Exec(file, "DROP TABLE BaseInfo;");
    EXPECT_EQ(CheckAdminPassword(file, ""), -1);
    EXPECT_EQ(ChangeAdminPassword(file, "x", true), store::PasswordChangeResult::kDatabaseFailed);
}

// programFolder is set to the temporary folder, and sensors(), backups() and mainDatabase() derive
// from it. Object 1 is named "Газель". The sensor files made for (11, 42) and (51, 7) appear as
// FS000042.db and DT000007.db.
class Backup : public ::testing::Test {
  protected:
    void SetUp() override {
        paths.programFolder = dir.path();
        fs::create_directories(paths.sensors());
        fs::create_directories(paths.backups());
        ASSERT_EQ(CreateMainDatabase(paths.mainDatabase()), store::CreateDatabaseResult::kOk);
        Connection db;
        ASSERT_EQ(db.open(paths.mainDatabase()), SQLITE_OK);
        ASSERT_EQ(db.exec("INSERT INTO Objects (ID, Name) VALUES (1, ?1);", "Газель"), SQLITE_OK);
        ASSERT_EQ(CreateSensorDatabase(SensorFilePath(paths, 11, 42), 11, 42, {}),
                  store::SensorFileResult::kOk);
        ASSERT_EQ(CreateSensorDatabase(SensorFilePath(paths, 51, 7), 51, 7, {}),
                  store::SensorFileResult::kOk);
    }
    test::TempDir dir;
    DataPaths paths;
};

TEST_F(Backup, CopiesTheMainDatabaseAndEverySensorFile) {
    // Extra entries to sort: a text file, a stale journal beside a sensor file, and a subfolder.
    test::WriteFileBytes(paths.sensors() / "notes.txt", "not a database");
    test::WriteFileBytes(paths.sensors() / "FS000042.db-journal", "stale journal");
    fs::create_directory(paths.sensors() / "sub");
    // A writer in the middle of a transaction: the copy holds what was committed.
    Connection writer;
    ASSERT_EQ(writer.open(paths.mainDatabase()), SQLITE_OK);
    Transaction tx(writer);
    ASSERT_EQ(tx.begin(), SQLITE_OK);
    ASSERT_EQ(writer.exec("INSERT INTO Objects (ID, Name) VALUES (2, 'uncommitted');"), SQLITE_OK);

    ASSERT_EQ(CreateBackup(paths, "Backup_01_02_2024_10_00_00"), store::BackupResult::kOk);
    const fs::path copy = paths.backups() / "Backup_01_02_2024_10_00_00";
    EXPECT_EQ(test::Rows(copy / "Base.db", "SELECT ID, Name FROM Objects;"), "1|'Газель'\n");
    EXPECT_EQ(test::ReadFileBytes(copy / "Base.db").substr(0, 16), std::string(kFileHeader));
    std::map<std::string, std::string> names;
    for (const auto& e : fs::directory_iterator(copy / "Sensors"))
        names[e.path().filename().string()] = e.path().string();
    // Three entries remain: the two sensor databases and notes.txt.
    EXPECT_EQ(names.size(), 3u);  // no journal, no folder
    for (const char* db : {"FS000042.db", "DT000007.db"})
        EXPECT_EQ(test::Dump(copy / "Sensors" / db), test::Dump(paths.sensors() / db)) << db;
    EXPECT_EQ(test::ReadFileBytes(copy / "Sensors" / "notes.txt"), "not a database");
}

TEST_F(Backup, Failures) {
    ASSERT_EQ(CreateBackup(paths, "b1"), store::BackupResult::kOk);
    const std::string first = test::ReadFileBytes(paths.backups() / "b1" / "Base.db");
    Connection db;
    ASSERT_EQ(db.open(paths.mainDatabase()), SQLITE_OK);
    // The main database changes after b1 was made, so an overwritten b1 would show.
    ASSERT_EQ(db.exec("INSERT INTO Objects (ID, Name) VALUES (2, 'later');"), SQLITE_OK);
    db.close();
    // The name is taken: refused, and the backup under it keeps its own main database.
    EXPECT_EQ(CreateBackup(paths, "b1"), store::BackupResult::kFolderFailed);
    EXPECT_EQ(test::ReadFileBytes(paths.backups() / "b1" / "Base.db"), first);
    // Names no folder or no line of Restore.pending can hold, and one too long for the hidden
    // folder the backup is made in.
    for (const std::string& bad : std::vector<std::string>{
             "", ".", "..", "../escape", "a/b", "nl\nname", "cr\r", std::string("nul\0x", 5),
             "tab\t", std::string(kMaxBackupNameBytes + 1, 'a')})
        EXPECT_EQ(CreateBackup(paths, bad), store::BackupResult::kFolderFailed) << bad;
    // Only b1 exists in the backups folder, and "../escape" created nothing beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(paths.backups()), fs::directory_iterator{}), 1);
    EXPECT_FALSE(fs::exists(paths.data() / "escape"));
    fs::remove(paths.mainDatabase());
    // Without a main database the backup fails with kMainFailed.
    EXPECT_EQ(CreateBackup(paths, "b2"), store::BackupResult::kMainFailed);
}

}  // namespace
}  // namespace tv::store
