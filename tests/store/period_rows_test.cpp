/*
 * Checks ReadPeriodRows against a code 14 sensor file holding four Fuel rows, three of them within
 * one day and stored out of time order. Collect records what the reader hands a sink: the optional
 * row span, the column names, and each row's time and values. ReadPeriod builds and fills the file
 * in SetUp, and day() describes the period to read. The tests expect rows in time order with each
 * value typed as listed, a sink returning false to end the read with kStopped, and open or query
 * failures reported as separate results.
 */
#include "store/period_rows.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "store/sensor_db.h"
#include "store/sqlite.h"
#include "support/temp_dir.h"

namespace tv::store {
namespace {

constexpr int kCode = 14;  // one table, Fuel (Dati, Temper, Fuel)

// Keeps what it is handed; stops after `stopAfter` rows when set.
class Collect : public PeriodRowSink {
  public:
    // The span is stored only when the reader calls this, so it stays empty when the period did
    // not ask for it.
    void rowSpan(std::optional<int64_t> rows) override { span = rows; }
    void table(std::span<const std::string> names) override {
        columns.assign(names.begin(), names.end());
    }
    bool row(std::string_view dati, std::span<const StoredNumber> values) override {
        times.emplace_back(dati);
        rows.emplace_back(values.begin(), values.end());
        // Returning false tells the reader to stop; with stopAfter = 1, the first row already
        // makes times.size() equal 1, so the read ends after exactly one row.
        return !stopAfter || times.size() < *stopAfter;
    }

    std::optional<size_t> stopAfter;
    std::optional<int64_t> span;
    std::vector<std::string> columns, times;
    std::vector<std::vector<StoredNumber>> rows;
};

class ReadPeriod : public ::testing::Test {
  protected:
    void SetUp() override {
        // No calibration points are given, so only the code's archive and info tables exist before
        // the rows are inserted.
        ASSERT_EQ(CreateSensorDatabase(file, kCode, 777, {}), SensorFileResult::kOk);
        Connection db;
        ASSERT_EQ(db.open(file, OpenMode::kExisting), SQLITE_OK);
        // Stored out of time order, a level as a text with a decimal comma, a missing value.
        ASSERT_EQ(db.exec("INSERT INTO Fuel VALUES ('2024-03-01 08:02:00', 22, '98,5'), "
                          "('2024-03-01 08:00:00', -3, 100.25), ('2024-03-01 08:01:00', NULL, 99), "
                          "('2024-03-02 08:00:00', 1, 1);"),
                  SQLITE_OK);
    }

    // The mask 0x001 | 0x002 gives the two columns the first test expects, Fuel then Temper, and
    // the bounds cover only 2024-03-01, which leaves the 2024-03-02 row out.
    PeriodTables day(bool withRowSpan = false) const {
        return {kCode,      {1}, 0x001 | 0x002, "2024-03-01 00:00:00", "2024-03-01 23:59:59",
                withRowSpan};
    }

    test::TempDir dir;
    // A member of the fixture, so each test starts from a newly created database.
    std::filesystem::path file = dir / "FL000777.db";
};

TEST_F(ReadPeriod, RowsInTimeOrderWithEachValueAsStored) {
    Collect sink;
    ASSERT_EQ(ReadPeriodRows(file, day(true), sink), PeriodReadResult::kOk);
    // Columns come in mask order, Fuel before Temper, not in the table's order of Temper then
    // Fuel.
    EXPECT_EQ(sink.columns, (std::vector<std::string>{"Fuel", "Temper"}));
    EXPECT_EQ(sink.times, (std::vector<std::string>{"2024-03-01 08:00:00", "2024-03-01 08:01:00",
                                                    "2024-03-01 08:02:00"}));
    using K = StoredNumber::Kind;
    ASSERT_EQ(sink.rows.size(), 3u);
    EXPECT_EQ(sink.rows[0][0].kind, K::kReal);
    EXPECT_EQ(sink.rows[0][0].real, 100.25);
    EXPECT_EQ(sink.rows[0][1].kind, K::kInteger);
    EXPECT_EQ(sink.rows[0][1].integer, -3);
    EXPECT_EQ(sink.rows[1][0].kind, K::kReal);  // a FLOAT column keeps 99 as a real number
    EXPECT_EQ(sink.rows[1][0].real, 99.0);
    EXPECT_EQ(sink.rows[1][1].kind, K::kNull);
    EXPECT_EQ(sink.rows[2][0].kind, K::kReal);  // the text "98,5"
    EXPECT_EQ(sink.rows[2][0].real, 98.5);
    EXPECT_TRUE(sink.span);  // asked for, and told before the rows
}

TEST_F(ReadPeriod, TheSinkStopsTheReadAndFailuresAreTold) {
    Collect stopping;
    stopping.stopAfter = 1;
    EXPECT_EQ(ReadPeriodRows(file, day(), stopping), PeriodReadResult::kStopped);
    EXPECT_EQ(stopping.times.size(), 1u);
    EXPECT_FALSE(stopping.span);  // not asked for

    Collect missing;
    // Reading a file that does not exist fails to open, and the read leaves no file behind.
    EXPECT_EQ(ReadPeriodRows(dir / "FL000778.db", day(), missing), PeriodReadResult::kOpenFailed);
    EXPECT_FALSE(std::filesystem::exists(dir / "FL000778.db"));

    {
        Connection db;
        ASSERT_EQ(db.open(file, OpenMode::kExisting), SQLITE_OK);
        // Dropping the table lets the file open but makes the query fail, so kReadFailed comes
        // with no rows delivered.
        ASSERT_EQ(db.exec("DROP TABLE Fuel;"), SQLITE_OK);
    }
    Collect failing;
    EXPECT_EQ(ReadPeriodRows(file, day(), failing), PeriodReadResult::kReadFailed);
    EXPECT_TRUE(failing.times.empty());
}

}  // namespace
}  // namespace tv::store
