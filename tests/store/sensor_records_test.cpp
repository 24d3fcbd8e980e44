/*
 * Checks that StoreRecordBatch writes a batch's records, archive states and block start to a
 * sensor file as one unit. Each case creates a fresh sensor file in a temporary folder and stores
 * TwoRecords. It then reads the result back through LoadSensorReadingRows and a direct count of
 * Fuel rows. The cases cover success, records flagged mayRepeat, and failures in the state table,
 * in a record or in opening the file.
 */
#include "store/sensor_records.h"

#include <gtest/gtest.h>

#include <string>

#include "store/sqlite.h"
#include "support/temp_dir.h"

namespace tv::store {
namespace {

using core::ArchiveTable;

constexpr int kCode = 14;  // one table, Fuel (Dati, Temper, Fuel)
constexpr uint32_t kSerial = 777;

// Both records go to table 1 of kFuelShort. Their fuel values, 120.5 and 119.5, fall on either
// side of the 120 that the failure test's CHECK rule uses.
RecordBatch TwoRecords() {
    RecordBatch batch;
    batch.code = kCode;
    batch.serial = kSerial;
    batch.records = {
        {ArchiveTable::kFuelShort, 1, "2024-03-01 08:00:00", {int64_t{20}, 120.5}, false},
        {ArchiveTable::kFuelShort, 1, "2024-03-01 08:01:00", {int64_t{21}, 119.5}, false},
    };
    batch.states = {{1, 10, 0, 2}};
    batch.blockStart = 1;
    return batch;
}

// Uses EXPECT rather than ASSERT because gtest's ASSERT macros return from the function, so they
// compile only in functions returning void.
int64_t FuelRows(const std::filesystem::path& file) {
    Connection db;
    EXPECT_EQ(db.open(file, OpenMode::kExisting), SQLITE_OK);
    return CountArchiveRows(db, ArchiveTable::kFuelShort);
}

TEST(StoreRecordBatch, TheRecordsTheStateAndTheBlockStartGoTogether) {
    test::TempDir dir;
    const auto file = dir / "FL000777.db";
    ASSERT_EQ(CreateSensorDatabase(file, kCode, kSerial, {}), SensorFileResult::kOk);

    RecordsStored summary;
    ASSERT_EQ(StoreRecordBatch(file, TwoRecords(), &summary), RecordsWriteResult::kOk);
    EXPECT_EQ(summary.stored, (std::map<int, int>{{1, 2}}));
    EXPECT_EQ(FuelRows(file), 2);
    const SensorReadingRows rows = LoadSensorReadingRows(file, kSerial);
    ASSERT_TRUE(rows.opened);
    EXPECT_EQ(rows.archiveStates, (std::vector<ArchiveState>{{1, 10, 0, 2}}));
    EXPECT_EQ(rows.blockStart, 1);

    // The same records again where the position was unknown: nothing is stored twice.
    RecordBatch again = TwoRecords();
    // Flagged records that are already stored are counted in repeated and left out of stored, so
    // the Fuel count stays at 2.
    for (ArchiveRecord& r : again.records) r.mayRepeat = true;
    ASSERT_EQ(StoreRecordBatch(file, again, &summary), RecordsWriteResult::kOk);
    EXPECT_EQ(summary.repeated, 2);
    EXPECT_TRUE(summary.stored.empty());
    EXPECT_EQ(FuelRows(file), 2);
}

// A batch that fails anywhere leaves nothing of itself behind: the next reading fetches the same
// records again.
TEST(StoreRecordBatch, AFailureAnywhereStoresNothingOfTheBatch) {
    struct Case {
        const char* what;
        const char* change;  // run on the file before the batch
        RecordsWriteResult expected;
    } cases[] = {
        {"the archive state", "DROP TABLE ArcStatus;", RecordsWriteResult::kStateFailed},
        // The first record goes in, the second breaks the table's rule.
        {"the second record", "DROP TABLE Fuel;", RecordsWriteResult::kRowsFailed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDir dir;
        const auto file = dir / "FL000777.db";
        ASSERT_EQ(CreateSensorDatabase(file, kCode, kSerial, {}), SensorFileResult::kOk);
        {
            Connection db;
            ASSERT_EQ(db.open(file, OpenMode::kExisting), SQLITE_OK);
            ASSERT_EQ(db.exec(c.change), SQLITE_OK);
            // The recreated Fuel table accepts 120.5 but rejects 119.5, so the failure comes after
            // one row of the batch was already inserted.
            if (std::string(c.change).find("Fuel;") != std::string::npos) {
                ASSERT_EQ(db.exec("CREATE TABLE Fuel (Dati DATETIME, Temper TINYINT, "
                                  "Fuel FLOAT CHECK (Fuel > 120));"),
                          SQLITE_OK);
            }
        }
        RecordsStored summary;
        // A sentinel: if StoreRecordBatch wrote the summary on a failure, repeated would no longer
        // read 7.
        summary.repeated = 7;
        EXPECT_EQ(StoreRecordBatch(file, TwoRecords(), &summary), c.expected);
        EXPECT_EQ(summary.repeated, 7);  // told only on success
        const SensorReadingRows rows = LoadSensorReadingRows(file, kSerial);
        EXPECT_TRUE(rows.archiveStates.empty());
        EXPECT_EQ(rows.blockStart, std::nullopt);
        EXPECT_EQ(FuelRows(file), 0);
    }

    test::TempDir dir;
    // Called without a summary. A missing file is not created, so the open fails instead of
    // producing an empty database.
    EXPECT_EQ(StoreRecordBatch(dir / "FL000777.db", TwoRecords()), RecordsWriteResult::kOpenFailed);
    EXPECT_FALSE(std::filesystem::exists(dir / "FL000777.db"));
    EXPECT_FALSE(LoadSensorReadingRows(dir / "FL000777.db", kSerial).opened);
}

}  // namespace
}  // namespace tv::store
