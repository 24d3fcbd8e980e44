/*
 * Tests the sensor file layer: names and paths, per-code CREATE TABLE text, creating each code's
 * database, period queries, Dati indexes, calibration writes, column masks and ObjConfig queries.
 * kArchiveSchemas holds the column lists sqlite should report for each table, and ExpectedArchives
 * says which of them each code's file must hold. The per-code test joins these with the core code
 * lists and checks the schema, the SensorInfo row, reads by period and calibration in turn. The
 * table-driven tests at the end compare ColumnMask and PeriodQuery results with literal expected
 * values over many codes.
 */
#include "store/sensor_db.h"

#include <gtest/gtest.h>

#include <map>

#include "db_dump.h"
#include "support/temp_dir.h"

namespace tv::store {
namespace {

namespace fs = std::filesystem;

using test::Schema;

// Keyed by the names ExpectedArchives returns; FuelShort is the short layout of the table called
// Fuel, so the creation test files it under Fuel before comparing.
const std::map<std::string, std::string> kArchiveSchemas = {
    {"Fuel",
     "Dati DATETIME, Temper TINYINT, Tan TINYINT UNSIGNED, Kren TINYINT UNSIGNED, "
     "Fuel FLOAT"},
    {"FuelShort", "Dati DATETIME, Temper TINYINT, Fuel FLOAT"},
    {"Ride",
     "Dati DATETIME, Move TINYINT UNSIGNED, Hole SMALLINT UNSIGNED, Boost SMALLINT "
     "UNSIGNED, Brake SMALLINT UNSIGNED, Turn SMALLINT UNSIGNED"},
    {"Emer", "Dati DATETIME, Code TINYINT UNSIGNED"},
    {"Passenger", "Dati DATETIME, State TINYINT UNSIGNED"},
    {"Angle", "Dati DATETIME, Ang TINYINT UNSIGNED, State TINYINT UNSIGNED"},
    {"Trash", "Dati DATETIME, State TINYINT UNSIGNED"},
    {"Temper", "Dati DATETIME, Temper TINYINT SIGNED, State TINYINT UNSIGNED"},
    {"Discret", "Dati DATETIME, Temper TINYINT SIGNED, State TINYINT UNSIGNED"},
    {"Excavator", "Dati DATETIME, Ang TINYINT UNSIGNED, State TINYINT UNSIGNED"},
    {"Detector", "Dati DATETIME, State TINYINT UNSIGNED"},
    {"Rotate", "Dati DATETIME, Rot SMALLINT SIGNED, State TINYINT UNSIGNED"},
    {"Moto", "Dati DATETIME, State TINYINT UNSIGNED"},
    {"TarTable", "Raw SMALLINT UNSIGNED, Liter DOUBLE"},
    {"ArcStatus",
     "SNum INT UNSIGNED, ArcType TINYINT, LastRead SMALLINT UNSIGNED, LastReaded "
     "SMALLINT UNSIGNED, OverCnt INT UNSIGNED"},
    {"SensorInfo", "SNum INT UNSIGNED, Type TINYINT, Ver TINYINT"},
};

// The archive tables each code's file must have (besides ArcStatus, SensorInfo and TarTable).
std::vector<std::string> ExpectedArchives(int code) {
    // A code not listed yields an empty list, so its file is expected to hold only ArcStatus and
    // SensorInfo, plus TarTable when it is a fuel code.
    switch (code) {
        case 11:
        case 13:
        case 15:
            return {"Fuel", "Ride", "Emer"};
        case 14:
        case 16:
        case 17:
            return {"FuelShort"};
        case 68:
        case 88:
            return {"Ride", "Emer"};
        case 19:
            return {"Passenger"};
        case 26:
        case 55:
        case 65:
        case 85:
            return {"Angle"};
        case 27:
        case 57:
        case 67:
        case 87:
            return {"Trash"};
        case 28:
        case 51:
        case 61:
        case 81:
            return {"Temper"};
        case 29:
            return {"Discret"};
        case 31:
        case 56:
        case 66:
        case 86:
            return {"Excavator"};
        case 42:
            return {"Detector"};
        case 52:
        case 62:
        case 82:
            return {"Rotate"};
        case 53:
        case 63:
        case 83:
            return {"Moto"};
        default:
            return {};
    }
}

// The creation test expects these liters back as 20.8 and 310.0, so writing rounds 20.76 and
// 310.04 to one decimal.
const CalibrationPoint kPoints[] = {{0, 0.0}, {1200, 20.76}, {4095, 310.04}};

// Returns the TarTable rows in the order sqlite yields them and checks that each Liter is held as
// an sqlite real, not as an integer or text.
std::vector<CalibrationPoint> ReadPoints(const fs::path& file) {
    Connection db;
    EXPECT_EQ(db.open(file, OpenMode::kExisting), SQLITE_OK);
    std::vector<CalibrationPoint> points;
    Statement st = db.prepare("SELECT Raw, Liter, typeof(Liter) FROM TarTable;");
    while (st.step() == SQLITE_ROW) {
        EXPECT_EQ(st.columnText(2), "real");
        points.push_back({static_cast<uint16_t>(st.columnInt(0)), st.columnDouble(1)});
    }
    return points;
}

TEST(SensorFile, Names) {
    const DataPaths paths{"/opt/tv"};
    // The path is the root followed by Data/Sensors and the file name.
    EXPECT_EQ(SensorFilePath(paths, 51, 4711), fs::path("/opt/tv/Data/Sensors/DT004711.db"));
    // The prefix depends on the code (11 and 14 give FS, 68 gives DK), and the serial is padded to
    // six digits with zeros while 1234567 keeps all seven.
    EXPECT_EQ(SensorFileName(11, 1234567), "FS1234567.db");
    EXPECT_EQ(SensorFileName(68, 0), "DK000000.db");
    EXPECT_EQ(SensorFileName(14, 42), "FS000042.db");
}

// The index picks one statement from a code's table list; an index past the end or an unknown code
// gives an empty string. Code 11 has TarTable at index 3 after its three archives, while code 68
// has only two tables, so its index 2 is already empty.
TEST(SensorFile, CreateTableSqlByIndex) {
    EXPECT_EQ(CreateTableSql(13, 0).rfind("CREATE TABLE Fuel (Dati DATETIME, Temper", 0), 0u);
    EXPECT_EQ(CreateTableSql(13, 2), "CREATE TABLE Emer (Dati DATETIME, Code TINYINT UNSIGNED);");
    EXPECT_EQ(CreateTableSql(11, 3), "CREATE TABLE TarTable (Raw SMALLINT UNSIGNED, Liter DOUBLE)");
    EXPECT_EQ(CreateTableSql(11, 4), "");
    EXPECT_EQ(CreateTableSql(68, 0).rfind("CREATE TABLE Ride ", 0), 0u);
    EXPECT_EQ(CreateTableSql(68, 2), "");
    EXPECT_EQ(CreateTableSql(16, 7),
              "CREATE TABLE Fuel (Dati DATETIME, Temper TINYINT, Fuel FLOAT)");
    EXPECT_EQ(CreateTableSql(42, 5),
              "CREATE TABLE Detector (Dati DATETIME, State TINYINT UNSIGNED);");
    EXPECT_EQ(CreateTableSql(12, 0), "");
}

// Every code's file: created with its tables, its records read back by period, and for the fuel
// codes calibrated.
TEST(SensorFile, EveryCodeIsCreatedReadByPeriodAndCalibrated) {
    test::TempDir dir;
    const char* const times[] = {"2023-12-31 23:59:59", "2024-01-01 00:00:00",
                                 "2024-01-02 12:30:00", "2024-01-03 00:00:00",
                                 "2024-01-03 00:00:01"};
    // Each code gets its own file, so one code's tables and rows never reach another code's
    // checks.
    for (uint8_t code : core::AllCodes()) {
        SCOPED_TRACE(int(code));
        const uint32_t serial = 4700 + code;  // codes of one kind share their file code
        const fs::path file = dir / SensorFileName(code, serial);
        // kPoints is passed for every code, but only fuel codes are expected to get a TarTable
        // from it.
        ASSERT_EQ(CreateSensorDatabase(file, code, serial, kPoints), store::SensorFileResult::kOk);

        std::map<std::string, std::string> expected = {
            {"ArcStatus", kArchiveSchemas.at("ArcStatus")},
            {"SensorInfo", kArchiveSchemas.at("SensorInfo")}};
        for (const std::string& t : ExpectedArchives(code))
            expected[t == "FuelShort" ? "Fuel" : t] = kArchiveSchemas.at(t);
        if (core::IsFuelCode(code)) expected["TarTable"] = kArchiveSchemas.at("TarTable");
        // Comparing whole maps fails on any table that is extra or missing, not only on a wrong
        // column list.
        EXPECT_EQ(Schema(file), expected);

        Connection db;
        ASSERT_EQ(db.open(file), SQLITE_OK);
        // The file holds exactly one SensorInfo row, with the serial, the code as Type, and Ver 7.
        Statement info = db.prepare("SELECT SNum, Type, Ver FROM SensorInfo;");
        ASSERT_EQ(info.step(), SQLITE_ROW);
        EXPECT_EQ(info.columnInt(0), serial);
        EXPECT_EQ(info.columnInt(1), code);
        EXPECT_EQ(info.columnInt(2), 7);
        EXPECT_EQ(info.step(), SQLITE_DONE);

        // Records on both sides of the period 2024-01-01 00:00:00 .. 2024-01-03 00:00:00.
        const auto tables = core::ArchiveTables(code);
        for (size_t a = 0; a < tables.size(); ++a) {
            // A code with a single table reads archive 1; otherwise fuel codes number their tables
            // from 1 and the others from 2. For code 68, Ride and Emer become archives 2 and 3, as
            // the PeriodQuery cases below expect.
            const int archive =
                tables.size() == 1 ? 1 : static_cast<int>(a) + (core::IsFuelCode(code) ? 1 : 2);
            const std::string name(core::ArchiveTableName(tables[a]));
            Statement insert = db.prepare(ArchiveInsertSql(tables[a]));
            ASSERT_TRUE(insert) << name;
            for (const char* t : times) {
                ASSERT_EQ(insert.bind(1, t), SQLITE_OK);
                // Parameter 1 is the time; every other column gets 12.5, so the first value column
                // must read back 12.5 whatever its declared type.
                for (int c = 2; c <= insert.parameterCount(); ++c)
                    ASSERT_EQ(insert.bind(c, 12.5), SQLITE_OK);
                ASSERT_EQ(insert.run(), SQLITE_OK) << name;
            }
            // Stored in time order, the period's rows span as many rowids as they are.
            for (const PeriodSelect select : {PeriodSelect::kCount, PeriodSelect::kRowidSpan}) {
                // Of the five times, the first falls one second before the inclusive bounds and
                // the last one second after, so three remain; with rowids 2 to 4, the rowid span
                // gives 4 - 2 + 1 = 3 as well.
                Statement count = db.prepare(PeriodQuery(code, archive, 0, "2024-01-01 00:00:00",
                                                         "2024-01-03 00:00:00", select));
                ASSERT_TRUE(count) << name;
                ASSERT_EQ(count.step(), SQLITE_ROW);
                EXPECT_EQ(count.columnInt(0), 3) << name;
            }

            Statement rows = db.prepare(
                PeriodQuery(code, archive, 0xFFFF, "2024-01-01 00:00:00", "2024-01-03 00:00:00"));
            ASSERT_TRUE(rows) << name;
            std::vector<std::string> read;
            while (rows.step() == SQLITE_ROW) {
                read.push_back(rows.columnText(0));
                EXPECT_DOUBLE_EQ(rows.columnDouble(1), 12.5) << name;
            }
            // ORDER BY Dati returns times[1] to times[3] in ascending order.
            EXPECT_EQ(read, (std::vector<std::string>{times[1], times[2], times[3]})) << name;
        }
        // The connection is closed before the calibration helpers open the same file themselves.
        db.close();

        if (core::IsFuelCode(code)) {
            const std::vector<CalibrationPoint> points = ReadPoints(file);
            ASSERT_EQ(points.size(), 3u);
            EXPECT_DOUBLE_EQ(points[1].liter, 20.8);
            EXPECT_DOUBLE_EQ(points[2].liter, 310.0);
            // A second write replaces all points: two remain afterwards, not five.
            const CalibrationPoint replaced[] = {{100, 1.25}, {200, 2.5}};
            ASSERT_EQ(WriteCalibration(file, replaced), store::CalibrationWriteResult::kOk);
            const std::vector<CalibrationPoint> after = ReadPoints(file);
            ASSERT_EQ(after.size(), 2u);
            EXPECT_EQ(after[1].raw, 200);
            EXPECT_DOUBLE_EQ(after[1].liter, 2.5);
        }
    }
}

// Creating without points leaves TarTable out; WriteCalibration then adds it, and writing an empty
// list keeps the table but removes every row.
TEST(SensorFile, FuelFileWithoutPointsHasNoTarTableUntilItIsCalibrated) {
    test::TempDir dir;
    const fs::path file = dir / "FS000042.db";
    ASSERT_EQ(CreateSensorDatabase(file, 15, 42, {}), store::SensorFileResult::kOk);
    EXPECT_EQ(Schema(file).count("TarTable"), 0u);
    ASSERT_EQ(WriteCalibration(file, kPoints), store::CalibrationWriteResult::kOk);
    EXPECT_EQ(ReadPoints(file).size(), 3u);
    ASSERT_EQ(WriteCalibration(file, {}), store::CalibrationWriteResult::kOk);
    EXPECT_EQ(Schema(file).count("TarTable"), 1u);
    EXPECT_TRUE(ReadPoints(file).empty());
}

TEST(SensorFile, PeriodQueriesSeekThroughTheDatiIndex) {
    test::TempDir dir;
    const std::string plan =
        "EXPLAIN QUERY PLAN SELECT Dati, Move FROM Ride WHERE Dati BETWEEN "
        "'2024-01-01 00:00:00' AND '2024-01-02 00:00:00' ORDER BY Dati;";
    // New files have the indexes of all their archive tables.
    ASSERT_EQ(CreateSensorDatabase(dir / "DK000068.db", 68, 68, {}), store::SensorFileResult::kOk);
    EXPECT_EQ(test::Rows(dir / "DK000068.db",
                         "SELECT name, tbl_name FROM sqlite_master WHERE type='index' ORDER BY 1;"),
              "'EmerDati'|'Emer'\n'RideDati'|'Ride'\n");
    // The query plan must name RideDati, showing that the BETWEEN and the ORDER BY on Dati go
    // through the index.
    EXPECT_NE(test::Rows(dir / "DK000068.db", plan).find("USING INDEX RideDati"),
              std::string::npos);

    // Files of before get them added, and adding them again changes nothing.
    const fs::path old = dir / "DT000051.db";
    {
        Connection db;
        ASSERT_EQ(db.open(old), SQLITE_OK);
        // Only the Temper table is created, by plain SQL, so the file starts with no Dati index.
        ASSERT_EQ(db.exec(CreateTableSql(51, 0)), SQLITE_OK);
        ASSERT_EQ(db.exec("INSERT INTO Temper VALUES ('2024-01-01 10:00:00', -3, 1);"), SQLITE_OK);
        // Without the index the span of rowids is refused instead of found by two scans.
        const auto prepared = [&db](PeriodSelect select) {
            return static_cast<bool>(db.prepare(
                PeriodQuery(51, 1, 0x001, "2024-01-01 00:00:00", "2024-01-02 00:00:00", select)));
        };
        // kRowidSpan names its index with INDEXED BY, so preparing it fails while the index is
        // missing; kCount has no such clause.
        EXPECT_FALSE(prepared(PeriodSelect::kRowidSpan));
        EXPECT_TRUE(prepared(PeriodSelect::kCount));
        EXPECT_EQ(EnsureDatiIndexes(db, 51), SQLITE_OK);
        EXPECT_TRUE(prepared(PeriodSelect::kRowidSpan));
        // The statement uses IF NOT EXISTS, so a second call changes nothing and still succeeds.
        EXPECT_EQ(EnsureDatiIndexes(db, 51), SQLITE_OK);
        EXPECT_NE(EnsureDatiIndexes(db, 52), SQLITE_OK);  // no Rotate table to index
    }
    EXPECT_EQ(test::Rows(old, "SELECT name FROM sqlite_master WHERE type='index';"),
              "'TemperDati'\n");
    // FuelShort indexes the table named Fuel, matching how its schema is stored.
    EXPECT_EQ(CreateDatiIndexSql(core::ArchiveTable::kFuelShort),
              "CREATE INDEX IF NOT EXISTS FuelDati ON Fuel (Dati);");
}

TEST(SensorFile, Failures) {
    test::TempDir dir;
    // A missing parent directory makes the open fail before any table is made.
    EXPECT_EQ(CreateSensorDatabase(dir / "none" / "FS000001.db", 11, 1, {}),
              store::SensorFileResult::kOpenFailed);
    // An unknown code has no tables to create; the caller deletes the empty file.
    EXPECT_EQ(CreateSensorDatabase(dir / "x.db", 12, 1, {}),
              store::SensorFileResult::kTablesFailed);
    EXPECT_EQ(Schema(dir / "x.db").size(), 0u);
    // A file that exists already keeps its tables: creating them again fails.
    ASSERT_EQ(CreateSensorDatabase(dir / "DT000001.db", 51, 1, {}), store::SensorFileResult::kOk);
    EXPECT_EQ(CreateSensorDatabase(dir / "DT000001.db", 51, 1, {}),
              store::SensorFileResult::kTablesFailed);
    // WriteCalibration opens only existing files and does not create the one it was given.
    EXPECT_EQ(WriteCalibration(dir / "FS000009.db", kPoints),
              store::CalibrationWriteResult::kOpenFailed);
    EXPECT_FALSE(fs::exists(dir / "FS000009.db"));
    // 1024 bytes of 'z' are not an sqlite database, and WriteCalibration reports that as
    // kOpenFailed too.
    test::WriteFileBytes(dir / "foreign.db", std::string(1024, 'z'));
    EXPECT_EQ(WriteCalibration(dir / "foreign.db", kPoints),
              store::CalibrationWriteResult::kOpenFailed);
}

// Each case maps a code and a list of parameter or report numbers to the mask bits ColumnMask must
// set; for code 11, parameters 1, 2, 9 and 10 give bits 0, 1, 8 and 9, which is 0x303. Numbers
// outside a code's range, such as 0 and 17 for code 11, and the unknown code 12 give 0.
TEST(ColumnMask, ParametersAndReportsOverAllKinds) {
    struct Case {
        int code;
        std::vector<int> numbers;
        bool forReports;
        uint16_t mask;
    } cases[] = {
        {11, {1, 2, 9, 10}, false, 0x303},
        {13, {3, 8}, false, 0x084},
        {14, {1, 2}, false, 0x003},
        {68, {1, 6}, false, 0x021},
        {19, {2}, false, 0x002},
        {26, {1, 3}, false, 0x003},
        {56, {2}, false, 0x002},
        {28, {3}, false, 0x002},
        {29, {4, 5}, false, 0x002},
        {82, {1}, false, 0x001},
        {27, {1, 2}, false, 0x001},
        {42, {2}, false, 0x000},
        {53, {1}, false, 0x001},
        {11, {0, 17}, false, 0x000},
        {12, {1}, false, 0x000},
        {11, {1}, true, 0x004},
        {15, {2}, true, 0x001},
        {16, {3}, true, 0x0F8},
        {11, {1, 2, 3}, true, 0x0FD},
        {68, {1}, true, 0x001},
        {88, {3}, true, 0x03E},
        {68, {2}, true, 0x000},
        {55, {1}, true, 0x003},
        {65, {2}, true, 0x002},
        {61, {3}, true, 0x002},
        {29, {1}, true, 0x003},
        {62, {1}, true, 0x003},
        {86, {1}, true, 0x003},
        {19, {1, 2}, true, 0x003},
        {57, {1}, true, 0x001},
        {42, {1}, true, 0x001},
        {83, {1}, true, 0x001},
        {83, {2}, true, 0x000},
        {12, {1}, true, 0x000},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ColumnMask(c.code, c.numbers, c.forReports), c.mask)
            << c.code << (c.forReports ? " reports" : " parameters");
}

// For kRows the SQL names Dati and then the value columns the mask selects; a mask naming none of
// the table's columns, an unknown archive or an unknown code gives empty SQL. For example, code 11
// archive 1 gives Fuel, Temper, Tan and Kren for 0x30F but nothing for 0x0FC.
TEST(PeriodQuery, TablesAndColumnsOverAllKinds) {
    using enum PeriodSelect;
    struct Case {
        int code;
        int archive;
        uint16_t mask;
        PeriodSelect select;
        const char* sql;  // empty: nothing to read; the table's name when not kRows
    } cases[] = {
        {15, 1, 0x003, kRows, "SELECT Dati, Fuel, Temper FROM Fuel"},
        {11, 1, 0x30F, kRows, "SELECT Dati, Fuel, Temper, Tan, Kren FROM Fuel"},
        {11, 1, 0x0FC, kRows, ""},
        {13, 2, 0x07C, kRows, "SELECT Dati, Move, Hole, Boost, Brake, Turn FROM Ride"},
        {13, 2, 0x010, kRows, "SELECT Dati, Boost FROM Ride"},
        {11, 3, 0x080, kRows, "SELECT Dati, Code FROM Emer"},
        {11, 4, 0xFFFF, kRows, ""},
        {14, 1, 0x303, kRows, "SELECT Dati, Fuel, Temper FROM Fuel"},
        {17, 3, 0x001, kRows, "SELECT Dati, Fuel FROM Fuel"},
        {68, 2, 0x003, kRows, "SELECT Dati, Move, Hole FROM Ride"},
        {88, 3, 0x020, kRows, "SELECT Dati, Code FROM Emer"},
        {68, 1, 0xFFFF, kRows, ""},
        {19, 1, 0x002, kRows, ""},
        {19, 1, 0x001, kRows, "SELECT Dati, State FROM Passenger"},
        {26, 1, 0x005, kRows, "SELECT Dati, Ang, State FROM Angle"},
        {86, 1, 0x002, kRows, "SELECT Dati, State FROM Excavator"},
        {81, 1, 0x001, kRows, "SELECT Dati, Temper FROM Temper"},
        {29, 1, 0x008, kRows, "SELECT Dati, State FROM Discret"},
        {29, 1, 0x010, kRows, "SELECT Dati, State FROM Discret"},
        {29, 1, 0x020, kRows, ""},
        {52, 1, 0x003, kRows, "SELECT Dati, Rot, State FROM Rotate"},
        {57, 1, 0x001, kRows, "SELECT Dati, State FROM Trash"},
        {42, 1, 0x001, kRows, "SELECT Dati, State FROM Detector"},
        {42, 1, 0x000, kRows, ""},
        {63, 1, 0x001, kRows, "SELECT Dati, State FROM Moto"},
        {12, 1, 0xFFFF, kRows, ""},
        {15, 2, 0x000, kRowidSpan, "Ride"},
        {15, 2, 0x000, kCount, "Ride"},
        {42, 1, 0x000, kRowidSpan, "Detector"},
        {68, 1, 0x000, kCount, ""},
    };
    for (const Case& c : cases) {
        const BoundSql q = PeriodQuery(c.code, c.archive, c.mask, "2024-01-01 00:00:00",
                                       "2024-01-31 23:59:59", c.select);
        const std::string text = c.sql;
        const std::string where = " WHERE Dati BETWEEN ?1 AND ?2";
        // The span takes the last in-period rowid minus the first plus one, each found through the
        // table's Dati index; rowids 2 to 4 give 4 - 2 + 1 = 3.
        const std::string rowid =
            "SELECT rowid FROM " + text + " INDEXED BY " + text + "Dati" + where;
        std::string expected;
        if (!text.empty()) {
            switch (c.select) {
                case PeriodSelect::kRows:
                    expected = text + where + " ORDER BY Dati;";
                    break;
                case PeriodSelect::kCount:
                    expected = "SELECT COUNT (*) FROM " + text + where + ";";
                    break;
                case PeriodSelect::kRowidSpan:
                    expected = "SELECT (" + rowid + " ORDER BY Dati DESC LIMIT 1) - (" + rowid +
                               " ORDER BY Dati LIMIT 1) + 1;";
                    break;
            }
        }
        EXPECT_EQ(q.sql, expected) << c.code << " archive " << c.archive << " mask " << c.mask;
        // A non-empty query binds the period's two bounds as text, in the order the ?1 and ?2
        // placeholders expect.
        if (!q.empty()) {
            EXPECT_EQ(q.values, (std::vector<SqlValue>{std::string("2024-01-01 00:00:00"),
                                                       std::string("2024-01-31 23:59:59")}));
        }
    }
}

TEST(ObjConfigQuery, ColumnsByTheKindsOfTheObject) {
    // The first flag selects Up, Down, RUp, RDown and FWindow, the second adds PsgInt, and with
    // both false there is nothing to query; the object id is bound as ?1 in every non-empty case.
    EXPECT_EQ(ObjConfigQuery(true, false, 3).sql,
              "SELECT Up, Down, RUp, RDown, FWindow FROM ObjConfig WHERE ObjID=?1;");
    EXPECT_EQ(ObjConfigQuery(true, true, 3).sql,
              "SELECT Up, Down, RUp, RDown, FWindow, PsgInt FROM ObjConfig WHERE ObjID=?1;");
    EXPECT_EQ(ObjConfigQuery(false, true, 3).sql, "SELECT PsgInt FROM ObjConfig WHERE ObjID=?1;");
    EXPECT_TRUE(ObjConfigQuery(false, false, 3).empty());
    EXPECT_EQ(ObjConfigQuery(true, false, 3).values, std::vector<SqlValue>{int64_t{3}});
}

}  // namespace
}  // namespace tv::store
