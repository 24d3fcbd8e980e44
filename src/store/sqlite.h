#pragma once
// The thin layer over SQLite that every database operation of the program goes through.
//
// - Results are SQLite's primary result codes (SQLITE_OK = 0, SQLITE_ERROR = 1, SQLITE_BUSY = 5,
//   SQLITE_CANTOPEN = 14, SQLITE_NOTADB = 26, ...); SQLITE_ROW and SQLITE_DONE come from step().
// - SQL text holds only fixed names; every value is a bound parameter (?1, ?2, ...). A quote in an
//   object name is then just a character of the name.
// - Text values are UTF-8 here and Windows-1251 in the files, so that files of the Windows program
//   read back: the conversion happens in bind and in columnText, nowhere else.
// - Every operation opens its own Connection and lets it close at the end of its scope; a writing
//   operation runs inside one Transaction.
#include <sqlite3.h>

#include <concepts>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace tv::store {

// One value of a column or a parameter; monostate is NULL.
using SqlValue = std::variant<std::monostate, int64_t, double, std::string>;

// SQL text with the values of its parameters ?1, ?2, ... in order. An empty text means that there
// is nothing to run.
struct BoundSql {
    std::string sql;
    std::vector<SqlValue> values;
    bool empty() const { return sql.empty(); }
};

// A reading thread and the window write the same main database. Their transactions are short, so
// a writer that finds the file locked waits this long and then fails like any other statement,
// rather than failing at once or freezing the window.
inline constexpr int kBusyTimeoutMs = 1000;

class Statement {
  public:
    Statement() = default;
    ~Statement();
    Statement(Statement&& other) noexcept;
    Statement& operator=(Statement&& other) noexcept;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    explicit operator bool() const { return stmt_ != nullptr; }

    // Parameters are numbered from 1. Each returns SQLITE_OK or the library's code.
    int bindInt(int index, int64_t value);
    int bindDouble(int index, double value);
    int bindText(int index, std::string_view utf8);
    int bindNull(int index);
    int bind(int index, const SqlValue& value);
    int bind(int index, std::string_view utf8) { return bindText(index, utf8); }
    int bind(int index, const char* utf8) { return bindText(index, utf8); }
    int bind(int index, const std::string& utf8) { return bindText(index, utf8); }
    int bind(int index, double value) { return bindDouble(index, value); }
    int bind(int index, std::nullptr_t) { return bindNull(index); }
    int bind(int index, std::integral auto value) {
        return bindInt(index, static_cast<int64_t>(value));
    }
    // Binds the values to ?1, ?2, ... in order; stops at the first failure.
    template <typename... Values>
    int bindAll(const Values&... values) {
        int rc = SQLITE_OK;
        int index = 0;
        ((rc = rc == SQLITE_OK ? bind(++index, values) : rc), ...);
        return rc;
    }
    int bindValues(std::span<const SqlValue> values);
    int parameterCount() const;

    // SQLITE_ROW while rows come, SQLITE_DONE at the end, an error code otherwise.
    int step() { return stmt_ ? sqlite3_step(stmt_) : SQLITE_MISUSE; }
    // Runs the statement to its end and makes it ready to run again with new values (a bulk
    // insert reuses one statement): SQLITE_OK or the first error code.
    int run();
    // Ends a query that was not stepped to its end, ready to bind and step again.
    void reset();

    // Columns are numbered from 0.
    int columnCount() const;
    int columnType(int column) const;  // SQLITE_INTEGER, SQLITE_FLOAT, SQLITE_TEXT, SQLITE_NULL...
    bool isNull(int column) const { return columnType(column) == SQLITE_NULL; }
    int64_t columnInt(int column) const;
    // A number stored as text with a decimal comma (as the Windows program wrote it on a Russian
    // system) keeps its decimals.
    double columnDouble(int column) const;
    std::string columnText(int column) const;
    // The stored bytes of a text column as they are, without the code-page conversion: for texts
    // that are plain ASCII by definition (Dati), read in bulk. Valid until the next step. Inline,
    // as columnNumber: a year's report asks millions of times.
    std::string_view columnAscii(int column) const {
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
        if (!p) return {};
        return {p, static_cast<size_t>(sqlite3_column_bytes(stmt_, column))};
    }
    // A number column in one look, for bulk reads: its type, with the value as stored in
    // `integer` (SQLITE_INTEGER) or as columnDouble gives it in `real` (SQLITE_FLOAT, SQLITE_TEXT,
    // SQLITE_BLOB); nothing is set for SQLITE_NULL.
    int columnNumber(int column, int64_t& integer, double& real) const {
        // One fetch of the column's value instead of one per question asked of it.
        sqlite3_value* v = sqlite3_column_value(stmt_, column);
        const int type = sqlite3_value_type(v);
        if (type == SQLITE_INTEGER)
            integer = sqlite3_value_int64(v);
        else if (type == SQLITE_FLOAT)
            real = sqlite3_value_double(v);
        else if (type != SQLITE_NULL)
            real = columnDouble(column);
        return type;
    }
    // The name of a result column as the query spelled it.
    std::string columnName(int column) const;
    // The value with the type it is stored with.
    SqlValue columnValue(int column) const;

