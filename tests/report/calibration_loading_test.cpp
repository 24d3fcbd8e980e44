/*
 * Tests LoadCalibration, which fills an analysis::CalibrationTable from a sensor file's TarTable
 * and returns a store::CalibrationReadResult. The fixture opens a fresh database file through its
 * own connection to write rows, and presets the target table with seven points so each test shows
 * that a load replaces what was there. Cases cover sorting by raw value, a missing or empty
 * TarTable, more than 200 points, a file written by CreateSensorDatabase and WriteCalibration, and
 * files that cannot be opened or are not the program's.
 */
#include "report/calibration_loading.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "store/sensor_db.h"
#include "store/sqlite.h"
#include "support/temp_dir.h"

namespace tv::report {
namespace {

using analysis::CalibrationTable;
class LoadCalibrationFile : public ::testing::Test {
  protected:
    void SetUp() override {
        // The fixture's connection creates the file, and TarTable is made only where a test calls
        // createTarTable, so the no-table case sees a database without it.
        ASSERT_EQ(db.open(file), SQLITE_OK);
        stale.pointCount = 7;  // whatever a table held before is gone after a load
    }

    void createTarTable() {
        ASSERT_EQ(db.exec("CREATE TABLE TarTable (Raw SMALLINT UNSIGNED, Liter DOUBLE)"),
                  SQLITE_OK);
    }

    test::TempDir dir;
    std::filesystem::path file = dir / "FS001234.db";
    store::Connection db;  // writes the fixture's rows
    CalibrationTable stale;
};

TEST_F(LoadCalibrationFile, PointsSortedByRawWithTheirLitres) {
    createTarTable();
    // Rows go in unsorted; the litres of raw 1000 is bound as the text "95,5" and must still load
    // as 95.5.
    ASSERT_EQ(db.exec("INSERT INTO TarTable VALUES (?1, ?2), (?3, ?4), (?5, ?6), (?7, ?8);", 3000,
                      300.0, 1000, "95,5", 70000, 1.25, 0, 0.0),
              SQLITE_OK);
    EXPECT_EQ(LoadCalibration(file, stale), store::CalibrationReadResult::kLoaded);
    ASSERT_EQ(stale.pointCount, 4);
    // 70000 keeps its low 16 bits (4464) but was sorted as stored, before 1000.
    const uint16_t raw[] = {0, 1000, 3000, 4464};
    const double litres[] = {0.0, 95.5, 300.0, 1.25};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(stale.raw[i], raw[i]) << i;
        EXPECT_DOUBLE_EQ(stale.liter[i], litres[i]) << i;
    }
}

TEST_F(LoadCalibrationFile, NoTarTableLeavesTheTableEmpty) {
    EXPECT_EQ(LoadCalibration(file, stale), store::CalibrationReadResult::kUnreadable);
    EXPECT_EQ(stale.pointCount, 0);
}

TEST_F(LoadCalibrationFile, EmptyTarTableIsNoCalibration) {
    createTarTable();
    EXPECT_EQ(LoadCalibration(file, stale), store::CalibrationReadResult::kLoaded);
    EXPECT_EQ(stale.pointCount, 0);
}

TEST_F(LoadCalibrationFile, MoreThan200PointsKeepTheLowest200) {
    createTarTable();
    store::Statement insert = db.prepare("INSERT INTO TarTable VALUES (?1, ?2);");
    // Rows are inserted from 249 down to 0, so keeping the lowest 200 proves the load sorts by raw
    // rather than taking insertion order: raw runs 0 to 1990 and the last litres is 199 × 1.5 =
    // 298.5.
    for (int i = 249; i >= 0; --i) {
        ASSERT_EQ(insert.bindAll(i * 10, i * 1.5), SQLITE_OK);
        ASSERT_EQ(insert.run(), SQLITE_OK);
    }
    EXPECT_EQ(LoadCalibration(file, stale), store::CalibrationReadResult::kTruncated);
    ASSERT_EQ(stale.pointCount, 200);
    EXPECT_EQ(stale.raw[0], 0);
    EXPECT_EQ(stale.raw[199], 1990);
    EXPECT_DOUBLE_EQ(stale.liter[199], 298.5);
}

TEST(LoadCalibration, ReadsBackWhatTheSensorFileWasWrittenWith) {
    test::TempDir dir;
    const uint16_t raw[] = {0, 800, 2100, 4095};
    const double litres[] = {0.0, 61.25, 180.04, 250.0};
    std::vector<store::CalibrationPoint> written;
    for (int i = 0; i < 4; ++i) written.push_back({raw[i], litres[i]});
    const auto file = dir / "FS004711.db";
    ASSERT_EQ(store::CreateSensorDatabase(file, 15, 4711, written), store::SensorFileResult::kOk);

    CalibrationTable read;
    EXPECT_EQ(LoadCalibration(file, read), store::CalibrationReadResult::kLoaded);
    ASSERT_EQ(read.pointCount, 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(read.raw[i], raw[i]);
        EXPECT_NEAR(read.liter[i], litres[i], 0.05 + 1e-9);  // the file keeps one decimal
    }

    // A table replaced with no points is no calibration.
    ASSERT_EQ(store::WriteCalibration(file, {}), store::CalibrationWriteResult::kOk);
    EXPECT_EQ(LoadCalibration(file, read), store::CalibrationReadResult::kLoaded);
    EXPECT_EQ(read.pointCount, 0);
}

TEST(LoadCalibration, FileThatCannotBeOpenedLeavesTheTableEmpty) {
    test::TempDir dir;
    CalibrationTable t;
    t.pointCount = 3;
    // A path with no file gives kNoFile and still clears the preset points.
    EXPECT_EQ(LoadCalibration(dir / "FS000001.db", t), store::CalibrationReadResult::kNoFile);
    EXPECT_EQ(t.pointCount, 0);
    EXPECT_FALSE(std::filesystem::exists(dir / "FS000001.db"));  // reading creates nothing

    // A file with SQLite's own header is not a database of the program.
    test::WriteFileBytes(dir / "FS000002.db",
                         std::string("SQLite format 3\0", 16) + std::string(4080, '\0'));
    t.pointCount = 3;
    // A file with only a SQLite header is also kNoFile, and the preset three points are cleared
    // just as for a missing file.
    EXPECT_EQ(LoadCalibration(dir / "FS000002.db", t), store::CalibrationReadResult::kNoFile);
    EXPECT_EQ(t.pointCount, 0);
}

}  // namespace
}  // namespace tv::report
