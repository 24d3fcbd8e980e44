#include "exchange/import.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <sstream>

#include "store/db_dump.h"
#include "store/sensor_db.h"
#include "support/temp_dir.h"

namespace tv::exchange {
namespace {

namespace fs = std::filesystem;
using store::Connection;
using test::ReadFileBytes;
using test::Rows;

constexpr int kFuelCode = 15;
constexpr uint32_t kSerial = 4711;

struct SensorFiles : ::testing::Test {
    fs::path Make(const std::string& name, int code = kFuelCode, uint32_t serial = kSerial) {
        const fs::path file = dir / name;
        EXPECT_EQ(store::CreateSensorDatabase(file, code, serial, {}), 0);
        return file;
    }
    static void Exec(const fs::path& file, const std::string& sql) { ExecAll(file, {sql}); }
    static void ExecAll(const fs::path& file, const std::vector<std::string>& statements) {
        Connection db;
        ASSERT_EQ(db.open(file, store::OpenMode::kExisting), SQLITE_OK);
        ASSERT_EQ(db.exec("BEGIN;"), SQLITE_OK);
        for (const std::string& sql : statements)
            ASSERT_EQ(db.exec(sql), SQLITE_OK) << sql << ": " << db.errorMessage();
        ASSERT_EQ(db.exec("COMMIT;"), SQLITE_OK);
    }
    // Fuel rows at minutes first .. first + count - 1 of one day.
    static void AddFuel(const fs::path& file, int first, int count) {
        Connection db;
        ASSERT_EQ(db.open(file, store::OpenMode::kExisting), SQLITE_OK);
        ASSERT_EQ(db.exec("BEGIN;"), SQLITE_OK);
        for (int m = first; m < first + count; ++m)
            ASSERT_EQ(db.exec("INSERT INTO Fuel VALUES (?1, ?2, 3, 4, ?3);",
                              fmt::format("2026-03-01 {:02}:{:02}:00", m / 60 % 24, m % 60),
                              int64_t{20}, 100.0 + m / 10.0),
                      SQLITE_OK);
        ASSERT_EQ(db.exec("COMMIT;"), SQLITE_OK);
    }
    ImportPlan Analyse(const fs::path& target, const fs::path& file, int code = kFuelCode) {
        ImportPlan plan;
        EXPECT_EQ(AnalyseImport(target, file, code, plan), 0);
        return plan;
    }

