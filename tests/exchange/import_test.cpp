/*
 * Tests importing archive records from a sensor database file into the target sensor's file.
 * CheckImportFile vets the file, AnalyseImport compares it with the target and fills an ImportPlan
 * with the new rows of each archive, and RunImport writes a plan into the target. The SensorFiles
 * fixture makes sensor files in a temporary folder, fills them by SQL and analyses them with the
 * fixed clock kTimes. The tests cover rows being new by their values, dropped archive states,
 * rollback on failure, refusal of hostile bytes and schemas, row checks with skip counts, plural
 * texts, and a file, folder and -wal that must only be read.
 */
#include "exchange/import.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <sstream>

#include "reading/archive_records.h"
#include "store/db_dump.h"
#include "store/sensor_db.h"
#include "support/small_filesystem.h"
#include "support/temp_dir.h"

namespace tv::exchange {
namespace {

namespace fs = std::filesystem;
using store::Connection;
using test::ReadFileBytes;
using test::Rows;

// The kind and serial that the fixture's files get by default. The serial appears as SNum 4711 in
// ArcStatus rows and as "004711" in the texts.
constexpr int kFuelCode = 15;
constexpr uint32_t kSerial = 4711;

struct SensorFiles : ::testing::Test {
    // EXPECT rather than ASSERT, so that a path is returned even when creation fails.
    fs::path make(const std::string& name, int code = kFuelCode, uint32_t serial = kSerial) {
        const fs::path file = dir / name;
        EXPECT_EQ(store::CreateSensorDatabase(file, code, serial, {}),
                  store::SensorFileResult::kOk);
        return file;
    }
    static void exec(const fs::path& file, const std::string& sql) { execAll(file, {sql}); }
    // All statements run in one transaction, so hundreds of inserts make a single commit.
    static void execAll(const fs::path& file, const std::vector<std::string>& statements) {
        Connection db;
        ASSERT_EQ(db.open(file, store::OpenMode::kExisting), SQLITE_OK);
        ASSERT_EQ(db.exec("BEGIN;"), SQLITE_OK);
        for (const std::string& sql : statements)
            ASSERT_EQ(db.exec(sql), SQLITE_OK) << sql << ": " << db.errorMessage();
        ASSERT_EQ(db.exec("COMMIT;"), SQLITE_OK);
    }
    // Fuel rows at minutes first .. first + count - 1 of one day.
    static void addFuel(const fs::path& file, int first, int count) {
        Connection db;
        ASSERT_EQ(db.open(file, store::OpenMode::kExisting), SQLITE_OK);
        ASSERT_EQ(db.exec("BEGIN;"), SQLITE_OK);
        // The hour wraps at 24. For example, m = 75 gives "01:15:00" with 107.5 litres; every row
        // has Temper 20, Tan 3 and Kren 4.
        for (int m = first; m < first + count; ++m)
            ASSERT_EQ(db.exec("INSERT INTO Fuel VALUES (?1, ?2, 3, 4, ?3);",
                              fmt::format("2026-03-01 {:02}:{:02}:00", m / 60 % 24, m % 60),
                              int64_t{20}, 100.0 + m / 10.0),
                      SQLITE_OK);
        ASSERT_EQ(db.exec("COMMIT;"), SQLITE_OK);
    }
    // Analysis runs against kTimes, so the checks of how far ahead a row's time may lie do not
    // depend on the real clock.
    ImportPlan analyse(const fs::path& target, const fs::path& file, int code = kFuelCode) {
        ImportPlan plan;
        EXPECT_EQ(AnalyseImport(target, file, code, plan, kTimes), exchange::ImportResult::kOk);
        return plan;
    }
    // The computer's clock of these tests: 1 June 2026, noon.
    inline static const ImportTimes kTimes =
        ImportTimes::around(*core::EncodeDateTime({2026, 6, 1, 12, 0, 0, 0}));

