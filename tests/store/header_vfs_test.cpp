// The file-header VFS with real files: what lands on disk, what is refused, and what survives a
// process killed in the middle of a transaction.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "store/header_vfs.h"
#include "store/sqlite.h"
#include "support/temp_dir.h"

namespace tv::store {
namespace {

namespace fs = std::filesystem;
using test::ReadFileBytes;

// Returns the first 16 bytes as they lie on disk. The reads further down show that these are the
// bytes the VFS translates.
std::string Header(const fs::path& file) {
    return ReadFileBytes(file).substr(0, 16);
}

int64_t CountRows(Connection& c, const char* table) {
    Statement st = c.prepare(std::string("SELECT COUNT(*) FROM ") + table + ";");
    // Returns -1 when the statement fails to prepare or yields no row, so a missing table differs
    // from an empty one.
    return st && st.step() == SQLITE_ROW ? st.columnInt(0) : -1;
}

// A database with SQLite's standard header, written without our VFS.
void WriteStandardDatabase(const fs::path& file) {
    // Naming the "unix" VFS bypasses the default header VFS, so the file gets SQLite's standard
    // header.
    sqlite3* db = nullptr;
    ASSERT_EQ(
        sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, "unix"),
        SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE t (a INT); INSERT INTO t VALUES (1);", nullptr,
                           nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
}

TEST(HeaderVfs, NewFileCarriesOurHeaderAndReopens) {
    test::TempDir dir;
    const fs::path file = dir / "new.db";
    {
        Connection c;
        ASSERT_EQ(c.open(file), SQLITE_OK);
        ASSERT_EQ(c.exec("CREATE TABLE t (a INT, b TEXT);"), SQLITE_OK);
        ASSERT_EQ(c.exec("INSERT INTO t VALUES (?1, ?2);", 42, "сорок два"), SQLITE_OK);
    }
    // On disk the header is kFileHeader, and SQLite's standard header text appears nowhere in the
    // file.
    EXPECT_EQ(Header(file), std::string(kFileHeader));
    EXPECT_EQ(ReadFileBytes(file).find("SQLite format 3"), std::string::npos);

    Connection c;
    ASSERT_EQ(c.open(file, OpenMode::kExisting), SQLITE_OK);
    Statement st = c.prepare("SELECT a, b FROM t;");
    ASSERT_EQ(st.step(), SQLITE_ROW);
    EXPECT_EQ(st.columnInt(0), 42);
    EXPECT_EQ(st.columnText(1), "сорок два");
    // An "ok" from integrity_check shows that the pages after the header were stored and read back
    // unharmed.
    Statement check = c.prepare("PRAGMA integrity_check;");
    ASSERT_EQ(check.step(), SQLITE_ROW);
    EXPECT_EQ(check.columnText(0), "ok");
}

TEST(HeaderVfs, FilesWithAnotherHeaderAreRefusedAndLeftAlone) {
    test::TempDir dir;
    const fs::path standard = dir / "standard.db";
    WriteStandardDatabase(standard);
    const fs::path garbage = dir / "garbage.db";
    // 4096 'x' bytes make a file of page size that is no database of any kind.
    test::WriteFileBytes(garbage, std::string(4096, 'x'));

    for (const fs::path& file : {standard, garbage}) {
        const std::string before = ReadFileBytes(file);
        Connection c;
        // Both files are refused with SQLITE_NOTADB, the connection is not left open, and their
        // bytes stay unchanged.
        EXPECT_EQ(c.open(file), SQLITE_NOTADB) << file;
        EXPECT_FALSE(c.isOpen());
        EXPECT_EQ(ReadFileBytes(file), before);
    }
    // The library itself still reads the standard file: it is our VFS, the default one, that
    // refuses it.
    EXPECT_STREQ(sqlite3_vfs_find(nullptr)->zName, kHeaderVfsName);
    sqlite3* db = nullptr;
    // Opened through "unix" by name, the same standard file reads normally.
    ASSERT_EQ(sqlite3_open_v2(standard.c_str(), &db, SQLITE_OPEN_READWRITE, "unix"), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, "SELECT * FROM t;", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
}

TEST(HeaderVfs, ReadsAndWritesOfPartOfTheHeaderAreTranslatedToo) {
    test::TempDir dir;
    const fs::path file = dir / "part.db";
    Connection c;
    ASSERT_EQ(c.open(file), SQLITE_OK);
    ASSERT_EQ(c.exec("CREATE TABLE t (a INT);"), SQLITE_OK);
    sqlite3_file* f = nullptr;
    // SQLITE_FCNTL_FILE_POINTER hands out the main database's sqlite3_file. The test can then call
    // xRead and xWrite directly at any offset, as the pager would.
    ASSERT_EQ(sqlite3_file_control(c.handle(), "main", SQLITE_FCNTL_FILE_POINTER, &f), SQLITE_OK);
    const std::string disk = ReadFileBytes(file);

    char inside[8];
    // Offsets 4..11 lie wholly inside the 16-byte header, so the read must return the matching
    // slice of kSqliteHeader.
    ASSERT_EQ(f->pMethods->xRead(f, inside, 8, 4), SQLITE_OK);
    EXPECT_EQ(std::string(inside, 8), kSqliteHeader.substr(4, 8));
    char across[32];
    // Offsets 10..41 straddle the header's end. The first 6 bytes (10..15) come back translated,
    // and the remaining 26 (16..41) are the file's own bytes.
    ASSERT_EQ(f->pMethods->xRead(f, across, 32, 10), SQLITE_OK);
    EXPECT_EQ(std::string(across, 6), kSqliteHeader.substr(10, 6));
    EXPECT_EQ(std::string(across + 6, 26), disk.substr(16, 26));

    // Writing back what was read leaves the file as it was.
    ASSERT_EQ(f->pMethods->xWrite(f, inside, 8, 4), SQLITE_OK);
    ASSERT_EQ(f->pMethods->xWrite(f, across, 32, 10), SQLITE_OK);
    EXPECT_EQ(ReadFileBytes(file), disk);
}

TEST(HeaderVfs, MissingFileIsNotCreatedWhenOnlyAnExistingOneIsWanted) {
    test::TempDir dir;
    Connection c;
    // With kExisting an absent file gives SQLITE_CANTOPEN and is not created. A missing folder
    // fails the same way in the default mode too.
    EXPECT_EQ(c.open(dir / "absent.db", OpenMode::kExisting), SQLITE_CANTOPEN);
    EXPECT_FALSE(fs::exists(dir / "absent.db"));
    EXPECT_EQ(c.open(dir / "no-such-folder" / "x.db"), SQLITE_CANTOPEN);
}

TEST(HeaderVfs, MemoryMappingCannotBypassTheTranslation) {
    test::TempDir dir;
    const fs::path file = dir / "mapped.db";
    {
        Connection c;
        ASSERT_EQ(c.open(file), SQLITE_OK);
        ASSERT_EQ(c.exec("CREATE TABLE t (a INT);"), SQLITE_OK);
    }
    Connection c;
    ASSERT_EQ(c.open(file), SQLITE_OK);
    Statement asked = c.prepare("PRAGMA mmap_size=268435456;");
    ASSERT_EQ(asked.step(), SQLITE_ROW);
    EXPECT_EQ(asked.columnInt(0), 0);
    Statement now = c.prepare("PRAGMA mmap_size;");
    ASSERT_EQ(now.step(), SQLITE_ROW);
    EXPECT_EQ(now.columnInt(0), 0);
    for (int i = 0; i < 500; ++i) ASSERT_EQ(c.exec("INSERT INTO t VALUES (?1);", i), SQLITE_OK);
    EXPECT_EQ(CountRows(c, "t"), 500);
    EXPECT_EQ(Header(file), std::string(kFileHeader));
}

TEST(HeaderVfs, WriteAheadLogWorksAndTheCheckpointWritesOurHeader) {
    test::TempDir dir;
    const fs::path file = dir / "wal.db";
    {
        Connection c;
        ASSERT_EQ(c.open(file), SQLITE_OK);
        Statement mode = c.prepare("PRAGMA journal_mode=WAL;");
        ASSERT_EQ(mode.step(), SQLITE_ROW);
        ASSERT_EQ(mode.columnText(0), "wal");
        mode = Statement();
        ASSERT_EQ(c.exec("CREATE TABLE t (a INT);"), SQLITE_OK);
        ASSERT_EQ(c.exec("INSERT INTO t VALUES (7);"), SQLITE_OK);
        Connection reader;  // a second connection reads through the shared memory index
        ASSERT_EQ(reader.open(file), SQLITE_OK);
        EXPECT_EQ(CountRows(reader, "t"), 1);
    }
    // The last connection has closed, so the log's pages have been checkpointed into the main
    // file, and its header is still ours.
    EXPECT_EQ(Header(file), std::string(kFileHeader));
    Connection c;
    ASSERT_EQ(c.open(file), SQLITE_OK);
    EXPECT_EQ(CountRows(c, "t"), 1);
}

// The child writes a large transaction (a small cache makes SQLite spill pages into the file
// before COMMIT), reports that the file has been changed, and dies without committing.
enum class Death { kExit, kKill };

// Parameterized by how the child ends: _exit or SIGKILL.
class InterruptedTransaction : public ::testing::TestWithParam<Death> {};

TEST_P(InterruptedTransaction, IsRolledBackOnTheNextOpenAndTheHeaderStaysOurs) {
    test::TempDir dir;
    const fs::path file = dir / "crash.db";
    {
        Connection c;
        ASSERT_EQ(c.open(file), SQLITE_OK);
        ASSERT_EQ(c.exec("CREATE TABLE t (a INT, pad TEXT);"), SQLITE_OK);
        // Ten committed rows with a pad of 100 'a' each: the state that rollback must restore.
        for (int i = 0; i < 10; ++i)
            ASSERT_EQ(c.exec("INSERT INTO t VALUES (?1, ?2);", i, std::string(100, 'a')),
                      SQLITE_OK);
    }
    // The committed bytes, kept to show later that the child's uncommitted pages reached the file.
    const std::string committed = ReadFileBytes(file);

    // The child writes one byte once its transaction is large. The parent blocks on read, so it
    // inspects the file while the child still holds the transaction open.
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(ready[0]);
        Connection c;
        Transaction tx(c);
        // cache_size=2 allows only two pages in memory. Growing every pad to 1000 bytes and then
        // 2000 inserts of 200 bytes need far more pages, so they spill into the file.
        bool ok = c.open(file) == SQLITE_OK && c.exec("PRAGMA cache_size=2;") == SQLITE_OK &&
                  tx.begin() == SQLITE_OK && c.exec("CREATE TABLE u (b INT);") == SQLITE_OK &&
                  c.exec("UPDATE t SET pad=?1;", std::string(1000, 'b')) == SQLITE_OK;
        for (int i = 0; ok && i < 2000; ++i)
            ok = c.exec("INSERT INTO t VALUES (?1, ?2);", i, std::string(200, 'c')) == SQLITE_OK;
        const char state = ok ? '1' : '0';
        // '1' is sent only if every step succeeded. _exit skips destructors, so neither the
        // Transaction nor the Connection rolls back or closes. With kKill the child waits in pause
        // until SIGKILL arrives.
        if (write(ready[1], &state, 1) != 1 || GetParam() == Death::kExit) _exit(3);
        pause();
        _exit(4);
    }
    close(ready[1]);
    char state = 0;
    ASSERT_EQ(read(ready[0], &state, 1), 1);
    close(ready[0]);
    // The file itself was changed mid-transaction and a hot journal lies beside it.
    const bool changed = ReadFileBytes(file) != committed;
    const bool journal = fs::exists(fs::path(file.string() + "-journal"));
    if (GetParam() == Death::kKill) kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    // The asserts come after waitpid, so the child is reaped even when one of them fails.
    ASSERT_EQ(state, '1');
    ASSERT_TRUE(changed);
    ASSERT_TRUE(journal);

    Connection c;
    // Opening the file replays the hot journal: ten rows, no table u, every pad back to 100 'a',
    // and integrity intact.
    ASSERT_EQ(c.open(file), SQLITE_OK);
    EXPECT_EQ(CountRows(c, "t"), 10);
    EXPECT_EQ(c.probe("SELECT b FROM u;"), Probe::kMissing);
    Statement pad = c.prepare("SELECT COUNT(*) FROM t WHERE pad=?1;");
    pad.bindAll(std::string(100, 'a'));
    ASSERT_EQ(pad.step(), SQLITE_ROW);
    EXPECT_EQ(pad.columnInt(0), 10);
    Statement check = c.prepare("PRAGMA integrity_check;");
    ASSERT_EQ(check.step(), SQLITE_ROW);
    EXPECT_EQ(check.columnText(0), "ok");
    // Rollback rewrites page 1 from the journal, and the header on disk is still kFileHeader.
    EXPECT_EQ(Header(file), std::string(kFileHeader));
}

INSTANTIATE_TEST_SUITE_P(Store, InterruptedTransaction,
                         ::testing::Values(Death::kExit, Death::kKill), [](const auto& info) {
                             // Names the two instances Exit and Kill in test output.
                             return info.param == Death::kExit ? "Exit" : "Kill";
                         });

}  // namespace
}  // namespace tv::store