    test::TempDir dir;
};

TEST_F(SensorFiles, ItsOwnFileBringsNothing) {
    const fs::path target = Make("FS004711.db");
    AddFuel(target, 0, 50);
    Exec(target, "INSERT INTO Ride VALUES ('2026-03-01 00:00:00', 1, 0, 0, 0, 0);");
    ASSERT_EQ(CheckImportFile(target, kFuelCode), ImportCheck::kOk);
    const ImportPlan plan = Analyse(target, target);
    ASSERT_EQ(plan.archives.size(), 3u);
    EXPECT_EQ(plan.total(), 0u);
    EXPECT_EQ(plan.archives[1].name, "Архив качества вождения");
    EXPECT_EQ(ImportResultText(0, plan.total(), "004711"),
              "Нет данных для импорта. Нажмите ''Завершить'' для выхода или ''В начало'' для "
              "нового импорта.");
}

TEST_F(SensorFiles, TheFileCheckNamesWhatIsWrong) {
    const fs::path fuel = Make("FS004711.db");
    const fs::path other = Make("DT000001.db", 51, 1);
    const fs::path old = dir / "old.db";
    {
        Connection db;
        ASSERT_EQ(db.open(old), SQLITE_OK);
        ASSERT_EQ(db.exec("CREATE TABLE Fuel (Dati DATETIME, Fuel FLOAT);"), SQLITE_OK);
    }
    EXPECT_EQ(CheckImportFile(fuel, kFuelCode), ImportCheck::kOk);
    EXPECT_EQ(CheckImportFile(other, kFuelCode), ImportCheck::kTypeMismatch);
    EXPECT_EQ(CheckImportFile(dir / "missing.db", kFuelCode), ImportCheck::kNotFound);
    EXPECT_EQ(CheckImportFile(old, kFuelCode), ImportCheck::kOutdated);
    EXPECT_EQ(ImportCheckMessage(ImportCheck::kTypeMismatch, other),
              "Тип выбранного датчика не совпадает с типом данных файла.\r\nПродолжение "
              "невозможно");
    EXPECT_EQ(ImportCheckMessage(ImportCheck::kOutdated, "/a/b.db"),
              "База данных ''/a/b.db''устарела.\r\nПродолжение невозможно");
}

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
    EXPECT_EQ(ImportResultText(0, 3, "004711"),
              "В базу данных датчика №004711  успешно добавлены 3 записи. Нажмите ''Завершить'' "
              "для выхода или ''В начало'' для нового импорта.");
    EXPECT_EQ(ImportResultText(1, 3, "004711").rfind("Ошибка импорта. Нажмите", 0), 0u);
}

// Every row of a table as its column texts, sorted: what the text rule compares.
std::vector<std::string> TableTexts(const fs::path& file, const std::string& table) {
    std::vector<std::string> rows;
    std::istringstream in(Rows(file, "SELECT * FROM " + table + ";"));
    for (std::string line; std::getline(in, line);) rows.push_back(line);
    std::sort(rows.begin(), rows.end());
    return rows;
}

TEST_F(SensorFiles, NewRowsAreExactlyThoseOfTheRowByRowTextRule) {
    const fs::path target = Make("target.db");
    const fs::path file = Make("file.db");
    // Both share some rows; the file repeats some of its own, holds rows that differ only in the
    // fuel value's text (a decimal comma, a text instead of a number) and a NULL.
    std::mt19937 random(7);
    auto row = [&](int m) {
        return fmt::format("('2026-03-01 {:02}:{:02}:00', {}, 1, 2, {})", m / 60, m % 60,
                           random() % 3, 100 + m % 7);
    };
    std::vector<std::string> toTarget = {
        "INSERT INTO Fuel VALUES ('2026-03-02 00:00:00', 5, 1, 2, 12.5);"};
    std::vector<std::string> toFile = {
        "INSERT INTO Fuel VALUES ('2026-03-02 00:00:00', 5, 1, 2, '12,5');",
        "INSERT INTO Fuel VALUES ('2026-03-02 00:00:00', 5, 1, 2, '12.5');",
        "INSERT INTO Fuel VALUES ('2026-03-02 00:00:00', 5, 1, 2, 12.5);",
        "INSERT INTO Fuel VALUES ('2026-03-02 00:01:00', NULL, 1, 2, 1);",
        "INSERT INTO Emer VALUES ('2026-03-02 00:01:00', 7);"};
    for (int m = 0; m < 300; ++m) {
        const std::string r = "INSERT INTO Fuel VALUES " + row(m) + ";";
        if (m % 3 != 0) toTarget.push_back(r);
        if (m % 2 == 0) toFile.push_back(r);
        if (m % 17 == 0) toFile.push_back(r);
    }
    ExecAll(target, toTarget);
    ExecAll(file, toFile);

    // The rule as it reads: each file row against every stored row.
    const std::vector<std::string> stored = TableTexts(target, "Fuel");
    std::vector<std::string> expected = stored;
    size_t expectedNew = 0;
    for (const std::string& r : TableTexts(file, "Fuel"))
        if (std::find(stored.begin(), stored.end(), r) == stored.end()) {
            expected.push_back(r);
            ++expectedNew;
        }
    std::sort(expected.begin(), expected.end());

    const ImportPlan plan = Analyse(target, file);
    EXPECT_EQ(plan.archives[0].newRows.size(), expectedNew);
    EXPECT_EQ(plan.archives[2].newRows.size(), 1u);
    EXPECT_EQ(plan.total(), expectedNew + 1);
    ASSERT_EQ(RunImport(target, file, kSerial, plan), 0);
    // The rows keep the very texts they had in the file, so a second import finds nothing.
    EXPECT_EQ(TableTexts(target, "Fuel"), expected);
    EXPECT_EQ(Analyse(target, file).total(), 0u);
}

struct ArcCase {
    const char* what;
    std::vector<std::array<int, 4>> target, file;  // ArcType, LastRead, LastReaded, OverCnt
    std::string expected;
};

TEST_F(SensorFiles, ArchiveStateMovesOnlyForward) {
    const ArcCase cases[] = {
        {"more wraps", {{1, 900, 0, 1}}, {{1, 10, 0, 2}}, "4711|1|10|0|2\n"},
        {"further read", {{1, 10, 0, 2}}, {{1, 20, 0, 2}}, "4711|1|20|0|2\n"},
        {"fewer unread", {{1, 20, 5, 2}}, {{1, 20, 3, 2}}, "4711|1|20|3|2\n"},
        {"target ahead", {{1, 30, 0, 2}}, {{1, 20, 0, 2}}, "4711|1|30|0|2\n"},
        {"target wrapped more", {{1, 1, 0, 3}}, {{1, 900, 0, 2}}, "4711|1|1|0|3\n"},
        {"per archive",
         {{1, 5, 0, 0}, {2, 50, 0, 0}},
         {{1, 6, 0, 0}, {2, 40, 0, 0}},
         "4711|1|6|0|0\n4711|2|50|0|0\n"},
        {"never read here", {}, {{3, 7, 0, 0}}, "4711|3|7|0|0\n"},
    };
    for (const ArcCase& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDir folder;
        const fs::path target = folder / "t.db", file = folder / "f.db";
        ASSERT_EQ(store::CreateSensorDatabase(target, kFuelCode, kSerial, {}), 0);
        ASSERT_EQ(store::CreateSensorDatabase(file, kFuelCode, kSerial, {}), 0);
        for (const auto& r : c.target)
            Exec(target, fmt::format("INSERT INTO ArcStatus VALUES (4711, {}, {}, {}, {});", r[0],
                                     r[1], r[2], r[3]));
        for (const auto& r : c.file)
            Exec(file, fmt::format("INSERT INTO ArcStatus VALUES (4711, {}, {}, {}, {});", r[0],
                                   r[1], r[2], r[3]));
        ImportPlan plan;
        ASSERT_EQ(AnalyseImport(target, file, kFuelCode, plan), 0);
        ASSERT_EQ(RunImport(target, file, kSerial, plan), 0);
        EXPECT_EQ(Rows(target, "SELECT * FROM ArcStatus ORDER BY ArcType;"), c.expected);
    }
}

TEST_F(SensorFiles, AKindWithTwoArchivesImportsBoth) {
    const fs::path target = Make("DK000009.db", 68, 9);
    const fs::path file = Make("copy.db", 68, 9);
    Exec(file, "INSERT INTO Ride VALUES ('2026-03-01 10:00:00', 1, 2, 3, 4, 5);");
    Exec(file, "INSERT INTO Emer VALUES ('2026-03-01 10:00:00', 2);");
    const ImportPlan plan = Analyse(target, file, 68);
    ASSERT_EQ(plan.archives.size(), 2u);
    EXPECT_EQ(plan.archives[0].newRows.texts(0),
              (std::vector<std::string>{"2026-03-01 10:00:00", "1", "2", "3", "4", "5"}));
    ASSERT_EQ(RunImport(target, file, 9, plan), 0);
    EXPECT_EQ(Rows(target, "SELECT * FROM Emer;"), "'2026-03-01 10:00:00'|2\n");
}

TEST_F(SensorFiles, AFailedImportLeavesTheTargetAsItWas) {
    const fs::path target = Make("target.db");
    const fs::path file = Make("file.db");
    AddFuel(file, 0, 5000);
    Exec(file, "INSERT INTO ArcStatus VALUES (4711, 1, 99, 0, 9);");
    const ImportPlan plan = Analyse(target, file);
    const std::string before = test::Dump(target);
    // Rows the target's last table cannot take: everything written before is taken back.
    ImportPlan broken = plan;
    broken.archives[2].newRows = plan.archives[0].newRows;
    EXPECT_EQ(RunImport(target, file, kSerial, broken), kImportWriteFailed);
    EXPECT_EQ(test::Dump(target), before);
    // Stopped from its progress report: the same.
    EXPECT_EQ(RunImport(target, file, kSerial, plan, [](size_t, size_t) { return false; }),
              kImportWriteFailed);
    EXPECT_EQ(test::Dump(target), before);
}

// Files that are not what they claim: none is read, and neither side changes.
TEST_F(SensorFiles, HostileFilesAreRefusedAndChangeNothing) {
    const fs::path target = Make("FS004711.db");
    AddFuel(target, 0, 5);
    const fs::path good = Make("good.db");
    AddFuel(good, 0, 20);
    const std::string goodBytes = ReadFileBytes(good);

    struct Case {
        const char* name;
        std::string bytes;
        ImportCheck expected;
    };
    std::string standardHeader = goodBytes;
    standardHeader.replace(0, 16, std::string("SQLite format 3\0", 16));
    std::string wrongPageSize = goodBytes;
    wrongPageSize[16] = 0x03;
    std::vector<Case> cases = {
        {"zero bytes", "", ImportCheck::kOpenFailed},
        {"garbage", std::string(8192, '\x5a'), ImportCheck::kOpenFailed},
        {"text", "Sensor_format_1\n is not a database at all", ImportCheck::kOpenFailed},
        {"standard header", standardHeader, ImportCheck::kOpenFailed},
        {"odd page size", wrongPageSize, ImportCheck::kOpenFailed},
        {"truncated", goodBytes.substr(0, goodBytes.size() - 700), ImportCheck::kOpenFailed},
    };
    auto withSchema = [&](const char* name, const std::string& sql, ImportCheck expected) {
        const fs::path p = dir / "schema.db";
        fs::remove(p);
        fs::copy_file(good, p);
        Exec(p, sql);
        cases.push_back({name, ReadFileBytes(p), expected});
    };
    withSchema("trigger", "CREATE TRIGGER T AFTER INSERT ON Fuel BEGIN DELETE FROM ArcStatus; END;",
               ImportCheck::kOpenFailed);
    withSchema("view", "CREATE VIEW V AS SELECT * FROM Fuel;", ImportCheck::kOpenFailed);
    withSchema("extra table", "CREATE TABLE Extra (x);", ImportCheck::kOk);

    const std::string targetBefore = test::Dump(target);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = dir / "foreign.db";
        test::WriteFileBytes(file, c.bytes);
        EXPECT_EQ(CheckImportFile(file, kFuelCode), c.expected);
        ImportPlan plan;
        const int rc = AnalyseImport(target, file, kFuelCode, plan);
        EXPECT_EQ(rc == 0, c.expected == ImportCheck::kOk);
        EXPECT_EQ(ReadFileBytes(file), c.bytes);
        EXPECT_EQ(test::Dump(target), targetBefore);
        EXPECT_FALSE(fs::exists(dir / "foreign.db-journal"));
    }
}

}  // namespace
}  // namespace tv::exchange