    test::TempDir dir;
};

// A file analysed against itself: the plan still has one entry for each of kind 15's three
// archives, each with no new rows.
TEST_F(SensorFiles, ItsOwnFileBringsNothing) {
    const fs::path target = make("FS004711.db");
    addFuel(target, 0, 50);
    exec(target, "INSERT INTO Ride VALUES ('2026-03-01 00:00:00', 1, 0, 0, 0, 0);");
    ASSERT_EQ(CheckImportFile(target, kFuelCode), ImportCheck::kOk);
    const ImportPlan plan = analyse(target, target);
    ASSERT_EQ(plan.archives.size(), 3u);
    EXPECT_EQ(plan.total(), 0u);
    EXPECT_EQ(plan.archives[1].name, "Архив качества вождения");
    EXPECT_EQ(ImportResultText(ImportResult::kOk, plan.total(), "004711"),
              "Нет данных для импорта. Нажмите ''Завершить'' для выхода или ''В начало'' для "
              "нового импорта.");
}

TEST_F(SensorFiles, TheFileCheckNamesWhatIsWrong) {
    const fs::path fuel = make("FS004711.db");
    const fs::path other = make("DT000001.db", 51, 1);
    const fs::path old = dir / "old.db";
    {
        Connection db;
        // The default open mode creates the file, which then holds a single plain table.
        ASSERT_EQ(db.open(old), SQLITE_OK);
        ASSERT_EQ(db.exec("CREATE TABLE Fuel (Dati DATETIME, Fuel FLOAT);"), SQLITE_OK);
    }
    EXPECT_EQ(CheckImportFile(fuel, kFuelCode), ImportCheck::kOk);
    EXPECT_EQ(CheckImportFile(other, kFuelCode), ImportCheck::kTypeMismatch);
    EXPECT_EQ(CheckImportFile(dir / "missing.db", kFuelCode), ImportCheck::kNotFound);
    // A file with only an older, reduced Fuel table counts as outdated, not as foreign.
    EXPECT_EQ(CheckImportFile(old, kFuelCode), ImportCheck::kOutdated);
    EXPECT_EQ(ImportCheckMessage(ImportCheck::kTypeMismatch, other),
              "Тип выбранного датчика не совпадает с типом данных файла.\r\nПродолжение "
              "невозможно");
    EXPECT_EQ(ImportCheckMessage(ImportCheck::kOutdated, "/a/b.db"),
              "База данных ''/a/b.db''устарела.\r\nПродолжение невозможно");
    EXPECT_EQ(ImportCheckMessage(ImportCheck::kForeignSchema, "/a/b.db"),
              "Структура базы данных ''/a/b.db'' не совпадает со структурой баз данных "
              "программы.\r\nПродолжение невозможно");
}

// The form follows the last two digits: 11 and 112 take the plural of the 5–20 group, although 1
// and 2 end them; 21 takes the form of 1; 3 and 1004 take the form of 2–4; 25 takes the plural.
TEST(ImportTexts, PluralFormsFollowTheLastTwoDigits) {
    struct Case {
        size_t n;
        std::string_view phrase;
        std::string result;
    };
    const Case cases[] = {
        {21, "запись будет добавлена", " успешно добавлена 21 запись."},
        {11, "записей будут добавлены", " успешно добавлены 11 записей."},
        {3, "записи будут добавлены", " успешно добавлены 3 записи."},
        {1, "запись будет добавлена", " успешно добавлена 1 запись."},
        {112, "записей будут добавлены", " успешно добавлены 112 записей."},
        {1004, "записи будут добавлены", " успешно добавлены 1004 записи."},
        {25, "записей будут добавлены", " успешно добавлены 25 записей."},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(NewRowsPhrase(c.n), c.phrase) << c.n;
        EXPECT_EQ(ResultPhrase(c.n), c.result) << c.n;
    }
    EXPECT_EQ(NewRowsLine(21, "Общий архив"), "21 запись будет добавлена в архив: Общий архив");
    EXPECT_EQ(ImportResultText(ImportResult::kOk, 3, "004711"),
              "В базу данных датчика №004711  успешно добавлены 3 записи. Нажмите ''Завершить'' "
              "для выхода или ''В начало'' для нового импорта.");
    // rfind with position 0 returns 0 only when the text begins with the given words.
    EXPECT_EQ(ImportResultText(ImportResult::kWriteFailed, 3, "004711")
                  .rfind("Ошибка импорта. Нажмите", 0),
              0u);
}

// Every row of a table as its column texts, sorted: what the text rule compares.
std::vector<std::string> TableTexts(const fs::path& file, const std::string& table) {
    std::vector<std::string> rows;
    std::istringstream in(Rows(file, "SELECT * FROM " + table + ";"));
    for (std::string line; std::getline(in, line);) rows.push_back(line);
    std::sort(rows.begin(), rows.end());
    return rows;
}

// A file row is new when no stored row has the same values: a fuel value written as a text, with a
// decimal comma or a point, is the number it says, and a row the target holds in any of these
// forms is not taken again.
TEST_F(SensorFiles, NewRowsAreThoseWhoseValuesTheTargetLacks) {
    const fs::path target = make("target.db");
    const fs::path file = make("file.db");
    // The fixed seed makes the random temperatures the same on every run. row(m) is called once
    // for each m, and the same string goes to both files, so a row at minute m is identical on
    // both sides.
    std::mt19937 random(7);
    auto row = [&](int m) {
        // With m below 300 the hour runs from 0 to 4; the temperature is 0 to 2 and the litres 100
        // to 106.
        return fmt::format("('2026-03-01 {:02}:{:02}:00', {}, 1, 2, {})", m / 60, m % 60,
                           random() % 3, 100 + m % 7);
    };
    std::vector<std::string> toTarget = {
        "INSERT INTO Fuel VALUES ('2026-03-02 00:00:00', 5, 1, 2, 12.5);",
        // As the Windows program wrote it on a Russian system.
        "INSERT INTO Fuel VALUES ('2026-03-02 00:02:00', 5, 1, 2, '13,5');"};
    // The first three rows are the target's 12.5 row written as a text with a comma, with Tan as a
    // text, and with the temperature as a real, so none of them is new. The 13.5 row matches the
    // target's '13,5'. Only the 12.75 row and the Emer row are new.
    std::vector<std::string> toFile = {
        "INSERT INTO Fuel VALUES ('2026-03-02 00:00:00', 5, 1, 2, '12,5');",
        "INSERT INTO Fuel VALUES ('2026-03-02 00:00:00', 5, '1', 2, '12.5');",
        "INSERT INTO Fuel VALUES ('2026-03-02 00:00:00', 5.0, 1, 2, 12.5);",
        "INSERT INTO Fuel VALUES ('2026-03-02 00:02:00', 5, 1, 2, 13.5);",
        "INSERT INTO Fuel VALUES ('2026-03-02 00:01:00', 5, 1, 2, '12,75');",
        "INSERT INTO Emer VALUES ('2026-03-02 00:01:00', 7);"};
    std::set<int> inTarget, inFile;
    for (int m = 0; m < 300; ++m) {
        const std::string r = "INSERT INTO Fuel VALUES " + row(m) + ";";
        // The target gets the minutes not divisible by 3, the file the even ones. A file row is
        // therefore new when m is divisible by 6: 0, 6 … 294, that is 50 rows, and 51 with the
        // 12.75 row.
        if (m % 3 != 0) {
            toTarget.push_back(r);
            inTarget.insert(m);
        }
        if (m % 2 == 0) {
            toFile.push_back(r);
            inFile.insert(m);
        }
    }
    execAll(target, toTarget);
    execAll(file, toFile);
    size_t expectedNew = 1;  // 00:01, 12.75
    for (const int m : inFile) expectedNew += inTarget.count(m) ? 0 : 1;

    const ImportPlan plan = analyse(target, file);
    EXPECT_EQ(plan.archives[0].newRows.size(), expectedNew);
    // Entry 2 of the plan holds the Emer archive's single new row.
    EXPECT_EQ(plan.archives[2].newRows.size(), 1u);
    EXPECT_EQ(plan.total(), expectedNew + 1);
    ASSERT_EQ(RunImport(target, kSerial, plan), exchange::ImportResult::kOk);
    EXPECT_EQ(Rows(target, "SELECT COUNT (*) FROM Fuel;"),
              fmt::format("{}\n", toTarget.size() + expectedNew));
    // The 12.75 written as a text with a comma is stored as a real.
    EXPECT_EQ(Rows(target, "SELECT typeof(Fuel), Fuel FROM Fuel WHERE Dati='2026-03-02 00:01:00';"),
              "'real'|12.75r\n");
    // Once written, the rows match the file's, so a second analysis finds nothing new.
    EXPECT_EQ(analyse(target, file).total(), 0u);
}

struct ArcCase {
    const char* what;
    std::vector<std::array<int64_t, 4>> target, file;  // ArcType, LastRead, LastReaded, OverCnt
    // The minute of the one record each side holds in every archive (-1: none).
    int targetMinute, fileMinute;
    // The target's ArcStatus after the import, one line per row; it is empty when the state was
    // dropped.
    std::string expected;
};

// The file's archive state is never taken, whatever it says: nothing ties it to the sensor's ring.
// Where the file brings records later than every one the target holds, the target's own state of
// that archive no longer tells which of the sensor's records are stored, and is forgotten: the next
// reading then reads the archive as a first reading does and stores only what is missing.
TEST_F(SensorFiles, TheFilesArchiveStateIsNeverTaken) {
    // For example, in "further read, later records" the target holds state (1, 10, 0, 2) and a
    // record at minute 0, while the file's record is at minute 5. That is later, so the target's
    // row goes, and the file's 110 is never taken. In "the same records" both records are at
    // minute 5, and the target keeps its own row unchanged.
    const ArcCase cases[] = {
        {"further read, later records", {{1, 10, 0, 2}}, {{1, 110, 0, 2}}, 0, 5, ""},
        {"more wraps, later records", {{1, 900, 0, 1}}, {{1, 10, 0, 2}}, 0, 5, ""},
        {"a state no sensor has, later records",
         {{1, 10, 0, 2}},
         {{1, 65535, 0, 4294967295}},
         0,
         5,
         ""},
        {"never read here, later records", {}, {{3, 7, 0, 0}}, -1, 5, ""},
        {"each archive of the target, later records",
         {{1, 5, 0, 0}, {2, 50, 0, 0}, {3, 1, 0, 0}},
         {},
         0,
         5,
         ""},
        {"further read, the same records",
         {{1, 10, 0, 1}},
         {{1, 110, 0, 2}},
         5,
         5,
         "4711|1|10|0|1\n"},
        {"further read, only earlier records",
         {{1, 10, 0, 2}},
         {{1, 20, 0, 2}},
         5,
         0,
         "4711|1|10|0|2\n"},
        {"further read, no records", {{1, 10, 0, 2}}, {{1, 20, 0, 2}}, 5, -1, "4711|1|10|0|2\n"},
        {"made-up rows, no records",
         {{1, 10, 0, 1}},
         {{1, 10, 0, 99999999999}, {2, 70000, 0, 0}, {9, 1, 0, 0}},
         5,
         -1,
         "4711|1|10|0|1\n"},
    };
    // One row at 10:minute goes into every archive table of kind 15, with 1 in each column after
    // Dati.
    auto addRecords = [](const fs::path& file, int minute) {
        if (minute < 0) return;
        for (const core::ArchiveTable table : core::ArchiveTables(kFuelCode)) {
            std::string values = fmt::format("'2026-03-01 10:{:02}:00'", minute);
            // Column 0 is Dati, filled in by the format above.
            for (size_t c = 1; c < store::ArchiveColumns(table).size(); ++c) values += ", 1";
            exec(file,
                 fmt::format("INSERT INTO {} VALUES ({});", core::ArchiveTableName(table), values));
        }
    };
    for (const ArcCase& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDir folder;
        const fs::path target = folder / "t.db", file = folder / "f.db";
        ASSERT_EQ(store::CreateSensorDatabase(target, kFuelCode, kSerial, {}),
                  store::SensorFileResult::kOk);
        ASSERT_EQ(store::CreateSensorDatabase(file, kFuelCode, kSerial, {}),
                  store::SensorFileResult::kOk);
        for (const auto& r : c.target)
            exec(target, fmt::format("INSERT INTO ArcStatus VALUES (4711, {}, {}, {}, {});", r[0],
                                     r[1], r[2], r[3]));
        for (const auto& r : c.file)
            exec(file, fmt::format("INSERT INTO ArcStatus VALUES (4711, {}, {}, {}, {});", r[0],
                                   r[1], r[2], r[3]));
        addRecords(target, c.targetMinute);
        addRecords(file, c.fileMinute);
        ASSERT_EQ(RunImport(target, kSerial, analyse(target, file)), exchange::ImportResult::kOk);
        EXPECT_EQ(Rows(target, "SELECT * FROM ArcStatus ORDER BY ArcType;"), c.expected);
    }
}

// Only the archives the file brings later records of lose their state.
TEST_F(SensorFiles, OnlyTheArchiveWithLaterRecordsForgetsItsState) {
    // The target holds states for ArcType 1 and 2 and a Ride row at 10:00. The file brings Fuel
    // rows, which the target lacks, and a Ride row at 09:00. Only ArcType 2's state is kept, so
    // the expected text ties type 1 to Fuel and type 2 to Ride.
    const fs::path target = make("target.db");
    const fs::path file = make("file.db");
    execAll(target, {"INSERT INTO ArcStatus VALUES (4711, 1, 5, 0, 0);",
                     "INSERT INTO ArcStatus VALUES (4711, 2, 50, 0, 0);",
                     "INSERT INTO Ride VALUES ('2026-03-01 10:00:00', 1, 1, 1, 1, 1);"});
    addFuel(file, 0, 3);
    exec(file, "INSERT INTO Ride VALUES ('2026-03-01 09:00:00', 1, 1, 1, 1, 1);");
    ASSERT_EQ(RunImport(target, kSerial, analyse(target, file)), exchange::ImportResult::kOk);
    EXPECT_EQ(Rows(target, "SELECT * FROM ArcStatus ORDER BY ArcType;"), "4711|2|50|0|0\n");
}

// Kind 68 has two archives; texts(0) gives the first new row as column texts, Dati first.
TEST_F(SensorFiles, AKindWithTwoArchivesImportsBoth) {
    const fs::path target = make("DK000009.db", 68, 9);
    const fs::path file = make("copy.db", 68, 9);
    exec(file, "INSERT INTO Ride VALUES ('2026-03-01 10:00:00', 1, 2, 3, 4, 5);");
    exec(file, "INSERT INTO Emer VALUES ('2026-03-01 10:00:00', 2);");
    const ImportPlan plan = analyse(target, file, 68);
    ASSERT_EQ(plan.archives.size(), 2u);
    EXPECT_EQ(plan.archives[0].newRows.texts(0),
              (std::vector<std::string>{"2026-03-01 10:00:00", "1", "2", "3", "4", "5"}));
    ASSERT_EQ(RunImport(target, 9, plan), exchange::ImportResult::kOk);
    EXPECT_EQ(Rows(target, "SELECT * FROM Emer;"), "'2026-03-01 10:00:00'|2\n");
}

TEST_F(SensorFiles, AFailedImportLeavesTheTargetAsItWas) {
    const fs::path target = make("target.db");
    const fs::path file = make("file.db");
    // Enough rows that the write takes many statements before it reaches the broken archive.
    addFuel(file, 0, 5000);
    exec(file, "INSERT INTO ArcStatus VALUES (4711, 1, 99, 0, 9);");
    const ImportPlan plan = analyse(target, file);
    const std::string before = test::Dump(target);
    // Rows the target's last table cannot take: everything written before is taken back.
    ImportPlan broken = plan;
    // Fuel's five-column rows are put into the last archive's entry; they are written after the
    // real Fuel rows, so the rollback must take back rows already written.
    broken.archives[2].newRows = plan.archives[0].newRows;
    EXPECT_EQ(RunImport(target, kSerial, broken), exchange::ImportResult::kWriteFailed);
    EXPECT_EQ(test::Dump(target), before);
    // Stopped from its progress report: the same.
    EXPECT_EQ(RunImport(target, kSerial, plan, [](size_t, size_t) { return false; }),
              exchange::ImportResult::kWriteFailed);
    EXPECT_EQ(test::Dump(target), before);
}

// Files that are not what they claim: none is read, and neither side changes.
TEST_F(SensorFiles, HostileFilesAreRefusedAndChangeNothing) {
    const fs::path target = make("FS004711.db");
    addFuel(target, 0, 5);
    const fs::path good = make("good.db");
    addFuel(good, 0, 20);
    const std::string goodBytes = ReadFileBytes(good);

    struct Case {
        const char* name;
        std::string bytes;
        ImportCheck expected;
    };
    std::string standardHeader = goodBytes;
    // The file's first 16 bytes are replaced by the standard SQLite magic text, and the rest of
    // the file is kept.
    standardHeader.replace(0, 16, std::string("SQLite format 3\0", 16));
    std::string wrongPageSize = goodBytes;
    // Offset 16 is the high byte of the page size in the SQLite header format. With two bits set
    // there, the size cannot be a power of two.
    wrongPageSize[16] = 0x03;
    std::vector<Case> cases = {
        {"zero bytes", "", ImportCheck::kOpenFailed},
        {"garbage", std::string(8192, '\x5a'), ImportCheck::kOpenFailed},
        {"text", "Sensor_format_1\n is not a database at all", ImportCheck::kOpenFailed},
        {"standard header", standardHeader, ImportCheck::kOpenFailed},
        {"odd page size", wrongPageSize, ImportCheck::kOpenFailed},
        {"truncated", goodBytes.substr(0, goodBytes.size() - 700), ImportCheck::kOpenFailed},
    };
    // Each schema case starts from a copy of the good file, reused under one name; its SQL is run,
    // and the resulting bytes become a case.
    auto withSchema = [&](const char* name, const std::vector<std::string>& sql,
                          ImportCheck expected) {
        const fs::path p = dir / "schema.db";
        fs::remove(p);
        fs::copy_file(good, p);
        execAll(p, sql);
        cases.push_back({name, ReadFileBytes(p), expected});
    };
    // Whatever a schema could make SQLite compute or run while the rows are read, and any table,
    // column or index that the program does not make, is refused before a row is read.
    const ImportCheck foreign = ImportCheck::kForeignSchema;
    // Fuel's columns as the program makes them, used to rebuild Fuel with one generated column
    // added.
    const std::string fuelColumns =
        "Dati DATETIME, Temper TINYINT, Tan TINYINT UNSIGNED, Kren TINYINT UNSIGNED, Fuel FLOAT";
    withSchema("trigger",
               {"CREATE TRIGGER T AFTER INSERT ON Fuel BEGIN DELETE FROM ArcStatus; END;"},
               foreign);
    withSchema("view", {"CREATE VIEW V AS SELECT * FROM Fuel;"}, foreign);
    withSchema("virtual table", {"CREATE VIRTUAL TABLE V USING rtree(id, a, b);"}, foreign);
    withSchema("extra table", {"CREATE TABLE Extra (x);"}, foreign);
    // The first table of kind 51 is added to a kind 15 file.
    withSchema("table of another kind", {store::CreateTableSql(51, 0)}, foreign);
    withSchema("archive table missing", {"DROP TABLE Emer;"}, foreign);
    withSchema("generated column",
               {"DROP TABLE Fuel;",
                "CREATE TABLE Fuel (" + fuelColumns + ", x BLOB AS (zeroblob(100000000)));"},
               foreign);
    withSchema("stored generated column",
               {"DROP TABLE Emer;",
                "CREATE TABLE Emer (Dati DATETIME, Code TINYINT UNSIGNED "
                "AS (length(zeroblob(1000))) STORED);"},
               foreign);
    withSchema("extra column", {"ALTER TABLE Fuel ADD COLUMN Extra TEXT;"}, foreign);
    withSchema("default expression",
               {"DROP TABLE Emer;",
                "CREATE TABLE Emer (Dati DATETIME DEFAULT (datetime('now')), "
                "Code TINYINT UNSIGNED);"},
               foreign);
    withSchema("check calling a function",
               {"DROP TABLE Emer;",
                "CREATE TABLE Emer (Dati DATETIME, Code TINYINT UNSIGNED "
                "CHECK (length(zeroblob(Code)) >= 0));"},
               foreign);
    withSchema("another type",
               {"DROP TABLE Emer;", "CREATE TABLE Emer (Dati DATETIME, Code BLOB);"}, foreign);
    // SensorInfo keeps its column names but gains a default, and that alone makes the schema
    // foreign.
    withSchema("SensorInfo with a default",
               {"DROP TABLE SensorInfo;",
                "CREATE TABLE SensorInfo (SNum INT UNSIGNED, Type TINYINT DEFAULT 15, Ver "
                "TINYINT);",
                "INSERT INTO SensorInfo VALUES (4711, 15, 7);"},
               foreign);
    withSchema("index on an expression", {"CREATE INDEX E ON Emer (abs(Code));"}, foreign);
    withSchema("index of another name", {"CREATE INDEX Other ON Fuel (Dati);"}, foreign);
    withSchema(
        "partial Dati index",
        {"DROP INDEX EmerDati;", "CREATE INDEX EmerDati ON Emer (Dati) WHERE abs(Code) > 0;"},
        foreign);
    // Our own tables, written otherwise or without the Dati indexes of older files, are ours.
    withSchema(
        "our table spelled otherwise",
        {"DROP TABLE Emer;", "create table Emer(\n  Dati   DATETIME,Code tinyint unsigned )"},
        ImportCheck::kOk);
    withSchema("no Dati indexes", {"DROP INDEX FuelDati;", "DROP INDEX RideDati;"},
               ImportCheck::kOk);
    // An ArcStart table as kCreateArcStartSql makes it is accepted; the same table with a primary
    // key is not.
    withSchema("the learned block start", {std::string(store::kCreateArcStartSql)},
               ImportCheck::kOk);
    withSchema("the learned block start with a key",
               {"CREATE TABLE ArcStart (SNum INT UNSIGNED PRIMARY KEY, BlockStart TINYINT);"},
               foreign);

    const std::string targetBefore = test::Dump(target);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = dir / "foreign.db";
        // Every case is written under the same name, so a -journal left by an earlier case would
        // also show.
        test::WriteFileBytes(file, c.bytes);
        EXPECT_EQ(CheckImportFile(file, kFuelCode), c.expected);
        ImportPlan plan;
        // Called without kTimes, so the function's default times are used.
        const ImportResult rc = AnalyseImport(target, file, kFuelCode, plan);
        // Analysis succeeds exactly for the files the check accepts.
        EXPECT_EQ(rc == ImportResult::kOk, c.expected == ImportCheck::kOk);
        EXPECT_EQ(ReadFileBytes(file), c.bytes);
        EXPECT_EQ(test::Dump(target), targetBefore);
        EXPECT_FALSE(fs::exists(dir / "foreign.db-journal"));
    }
}

// Rows whose values their columns cannot hold are left out and counted; the rows beside them
// still come in.
TEST_F(SensorFiles, RowsThatDoNotFitTheirColumnsAreSkippedAndCounted) {
    const fs::path target = make("target.db");
    const fs::path file = make("file.db");
    struct Case {
        const char* what;
        std::string values;  // of a Fuel row: Dati, Temper, Tan, Kren, Fuel
        bool taken;
    };
    // The range ends are -128 and 127 for Temper, 0 and 255 for Tan and Kren; -3.0e38 still fits a
    // float, 1e308 does not. The limits on time are the start of 2000 and one day past kTimes: a
    // time a minute short of that day is taken, a minute past it is not.
    const Case cases[] = {
        {"an ordinary row", "'2026-03-01 10:00:00', 20, 1, 2, 100.5", true},
        {"the ends of the ranges", "'2026-03-01 10:01:00', -128, 0, 255, -3.0e38", true},
        {"litres with a decimal comma", "'2026-03-01 10:02:00', 127, 255, 0, '12,5'", true},
        {"numbers as texts", "'2026-03-01 10:03:00', '-5', '7', '8', '99.25'", true},
        {"a whole temperature written as a real", "'2026-03-01 10:04:00', 20.0, 1, 2, 7", true},
        {"the last second of a leap day", "'2024-02-29 23:59:59', 20, 1, 2, 1.0", true},
        {"no such day", "'2026-02-30 10:00:00', 20, 1, 2, 100.5", false},
        {"no such hour", "'2026-03-01 24:00:00', 20, 1, 2, 100.5", false},
        {"Dati without seconds", "'2026-03-01 10:05', 20, 1, 2, 100.5", false},
        {"Dati in another form", "'01.03.2026 10:06:00', 20, 1, 2, 100.5", false},
        {"Dati with a T", "'2026-03-01T10:07:00', 20, 1, 2, 100.5", false},
        {"Dati as a number", "20260301100800, 20, 1, 2, 100.5", false},
        {"Dati with trailing text", "'2026-03-01 10:09:00 ', 20, 1, 2, 100.5", false},
        {"NULL Dati", "NULL, 20, 1, 2, 100.5", false},
        {"NULL temperature", "'2026-03-01 10:10:00', NULL, 1, 2, 100.5", false},
        {"NULL litres", "'2026-03-01 10:11:00', 20, 1, 2, NULL", false},
        {"huge temperature", "'2026-03-01 10:12:00', 999999999999, 1, 2, 100.5", false},
        {"temperature below its range", "'2026-03-01 10:13:00', -129, 1, 2, 100.5", false},
        {"temperature as a word", "'2026-03-01 10:14:00', 'abc', 1, 2, 100.5", false},
        {"temperature with a fraction", "'2026-03-01 10:15:00', 20.5, 1, 2, 100.5", false},
        {"negative tilt", "'2026-03-01 10:16:00', 20, -1, 2, 100.5", false},
        {"tilt above its range", "'2026-03-01 10:17:00', 20, 1, 256, 100.5", false},
        {"litres beyond a float", "'2026-03-01 10:18:00', 20, 1, 2, 1e308", false},
        {"litres as a word", "'2026-03-01 10:19:00', 20, 1, 2, 'abc'", false},
        {"litres as a blob", "'2026-03-01 10:20:00', 20, 1, 2, x'00'", false},
        {"litres that are no number", "'2026-03-01 10:21:00', 20, 1, 2, '1e999'", false},
        // A text SQLite keeps as it is, that reads as a number of litres.
        {"a long text of a number of litres",
         "'2026-03-01 10:22:00', 20, 1, 2, '0," + std::string(500000, '0') + "1'", false},
        // A sensor's clock counts from the year 2000 and is set by the computer's.
        {"the first minute of 2000", "'2000-01-01 00:00:00', 20, 1, 2, 1.0", true},
        {"before 2000", "'1999-12-31 23:59:00', 20, 1, 2, 1.0", false},
        {"the year 1", "'0001-01-01 00:00:00', 20, 1, 2, 1.0", false},
        {"less than a day ahead", "'2026-06-02 11:59:00', 20, 1, 2, 1.0", true},
        {"more than a day ahead", "'2026-06-02 12:01:00', 20, 1, 2, 1.0", false},
        {"2099", "'2099-01-01 00:00:00', 20, 1, 2, 1.0", false},
        {"the last second of 9999", "'9999-12-31 23:59:59', 20, 1, 2, 1.0", false},
    };
    std::vector<std::string> inserts;
    size_t taken = 0, skipped = 0;
    for (const Case& c : cases) {
        inserts.push_back("INSERT INTO Fuel VALUES (" + c.values + ");");
        (c.taken ? taken : skipped) += 1;
    }
    // 300 is out of range for Code's unsigned byte, so that row is skipped and the row with 3 is
    // taken.
    inserts.push_back("INSERT INTO Emer VALUES ('2026-03-01 10:00:00', 300);");
    inserts.push_back("INSERT INTO Emer VALUES ('2026-03-01 10:00:00', 3);");
    execAll(file, inserts);

    const ImportPlan plan = analyse(target, file);
    ASSERT_EQ(plan.archives.size(), 3u);
    std::vector<std::string> takenTimes;
    for (size_t r = 0; r < plan.archives[0].newRows.size(); ++r)
        takenTimes.push_back(plan.archives[0].newRows.texts(r)[0]);
    std::vector<std::string> expectedTimes;
    for (const Case& c : cases)
        if (c.taken) expectedTimes.push_back(std::string(c.values).substr(1, 19));
    EXPECT_EQ(takenTimes, expectedTimes);
    EXPECT_EQ(plan.archives[0].skipped, skipped);
    EXPECT_EQ(plan.archives[2].newRows.size(), 1u);
    EXPECT_EQ(plan.archives[2].skipped, 1u);
    EXPECT_EQ(plan.skipped(), skipped + 1);

    ASSERT_EQ(RunImport(target, kSerial, plan), exchange::ImportResult::kOk);
    // The target's Fuel table was empty, so it now holds exactly the taken rows.
    EXPECT_EQ(Rows(target, "SELECT COUNT (*) FROM Fuel;"), fmt::format("{}\n", taken));
    // Stored as their columns hold them: numbers, not the file's texts.
    EXPECT_EQ(Rows(target,
                   "SELECT COUNT (*) FROM Fuel WHERE typeof(Temper) <> 'integer' OR typeof(Tan) "
                   "<> 'integer' OR typeof(Kren) <> 'integer' OR typeof(Fuel) <> 'real';"),
              "0\n");
    // The texts '12,5' and '99.25' are stored as the reals 12.5 and 99.25.
    EXPECT_EQ(Rows(target,
                   "SELECT Fuel FROM Fuel WHERE Dati IN ('2026-03-01 10:02:00', "
                   "'2026-03-01 10:03:00') ORDER BY Dati;"),
              "12.5r\n99.25r\n");
    // Total is taken plus the Emer row, and skipped is the Fuel skips plus the Emer row with 300.
    EXPECT_EQ(ImportResultText(ImportResult::kOk, plan.total(), "004711", plan.skipped()),
              fmt::format("В базу данных датчика №004711  успешно добавлены {} записей. "
                          "Пропущено записей с недопустимыми значениями: {}. Нажмите "
                          "''Завершить'' для выхода или ''В начало'' для нового импорта.",
                          taken + 1, skipped + 1));
    // Once more: the skipped rows are skipped again and nothing else is new.
    const ImportPlan again = analyse(target, file);
    EXPECT_EQ(again.total(), 0u);
    EXPECT_EQ(ImportResultText(ImportResult::kOk, 0, "004711", again.skipped()),
              fmt::format("Нет данных для импорта. Пропущено записей с недопустимыми "
                          "значениями: {}. Нажмите ''Завершить'' для выхода или ''В начало'' для "
                          "нового импорта.",
                          skipped + 1));
}

// Whatever a reading stores, of every kind of sensor and at the ends of every value's range, is
// taken by the row check.
TEST_F(SensorFiles, EveryRecordAReadingStoresIsTaken) {
    // Kind codes are single bytes, so 0 to 255 covers every code that IsKnownCode could accept.
    for (int code = 0; code < 256; ++code) {
        if (!core::IsKnownCode(code) || core::ArchiveTables(code).empty()) continue;
        SCOPED_TRACE(code);
        test::TempDir folder;
        const fs::path target = folder / "target.db", file = folder / "file.db";
        ASSERT_EQ(store::CreateSensorDatabase(target, code, kSerial, {}),
                  store::SensorFileResult::kOk);
        ASSERT_EQ(store::CreateSensorDatabase(file, code, kSerial, {}),
                  store::SensorFileResult::kOk);
        Connection db;
        ASSERT_EQ(db.open(file, store::OpenMode::kExisting), SQLITE_OK);
        size_t stored = 0;
        for (const uint8_t archive : reading::ArchivesOf(static_cast<uint8_t>(code))) {
            int minute = 0;
            // The fill bytes are the ends of the signed and unsigned byte ranges. Each archive
            // gets 12 records, 6 fills by 2 flags.
            for (const uint8_t fill : {0x00, 0x01, 0x7F, 0x80, 0xFE, 0xFF})
                for (const uint8_t flag : {0x00, 0x80}) {
                    std::vector<uint8_t> record(32, fill);
                    // The first five bytes become a time. The minute goes up by one with each
                    // record so no two rows repeat, and the flag is the top bit of the minute
                    // byte, with which the time must still decode as valid.
                    const uint8_t time[] = {static_cast<uint8_t>(minute++ | flag), 10, 1, 3, 26};
                    std::copy(std::begin(time), std::end(time), record.begin());
                    const auto row =
                        reading::DecodeRecord(static_cast<uint8_t>(code), archive, record);
                    ASSERT_TRUE(row && row->validTime);
                    store::Statement st = db.prepare(store::ArchiveInsertSql(row->kind));
                    ASSERT_TRUE(st);
                    // Dati is bound as parameter 1 and the decoded values from parameter 2;
                    // std::visit binds each value with the type its variant holds.
                    int rc = st.bind(1, core::DatiText(*core::EncodeDateTime(row->time)));
                    for (size_t k = 0; k < row->values.size() && rc == SQLITE_OK; ++k)
                        rc = std::visit([&](auto v) { return st.bind(static_cast<int>(k + 2), v); },
                                        row->values[k]);
                    ASSERT_EQ(rc, SQLITE_OK);
                    ASSERT_EQ(st.run(), SQLITE_OK);
                    ++stored;
                }
        }
        // The writing connection is closed before AnalyseImport reads the file.
        db.close();
        ImportPlan plan;
        ASSERT_EQ(AnalyseImport(target, file, code, plan), exchange::ImportResult::kOk);
        EXPECT_EQ(plan.skipped(), 0u);
        // Every record that was stored is new in the empty target, and none is skipped.
        EXPECT_EQ(plan.total(), stored);
    }
}

TEST_F(SensorFiles, TheFileNamesItsOwnSensor) {
    const fs::path target = make("target.db");
    EXPECT_EQ(analyse(target, make("own.db")).fileSerial, int64_t{kSerial});
    EXPECT_EQ(analyse(target, make("other.db", kFuelCode, 100101)).fileSerial, 100101);
    const fs::path none = make("none.db");
    exec(none, "DELETE FROM SensorInfo;");
    // With no SensorInfo row, the file's serial is -1.
    EXPECT_EQ(analyse(target, none).fileSerial, -1);
    EXPECT_EQ(SerialMismatchQuestion(100101, "004711"),
              "Файл записан датчиком №100101, а выбран датчик №004711.\nДобавить записи файла в "
              "базу данных датчика №004711?");
    // A serial of -1 is shown as a word that says none was given, in place of a number.
    EXPECT_EQ(SerialMismatchQuestion(-1, "004711"),
              "Файл записан датчиком №не указан, а выбран датчик №004711.\nДобавить записи файла "
              "в базу данных датчика №004711?");
}

// The file's folder is left as it was: a file in WAL mode gets no -wal or -shm beside it, its
// -wal's records are read, and a file or folder that is only readable imports.
TEST_F(SensorFiles, TheFileAndItsFolderAreOnlyRead) {
    const fs::path target = make("FS004711.db");
    const fs::path folder = dir / "elsewhere";
    fs::create_directories(folder);
    const fs::path file = make("elsewhere/FS004711.db");
    addFuel(file, 0, 10);
    {
        Connection db;
        ASSERT_EQ(db.open(file, store::OpenMode::kExisting), SQLITE_OK);
        // WAL mode is kept in the file's header, so later openers use it too. Once the last
        // connection closes, no -wal or -shm remains, as the assertion after it shows.
        ASSERT_EQ(db.exec("PRAGMA journal_mode = WAL;"), SQLITE_OK);
    }
    auto beside = [&] {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(folder))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    };
    ASSERT_EQ(beside(), std::vector<std::string>{"FS004711.db"});
    {
        // Records still in the -wal while their writer is open are part of the file.
        Connection writer;
        ASSERT_EQ(writer.open(file, store::OpenMode::kExisting), SQLITE_OK);
        // With automatic checkpoints off, the Emer row stays in the -wal while the writer is open.
        ASSERT_EQ(writer.exec("PRAGMA wal_autocheckpoint = 0;"), SQLITE_OK);
        ASSERT_EQ(writer.exec("INSERT INTO Emer VALUES ('2026-03-01 10:00:00', 4);"), SQLITE_OK);
        ASSERT_EQ(CheckImportFile(file, kFuelCode), ImportCheck::kOk);
        // Entry 2, Emer, gets the row that is so far only in the -wal.
        EXPECT_EQ(analyse(target, file).archives[2].newRows.size(), 1u);
    }
    ASSERT_EQ(beside(), std::vector<std::string>{"FS004711.db"});

