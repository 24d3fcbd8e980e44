/*
 * Exercises the Connection, Statement and Transaction wrappers over SQLite against a real file,
 * t.db, which the fixture opens with an Objects table before each test. The tests check conversion
 * of text to Windows-1251, typed binding and reading, row iteration, failures returned as SQLite
 * result codes, rollback of uncommitted transactions, and locking between two connections to one
 * file.
 */
#include "store/sqlite.h"

#include <gtest/gtest.h>

#include "core/codepage.h"
#include "support/temp_dir.h"

namespace tv::store {
namespace {

// Turns each byte into two upper-case hex digits, high nibble first, as SQLite's hex() does. For
// example, byte 0xC0 gives C (0xC0 >> 4 = 12) and then 0 (0xC0 & 15).
std::string Hex(std::string_view bytes) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char b : bytes) out += {kDigits[b >> 4], kDigits[b & 15]};
    return out;
}

class SqliteLayer : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(db.open(dir / "t.db"), SQLITE_OK);
        ASSERT_EQ(db.exec("CREATE TABLE Objects (ID INT, Name VARCHAR(50), Fuel FLOAT);"),
                  SQLITE_OK);
    }
    // Members are destroyed in reverse order, so db closes before dir is destroyed.
    test::TempDir dir;
    Connection db;
};

TEST_F(SqliteLayer, NamesWithQuotesAndCyrillicAreStoredExactlyInWindows1251) {
    const std::string names[] = {"O'Brien's \"Газель\"", "'); DROP TABLE Objects; --", "a\\b ;",
                                 "Ёлка № 5"};
    // The names are bound as parameters, so quotes, semicolons and the injection-like text are
    // stored as plain values.
    Statement insert = db.prepare("INSERT INTO Objects (ID, Name) VALUES (?1, ?2);");
    for (int i = 0; i < 4; ++i) {
        ASSERT_EQ(insert.bindAll(i, names[i]), SQLITE_OK);
        ASSERT_EQ(insert.run(), SQLITE_OK);
    }
    Statement read = db.prepare("SELECT Name, hex(Name) FROM Objects ORDER BY ID;");
    for (const std::string& name : names) {
        ASSERT_EQ(read.step(), SQLITE_ROW);
        EXPECT_EQ(read.columnText(0), name);
        // hex(Name) shows that the stored bytes are the Windows-1251 form, while columnText gives
        // back the UTF-8 text that was bound.
        EXPECT_EQ(read.columnText(1), Hex(core::ToCp1251(name)));
    }
    EXPECT_EQ(read.step(), SQLITE_DONE);
}

TEST_F(SqliteLayer, ValuesKeepTheirTypes) {
    // 1 << 40 does not fit in 32 bits, so an intact read-back shows a 64-bit bind. nullptr binds
    // NULL, which reads back as std::monostate.
    ASSERT_EQ(db.exec("INSERT INTO Objects VALUES (?1, ?2, ?3);", int64_t{1} << 40, nullptr, 12.5),
              SQLITE_OK);
    Statement st = db.prepare("SELECT ID, Name, Fuel FROM Objects;");
    ASSERT_EQ(st.step(), SQLITE_ROW);
    EXPECT_EQ(st.columnValue(0), SqlValue(int64_t{1} << 40));
    EXPECT_EQ(st.columnValue(1), SqlValue(std::monostate{}));
    EXPECT_EQ(st.columnValue(2), SqlValue(12.5));
}

TEST_F(SqliteLayer, BulkReadersGiveTheStoredBytesAndTheColumnNames) {
    ASSERT_EQ(db.exec("INSERT INTO Objects VALUES (1, ?1, NULL);", "Ёлка"), SQLITE_OK);
    Statement st = db.prepare("SELECT Name, ID AS Number FROM Objects;");
    ASSERT_EQ(st.step(), SQLITE_ROW);
    EXPECT_EQ(st.columnName(0), "Name");
    EXPECT_EQ(st.columnName(1), "Number");
    // columnAscii gives the stored bytes unconverted, so the Windows-1251 form comes back. An
    // integer comes back as its decimal text.
    EXPECT_EQ(Hex(st.columnAscii(0)), Hex(core::ToCp1251("Ёлка")));
    EXPECT_EQ(st.columnAscii(1), "1");
}

TEST_F(SqliteLayer, ForEachRowHandsOverEveryRowOrTheFailure) {
    ASSERT_EQ(db.exec("INSERT INTO Objects (ID, Name) VALUES (1, 'a'), (2, 'b'), (3, 'c');"),
              SQLITE_OK);
    std::string names;
    // The trailing argument binds ?1, so only IDs 2 and 3 match and the callback appends b, then
    // c.
    EXPECT_EQ(db.forEachRow(
                  "SELECT Name FROM Objects WHERE ID>=?1 ORDER BY ID;",
                  [&](const Statement& st) { names += st.columnText(0); }, 2),
              SQLITE_OK);
    EXPECT_EQ(names, "bc");
    // An unknown column fails at prepare, so the callback never runs and forEachRow returns the
    // error code.
    EXPECT_EQ(db.forEachRow("SELECT Nothing FROM Objects;", [](const Statement&) {}), SQLITE_ERROR);
}