  private:
    friend class Connection;
    explicit Statement(sqlite3_stmt* stmt) : stmt_(stmt) {}
    sqlite3_stmt* stmt_ = nullptr;
};

enum class OpenMode {
    kCreate,    // created when missing
    kExisting,  // a missing file is SQLITE_CANTOPEN, and no empty file is left behind
    // A file from elsewhere, only read: opened read-only, its schema not trusted (no function of
    // a view or trigger runs on our behalf), defensive mode on and queries only. Nothing of it is
    // repaired and nothing is written to it.
    kForeign,
};

// What preparing a SELECT that names a table or column tells about it.
enum class Probe { kPresent, kMissing, kFailed };

class Connection {
  public:
    Connection() = default;
    ~Connection() { close(); }
    Connection(Connection&& other) noexcept;
    Connection& operator=(Connection&& other) noexcept;
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Opens the file for reading and writing through the header VFS and probes it: SQLite accepts
    // any file at open and refuses a foreign one only at its first statement, so the probe belongs
    // to the open. SQLITE_OK, or the library's code (SQLITE_NOTADB for a file that is not a
    // database of the program); on failure the connection stays closed.
    int open(const std::filesystem::path& file, OpenMode mode = OpenMode::kCreate);
    void close();
    bool isOpen() const { return db_ != nullptr; }

    // One statement. On failure the statement is empty and *rc (when given) holds the code. Text
    // without a statement, or with a second one after the first, is SQLITE_ERROR.
    Statement prepare(std::string_view sql, int* rc = nullptr);
    // Prepared with its values bound.
    Statement prepare(const BoundSql& query, int* rc = nullptr);

    // Prepares, binds and runs one statement to its end: SQLITE_OK or the first error code. A
    // failure while running counts as much as a failure to prepare.
    template <typename... Values>
    int exec(std::string_view sql, const Values&... values) {
        int rc = SQLITE_OK;
        Statement st = prepare(sql, &rc);
        if (!st) return rc;
        if (rc = st.bindAll(values...); rc != SQLITE_OK) return rc;
        return st.run();
    }
    int exec(const BoundSql& query);

    // Prepares, binds and steps a query, handing every row to `row` (called with the Statement):
    // SQLITE_OK, or the first error code of preparing, binding or stepping.
    template <typename Row, typename... Values>
    int forEachRow(std::string_view sql, Row&& row, const Values&... values) {
        int rc = SQLITE_OK;
        Statement st = prepare(sql, &rc);
        if (!st) return rc;
        if (rc = st.bindAll(values...); rc != SQLITE_OK) return rc;
        while ((rc = st.step()) == SQLITE_ROW) row(static_cast<const Statement&>(st));
        return rc == SQLITE_DONE ? SQLITE_OK : rc;
    }

    // The presence of a table or column is probed by preparing a SELECT that names it. kFailed
    // means the file could not be read at all (locked, not a database, I/O error).
    Probe probe(std::string_view selectSql);

    bool inTransaction() const;
    std::string errorMessage() const;
    sqlite3* handle() const { return db_; }

  private:
    sqlite3* db_ = nullptr;
};

// The frame of every writing operation. begin() runs "BEGIN IMMEDIATE;": the write lock is taken
// at once, so two writers queue at the start instead of one of them failing halfway through.
// Whatever has not been committed when the frame ends is rolled back.
class Transaction {
  public:
    explicit Transaction(Connection& connection) : connection_(connection) {}
    ~Transaction() { rollback(); }
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    int begin();
    // "BEGIN;" for a reader: one consistent view of the file while it is read, without the write
    // lock, so that a reading storing its records meanwhile is not held up.
    int beginRead();
    // On failure the transaction is still open and is rolled back by rollback() or the frame's end.
    int commit();
    int rollback();

  private:
    Connection& connection_;
    bool begun_ = false;
};

// Moves the pages of the file's -wal into the file itself and leaves it in the rollback journal
// mode, so that a copy reads as one file. Only SQLite's own pages are moved: nothing of the file's
// schema runs, and the connection is as distrustful as a foreign one besides. SQLITE_OK or the
// library's code.
int FoldWriteAheadLog(const std::filesystem::path& file);

}  // namespace tv::store