    // The file is made read-only and the folder loses its write bit, so nothing can be created
    // beside the file.
    fs::permissions(file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                fs::perms::group_exec);
    const std::string bytes = ReadFileBytes(file);
    ASSERT_EQ(CheckImportFile(file, kFuelCode), ImportCheck::kOk);
    const ImportPlan plan = analyse(target, file);
    // 10 Fuel rows plus the Emer row.
    EXPECT_EQ(plan.total(), 11u);
    EXPECT_EQ(RunImport(target, kSerial, plan), exchange::ImportResult::kOk);
    EXPECT_EQ(Rows(target, "SELECT COUNT (*) FROM Fuel;"), "10\n");
    EXPECT_EQ(beside(), std::vector<std::string>{"FS004711.db"});
    EXPECT_EQ(ReadFileBytes(file), bytes);
    // Write access is given back to the folder so that the temporary directory can be removed.
    fs::permissions(folder, fs::perms::owner_all);
}

// A -wal beside a file that is not in WAL mode is no part of it: its records are not read (a large
// one is not copied either).
TEST_F(SensorFiles, AWriteAheadLogTheFileDoesNotUseIsNotRead) {
    const fs::path target = make("FS004711.db");
    const fs::path wal = make("wal.db");
    // These 3 rows are written before WAL mode is set, so they are in the database file itself.
    addFuel(wal, 0, 3);
    {
        Connection db;
        ASSERT_EQ(db.open(wal, store::OpenMode::kExisting), SQLITE_OK);
        ASSERT_EQ(db.exec("PRAGMA journal_mode = WAL;"), SQLITE_OK);
    }
    const fs::path folder = dir / "elsewhere";
    fs::create_directories(folder);
    const fs::path file = folder / "FS004711.db";
    {
        // Records only in the -wal while their writer is open; the file is then taken as it is
        // and its header set back to a rollback journal's.
        Connection writer;
        ASSERT_EQ(writer.open(wal, store::OpenMode::kExisting), SQLITE_OK);
        ASSERT_EQ(writer.exec("PRAGMA wal_autocheckpoint = 0;"), SQLITE_OK);
        // addFuel's own connection adds 7 rows at minutes 100 to 106; with the writer open and
        // autocheckpoint off, they stay in wal.db-wal.
        addFuel(wal, 100, 7);
        std::string bytes = ReadFileBytes(wal);
        // Offsets 18 and 19 are the header's write and read versions, where 1 means a rollback
        // journal and 2 means WAL.
        bytes[18] = bytes[19] = 1;
        test::WriteFileBytes(file, bytes);
        // The log is copied in under the name SQLite would pair with the copied file.
        test::WriteFileBytes(folder / "FS004711.db-wal", ReadFileBytes(dir / "wal.db-wal"));
    }
    ASSERT_EQ(CheckImportFile(file, kFuelCode), ImportCheck::kOk);
    // Only the 3 rows of the file itself count; the 7 in the log are not read.
    EXPECT_EQ(analyse(target, file).total(), 3u);
}

