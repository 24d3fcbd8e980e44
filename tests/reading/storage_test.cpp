/*
 * Tests StoreArchives and LoadReadingState against sensor files in a temporary program home. Each
 * test makes a sensor database (or leaves it missing), hands StoreArchives a DownloadResult of
 * hand-built archive records, then reopens the file through store::Connection to check its
 * indexes, rows, schema or stored archive state. Every ReadingSensor gets its serial, table serial
 * and padded serial text set by hand, and the three must name the same sensor. Indexes lists a
 * file's indexes so that a test can see what StoreArchives added.
 */
#include "reading/storage.h"

#include <gtest/gtest.h>

#include "store/paths.h"
#include "store/sensor_db.h"
#include "store/sqlite.h"
#include "support/temp_dir.h"

namespace tv::reading {
namespace {

// Opens with OpenMode::kExisting so the listing looks at the file the test made; ORDER BY 1 sorts
// by name, so expectations are written in alphabetical order.
std::vector<std::string> Indexes(const std::filesystem::path& file) {
    store::Connection db;
    EXPECT_EQ(db.open(file, store::OpenMode::kExisting), SQLITE_OK);
    store::Statement st =
        db.prepare("SELECT name FROM sqlite_master WHERE type='index' ORDER BY 1;");
    std::vector<std::string> names;
    while (st.step() == SQLITE_ROW) names.push_back(st.columnText(0));
    return names;
}

TEST(StoreArchives, AFileOfBeforeGetsTheDatiIndexesWithItsRecords) {
    test::TempDir home;
    const store::DataPaths paths{home.path()};
    std::filesystem::create_directories(paths.sensors());
    const auto file = store::SensorFilePath(paths, 15, 4711);
    ASSERT_EQ(store::CreateSensorDatabase(file, 15, 4711, {}), store::SensorFileResult::kOk);
    {
        store::Connection db;
        ASSERT_EQ(db.open(file), SQLITE_OK);
        // Drops the Dati index of each archive table to make a file as it stood before those
        // indexes; the empty check that follows shows that any Dati index found later was added by
        // StoreArchives.
        for (const char* table : {"Fuel", "Ride", "Emer"})
            ASSERT_EQ(db.exec("DROP INDEX " + std::string(table) + "Dati;"), SQLITE_OK);
    }
    ASSERT_TRUE(Indexes(file).empty());

    ReadingSensor sensor;
    sensor.serial = 4711;
    sensor.tableSerial = "4711";
    sensor.serialText = "004711";
    DownloadResult download;
    //                           min  hour day mon year  value(1234)  temp  pitch roll
    download.archives.push_back({1, 10, {0x05, 14, 3, 7, 24, 0xD2, 0x04, 0xFB, 10, 20}, 1});
    // StoreArchives returns 0 when it succeeds, as every test here asserts.
    ASSERT_EQ(StoreArchives(home.path(), 15, sensor, download), 0);

    EXPECT_EQ(Indexes(file), (std::vector<std::string>{"EmerDati", "FuelDati", "RideDati"}));
    store::Connection db;
    ASSERT_EQ(db.open(file), SQLITE_OK);
    // A one-day period that holds the record's minute; the row must come back with that minute as
    // its time and the two value bytes scaled to 123.4.
    store::Statement st =
        db.prepare(store::PeriodQuery(15, 1, 0x001, "2024-07-03 00:00:00", "2024-07-04 00:00:00"));
    ASSERT_EQ(st.step(), SQLITE_ROW);
    EXPECT_EQ(st.columnText(0), "2024-07-03 14:05:00");
    EXPECT_DOUBLE_EQ(st.columnDouble(1), 123.4);
}

// A ring read again where its position was lost stores nothing twice; two identical records of
// one minute that a sensor really wrote (its clock set back) are both kept.
TEST(StoreArchives, RepeatedRecordsAreDroppedOnlyWhereThePositionWasUnknown) {
    test::TempDir home;
    const store::DataPaths paths{home.path()};
    std::filesystem::create_directories(paths.sensors());
    ASSERT_EQ(store::CreateSensorDatabase(store::SensorFilePath(paths, 14, 4712), 14, 4712, {}),
              store::SensorFileResult::kOk);
    ReadingSensor sensor;
    sensor.serial = 4712;
    sensor.tableSerial = "4712";
    sensor.serialText = "004712";
    // Records a and b differ only in their first byte (the minute) and their sixth (the low value
    // byte), so b is a new record and a repeated a is identical byte for byte.
    const std::vector<uint8_t> a = {0x05, 14, 3, 7, 24, 0xD2, 0x04, 0xFB, 0, 0};
    const std::vector<uint8_t> b = {0x06, 14, 3, 7, 24, 0xD3, 0x04, 0xFB, 0, 0};
    // Builds a download of archive 1 whose count is the byte length over 10: one for a, two for
    // both. mayRepeat marks a ring read again where its position was lost.
    auto download = [](std::vector<uint8_t> records, bool mayRepeat) {
        DownloadResult d;
        ArchiveDownload arc{1, 10, std::move(records), 0};
        arc.count = static_cast<int>(arc.records.size() / 10);
        arc.delivered = true;
        arc.mayRepeat = mayRepeat;
        d.archives.push_back(std::move(arc));
        return d;
    };
    auto rows = [&] {
        store::Connection db;
        EXPECT_EQ(db.open(store::SensorFilePath(paths, 14, 4712)), SQLITE_OK);
        store::Statement st = db.prepare("SELECT COUNT(*) FROM Fuel;");
        EXPECT_EQ(st.step(), SQLITE_ROW);
        return st.columnInt(0);
    };
    auto both = a;
    both.insert(both.end(), b.begin(), b.end());
    // The same record stored twice with mayRepeat false: both rows are kept, as two real records
    // of one minute would be.
    ASSERT_EQ(StoreArchives(home.path(), 14, sensor, download(a, false)), 0);
    ASSERT_EQ(StoreArchives(home.path(), 14, sensor, download(a, false)), 0);
    EXPECT_EQ(rows(), 2);
    StoreSummary summary;
    // With mayRepeat true, a matches a stored row and is dropped as repeated, while b is new: one
    // row more, one repeat counted, one record stored.
    ASSERT_EQ(StoreArchives(home.path(), 14, sensor, download(both, true), &summary), 0);
    EXPECT_EQ(rows(), 3);
    EXPECT_EQ(summary.repeated, 1);
    EXPECT_EQ(summary.stored[1], 1);
}

// A sensor whose file went missing gets a new one at its reading, as a new sensor does, and its
// records are stored there.
TEST(StoreArchives, AMissingSensorFileIsCreatedWithTheRecords) {
    test::TempDir home;
    const store::DataPaths paths{home.path()};
    std::filesystem::create_directories(paths.sensors());
    ReadingSensor sensor;
    sensor.serial = 4713;
    sensor.tableSerial = "4713";
    sensor.serialText = "004713";
    // With no sensor file yet, the loaded state has no archive slots, so every archive reads as
    // never read.
    EXPECT_TRUE(LoadReadingState(home.path(), 15, sensor).archiveSlots.empty());
    DownloadResult download;
    ArchiveDownload arc{1, 10, {0x05, 14, 3, 7, 24, 0xD2, 0x04, 0xFB, 10, 20}, 1};
    arc.delivered = true;
    arc.mayRepeat = true;
    // The write position stored with the records is what LoadReadingState later returns as the one
    // archive slot.
    arc.writePos = 1;
    download.archives.push_back(std::move(arc));
    StoreSummary summary;
    ASSERT_EQ(StoreArchives(home.path(), 15, sensor, download, &summary), 0);
    EXPECT_TRUE(summary.fileCreated);
    const auto file = store::SensorFilePath(paths, 15, 4713);
    store::Connection db;
    ASSERT_EQ(db.open(file, store::OpenMode::kExisting), SQLITE_OK);
    // The created file must pass the schema check for type 15, carry serial 4713 and hold the one
    // Fuel record.
    EXPECT_EQ(store::CheckSensorFileSchema(db, 15), store::SchemaCheck::kOurs);
    EXPECT_EQ(store::SensorFileSerial(db), 4713);
    EXPECT_EQ(store::CountArchiveRows(db, core::ArchiveTable::kFuel), 1);
    db.close();
    EXPECT_EQ(LoadReadingState(home.path(), 15, sensor).archiveSlots.size(), 1u);
    // The next reading finds the file and makes none.
    ASSERT_EQ(StoreArchives(home.path(), 15, sensor, DownloadResult{}, &summary), 0);
    EXPECT_FALSE(summary.fileCreated);
}

// A stored state no sensor could have written is left out: its archive is read as one never read.
TEST(LoadReadingState, RowsNoSensorCouldHaveWrittenAreLeftOut) {
    test::TempDir home;
    const store::DataPaths paths{home.path()};
    std::filesystem::create_directories(paths.sensors());
    const auto file = store::SensorFilePath(paths, 15, 4714);
    ASSERT_EQ(store::CreateSensorDatabase(file, 15, 4714, {}), store::SensorFileResult::kOk);
    {
        store::Connection db;
        ASSERT_EQ(db.open(file, store::OpenMode::kExisting), SQLITE_OK);
        // Three ArcStatus rows for archives 1, 2 and 3; only the third, with 12 and 15, is
        // expected to load, while the first two carry values the test treats as impossible for a
        // sensor.
        for (const char* row :
             {"(4714, 1, 65535, 0, 4294967295)", "(4714, 2, 70000, 0, 3)", "(4714, 3, 12, 0, 15)"})
            ASSERT_EQ(db.exec(std::string("INSERT INTO ArcStatus VALUES ") + row + ";"), SQLITE_OK);
    }
    ReadingSensor sensor;
    sensor.serial = 4714;
    sensor.tableSerial = "4714";
    sensor.serialText = "004714";
    // Slots are keyed by archive number, so begin() is archive 3, the only row left.
    const auto slots = LoadReadingState(home.path(), 15, sensor).archiveSlots;
    ASSERT_EQ(slots.size(), 1u);
    EXPECT_EQ(slots.begin()->first, 3);
    EXPECT_EQ(slots.begin()->second.lastRead, 12);
    EXPECT_EQ(slots.begin()->second.overCnt, 15);
}

}  // namespace
}  // namespace tv::reading