TEST_F(SqliteLayer, DecimalCommaTextOfTheWindowsProgramKeepsItsDecimals) {
    struct Case {
        const char* stored;
        double read;
    } cases[] = {{"12,5", 12.5}, {"12.5", 12.5}, {"-0,3", -0.3}, {"7", 7.0}, {"abc", 0.0}};
    for (const Case& c : cases) {
        // A quoted text in a FLOAT column: '12.5' becomes a number, '12,5' stays text.
        ASSERT_EQ(db.exec("DELETE FROM Objects;"), SQLITE_OK);
        ASSERT_EQ(db.exec("INSERT INTO Objects (Fuel) VALUES (?1);", c.stored), SQLITE_OK);
        Statement st = db.prepare("SELECT Fuel FROM Objects;");
        ASSERT_EQ(st.step(), SQLITE_ROW);
        // columnDouble reads comma text as a decimal, so '-0,3' gives -0.3, while text that is not
        // a number reads as 0.0.
        EXPECT_DOUBLE_EQ(st.columnDouble(0), c.read) << c.stored;
    }
}

TEST_F(SqliteLayer, FailuresAreResultCodes) {
    int rc = SQLITE_OK;
    EXPECT_FALSE(db.prepare("SELECT Nope FROM Objects;", &rc));
    EXPECT_EQ(rc, SQLITE_ERROR);
    EXPECT_EQ(db.exec("CREATE TABLE Objects (ID INT);"), SQLITE_ERROR);
    EXPECT_EQ(db.exec(""), SQLITE_ERROR);
    // One statement per call: a second one is refused, not silently dropped.
    EXPECT_EQ(db.exec("DELETE FROM Objects; DROP TABLE Objects;"), SQLITE_ERROR);
    // The refused two-statement call left the table in place.
    EXPECT_EQ(db.probe("SELECT * FROM Objects;"), Probe::kPresent);
    EXPECT_EQ(db.exec("DELETE FROM Objects; \n"), SQLITE_OK);
    EXPECT_EQ(db.exec("INSERT INTO Objects (ID) VALUES (?1);", 1, 2), SQLITE_RANGE);
    // A statement that prepares but fails while it runs is a failure too.
    ASSERT_EQ(db.exec("CREATE TABLE U (a INT UNIQUE);"), SQLITE_OK);
    ASSERT_EQ(db.exec("INSERT INTO U VALUES (1);"), SQLITE_OK);
    EXPECT_EQ(db.exec("INSERT INTO U VALUES (1);"), SQLITE_CONSTRAINT);

    EXPECT_EQ(db.probe("SELECT Name FROM Objects LIMIT 1;"), Probe::kPresent);
    EXPECT_EQ(db.probe("SELECT Visible FROM Objects LIMIT 1;"), Probe::kMissing);
    EXPECT_EQ(db.probe("SELECT * FROM Nothing;"), Probe::kMissing);
    Connection closed;
    // A connection that was never opened gives kFailed from probe rather than kMissing, and
    // SQLITE_MISUSE from exec.
    EXPECT_EQ(closed.probe("SELECT 1;"), Probe::kFailed);
    EXPECT_EQ(closed.exec("SELECT 1;"), SQLITE_MISUSE);
}

TEST_F(SqliteLayer, TransactionCommitsOrRollsBackAtTheEndOfItsFrame) {
    {
        Transaction tx(db);
        ASSERT_EQ(tx.begin(), SQLITE_OK);
        ASSERT_EQ(db.exec("INSERT INTO Objects (ID) VALUES (1);"), SQLITE_OK);
        ASSERT_EQ(tx.commit(), SQLITE_OK);
    }
    {
        Transaction tx(db);
        ASSERT_EQ(tx.begin(), SQLITE_OK);
        ASSERT_EQ(db.exec("INSERT INTO Objects (ID) VALUES (2);"), SQLITE_OK);
        ASSERT_EQ(db.exec("DROP TABLE Objects;"), SQLITE_OK);
    }  // not committed
    // Leaving the frame without a commit rolled back both the insert of 2 and the DROP TABLE, so
    // the table is back with only row 1.
    EXPECT_FALSE(db.inTransaction());
    Statement st = db.prepare("SELECT ID FROM Objects;");
    ASSERT_TRUE(st);
    ASSERT_EQ(st.step(), SQLITE_ROW);
    EXPECT_EQ(st.columnInt(0), 1);
    EXPECT_EQ(st.step(), SQLITE_DONE);
}

TEST_F(SqliteLayer, ASecondWriterGetsBusyInsteadOfWaitingForever) {
    Connection other;
    ASSERT_EQ(other.open(dir / "t.db"), SQLITE_OK);
    Transaction holder(db);
    ASSERT_EQ(holder.begin(), SQLITE_OK);
    {
        Transaction loser(other);
        // begin already claims the write lock, so while holder has it the other connection gets
        // SQLITE_BUSY rather than waiting.
        EXPECT_EQ(loser.begin(), SQLITE_BUSY);
    }
    ASSERT_EQ(holder.commit(), SQLITE_OK);
    Transaction next(other);
    EXPECT_EQ(next.begin(), SQLITE_OK);
}

}  // namespace
}  // namespace tv::store