// A -wal no SQLite would write for its database (a sparse file of gigabytes) is refused before
// anything is copied, said as too large; a temporary folder without room is said as such, not as
// an error code.
TEST_F(SensorFiles, AnOversizedLogOrAFullTemporaryFolderIsSaidInWords) {
    const fs::path folder = dir / "elsewhere";
    fs::create_directories(folder);
    const fs::path file = make("elsewhere/FS004711.db");
    addFuel(file, 0, 10);
    {
        Connection db;
        ASSERT_EQ(db.open(file, store::OpenMode::kExisting), SQLITE_OK);
        ASSERT_EQ(db.exec("PRAGMA journal_mode = WAL;"), SQLITE_OK);
    }
    const fs::path wal = folder / "FS004711.db-wal";
    test::WriteFileBytes(wal, "");
    // 2 << 30 bytes, two gibibytes, are set by resizing alone, which gives a sparse file.
    fs::resize_file(wal, uintmax_t{2} << 30);
    EXPECT_EQ(CheckImportFile(file, kFuelCode), ImportCheck::kTooLarge);
    EXPECT_EQ(ImportCheckMessage(ImportCheck::kTooLarge, file),
              "Файл журнала ''" + file.string() +
                  "-wal'' слишком велик для своей базы данных: такого журнала SQLite не "
                  "ведёт.\r\nПродолжение невозможно");
    // A log of a size SQLite keeps is copied and read.
    fs::resize_file(wal, 0);
    EXPECT_EQ(CheckImportFile(file, kFuelCode), ImportCheck::kOk);

    // A 16 KiB file system; the rest of the test is skipped where it cannot be mounted.
    test::SmallFileSystem small(16 * 1024);
    if (!small.mounted()) GTEST_SKIP() << small.reason();
    // The old TMPDIR is kept so it can be put back, or unset when it was not set, before any
    // expectation runs.
    const char* before = std::getenv("TMPDIR");
    const std::string saved = before ? before : "";
    ::setenv("TMPDIR", small.path().c_str(), 1);
    const ImportCheck full = CheckImportFile(file, kFuelCode);
    const std::string message = ImportCheckMessage(ImportCheck::kNoSpace, file);
    if (before)
        ::setenv("TMPDIR", saved.c_str(), 1);
    else
        ::unsetenv("TMPDIR");
    EXPECT_EQ(full, ImportCheck::kNoSpace);
    EXPECT_NE(message.find("Нет места на диске"), std::string::npos) << message;
    // The message names the temporary folder that had no room.
    EXPECT_NE(message.find(small.path().string()), std::string::npos) << message;
}

}  // namespace
}  // namespace tv::exchange
