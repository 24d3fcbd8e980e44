/*
 * Wraps SQLite's C handles in move-only owners: Statement finalizes its sqlite3_stmt, Connection
 * closes its sqlite3, and Transaction brackets a Connection's statements with BEGIN, COMMIT and
 * ROLLBACK. Connection::open goes through the header VFS and prepares a probe statement, so a file
 * SQLite cannot read fails at open rather than at its first query. prepare accepts exactly one
 * statement, and exec, probe and the BoundSql overloads all build on it. Text crosses the boundary
 * converted: bindText stores Windows-1251 bytes and columnText turns them back into UTF-8.
 */
#include "store/sqlite.h"

#include <algorithm>
#include <charconv>
#include <utility>

#include "core/codepage.h"
#include "store/header_vfs.h"

namespace tv::store {

// ---- Statement ----

Statement::~Statement() {
    // A moved-from Statement holds nullptr, and finalizing nullptr is a no-op in SQLite.
    sqlite3_finalize(stmt_);
}

Statement::Statement(Statement&& other) noexcept : stmt_(std::exchange(other.stmt_, nullptr)) {}

Statement& Statement::operator=(Statement&& other) noexcept {
    if (this != &other) {
        // The old statement is finalized before the other's is taken, and the other is left empty
        // so that its destructor does nothing.
        sqlite3_finalize(stmt_);
        stmt_ = std::exchange(other.stmt_, nullptr);
    }
    return *this;
}

int Statement::bindInt(int index, int64_t value) {
    return sqlite3_bind_int64(stmt_, index, value);
}

int Statement::bindDouble(int index, double value) {
    return sqlite3_bind_double(stmt_, index, value);
}

int Statement::bindText(int index, std::string_view utf8) {
    // The converted bytes die with this local at return, so SQLITE_TRANSIENT has SQLite copy them
    // during the call.
    const std::string bytes = core::ToCp1251(utf8);
    return sqlite3_bind_text64(stmt_, index, bytes.data(), bytes.size(), SQLITE_TRANSIENT,
                               SQLITE_UTF8);
}

int Statement::bindNull(int index) {
    return sqlite3_bind_null(stmt_, index);
}

int Statement::bind(int index, const SqlValue& value) {
    return std::visit(
        [&](const auto& v) -> int {
            using T = std::decay_t<decltype(v)>;
            // The other alternatives pick the overloads: int64_t the integral template, double
            // bindDouble, std::string bindText.
            if constexpr (std::is_same_v<T, std::monostate>)
                return bindNull(index);
            else
                return bind(index, v);
        },
        value);
}

int Statement::bindValues(std::span<const SqlValue> values) {
    // values[0] binds ?1, since SQLite counts parameters from 1.
    for (size_t i = 0; i < values.size(); ++i)
        if (const int rc = bind(static_cast<int>(i) + 1, values[i]); rc != SQLITE_OK) return rc;
    return SQLITE_OK;
}

int Statement::parameterCount() const {
    return sqlite3_bind_parameter_count(stmt_);
}

void Statement::reset() {
    if (stmt_) {
        sqlite3_reset(stmt_);
        // Without clearing, a later run that binds fewer values would reuse the previous ones
        // instead of NULL.
        sqlite3_clear_bindings(stmt_);
    }
}

int Statement::run() {
    int rc;
    while ((rc = step()) == SQLITE_ROW) {
    }
    // The reset is done even after an error, so the same statement can be bound and run again.
    sqlite3_reset(stmt_);
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

int Statement::columnCount() const {
    return sqlite3_column_count(stmt_);
}

int Statement::columnType(int column) const {
    return sqlite3_column_type(stmt_, column);
}

int64_t Statement::columnInt(int column) const {
    return sqlite3_column_int64(stmt_, column);
}

double Statement::columnDouble(int column) const {
    if (columnType(column) == SQLITE_TEXT) {
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
        std::string text(p ? p : "");
        // Only text with a comma is parsed here: "12,5" becomes "12.5" and gives 12.5, where
        // sqlite3_column_double would stop at the comma and give 12.
        if (text.find(',') != std::string::npos) {
            std::replace(text.begin(), text.end(), ',', '.');
            // Leading spaces are skipped because from_chars does not skip them; an all-space text
            // falls through to SQLite's conversion.
            const size_t start = text.find_first_not_of(' ');
            double value = 0.0;
            if (start != std::string::npos &&
                std::from_chars(text.data() + start, text.data() + text.size(), value).ec ==
                    std::errc{})
                return value;
        }
    }
    return sqlite3_column_double(stmt_, column);
}

std::string Statement::columnText(int column) const {
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
    if (!p) return {};
    // The length comes from sqlite3_column_bytes, taken after sqlite3_column_text, so it is the
    // byte length of the text just fetched.
    return core::FromCp1251(
        std::string_view(p, static_cast<size_t>(sqlite3_column_bytes(stmt_, column))));
}

std::string Statement::columnName(int column) const {
    const char* name = sqlite3_column_name(stmt_, column);
    return name ? name : "";
}

SqlValue Statement::columnValue(int column) const {
    switch (columnType(column)) {
        case SQLITE_INTEGER:
            return columnInt(column);
        case SQLITE_FLOAT:
            // A stored real needs no comma handling, so SQLite's value is taken directly.
            return sqlite3_column_double(stmt_, column);
        case SQLITE_NULL:
            return std::monostate{};
        default:
            // TEXT and BLOB both come back as converted text.
            return columnText(column);
    }
}

// ---- Connection ----

Connection::Connection(Connection&& other) noexcept : db_(std::exchange(other.db_, nullptr)) {}

Connection& Connection::operator=(Connection&& other) noexcept {
    if (this != &other) {
        close();
        db_ = std::exchange(other.db_, nullptr);
    }
    return *this;
}

int Connection::open(const std::filesystem::path& file, OpenMode mode) {
    // Reopening releases any handle already held.
    close();
    if (const int rc = EnsureHeaderVfs(); rc != SQLITE_OK) return rc;
    // An absolute path never reads as a "file:" URI, which could name a VFS other than ours.
    std::error_code ec;
    const std::filesystem::path absolute = std::filesystem::absolute(file, ec);
    // A path that cannot be made absolute is refused like a missing file.
    if (ec) return SQLITE_CANTOPEN;
    // Only a regular file is a database: a named pipe would hold the first read for ever, a device
    // (a link to /dev/zero) would read endlessly, a folder cannot be one.
    if (const auto type = std::filesystem::status(absolute, ec).type();
        type != std::filesystem::file_type::not_found && type != std::filesystem::file_type::regular)
        return SQLITE_CANTOPEN;
    // A connection lives within one operation on one thread, so SQLite need not lock it on every
    // call: that locking was an eighth of the time of reading a year of records.
    int flags = SQLITE_OPEN_NOMUTEX;
    // kExisting opens read-write without SQLITE_OPEN_CREATE, so sqlite3_open_v2 itself fails on a
    // missing file.
    flags |= mode == OpenMode::kForeign ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE;
    if (mode == OpenMode::kCreate) flags |= SQLITE_OPEN_CREATE;
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(absolute.c_str(), &db, flags, kHeaderVfsName);
    if (rc != SQLITE_OK) {
        // sqlite3_open_v2 may return a handle even on failure, so it is closed; closing nullptr is
        // a no-op.
        sqlite3_close(db);
        return rc;
    }
    db_ = db;
    sqlite3_busy_timeout(db_, kBusyTimeoutMs);
    if (mode == OpenMode::kForeign) {
        sqlite3_db_config(db_, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
        sqlite3_db_config(db_, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
        sqlite3_db_config(db_, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, nullptr);
        sqlite3_db_config(db_, SQLITE_DBCONFIG_ENABLE_VIEW, 0, nullptr);
        // If queries cannot be restricted, the foreign file is not kept open.
        if (rc = exec("PRAGMA query_only = 1;"); rc != SQLITE_OK) {
            close();
            return rc;
        }
    }
    // Reads the first page: this is where a file with a foreign header is refused.
    Statement probe = prepare("SELECT 1 FROM sqlite_master LIMIT 1;", &rc);
    // On success the probe is finalized when it leaves scope and the connection stays open.
    if (rc != SQLITE_OK) close();
    return rc;
}

void Connection::close() {
    // std::exchange leaves db_ null, so a second close, or the destructor after close, does
    // nothing.
    if (db_) sqlite3_close_v2(std::exchange(db_, nullptr));
}

Statement Connection::prepare(std::string_view sql, int* rc) {
    // An unopened connection yields SQLITE_MISUSE and an empty Statement.
    int code = SQLITE_MISUSE;
    sqlite3_stmt* stmt = nullptr;
    if (db_) {
        const char* tail = nullptr;
        code = sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &stmt, &tail);
        // Text that is empty, or only whitespace or a comment, prepares with OK and no statement.
        if (code == SQLITE_OK && !stmt) code = SQLITE_ERROR;
        // One statement per call: a second one would silently not run.
        const std::string_view rest(tail ? tail : "", tail ? sql.data() + sql.size() - tail : 0);
        // For "SELECT 1; SELECT 2;" the tail is " SELECT 2;", so the whole call fails instead of
        // running just the first statement.
        if (code == SQLITE_OK && rest.find_first_not_of(" \t\r\n") != std::string_view::npos) {
            sqlite3_finalize(std::exchange(stmt, nullptr));
            code = SQLITE_ERROR;
        }
    }
    if (rc) *rc = code;
    return Statement(code == SQLITE_OK ? stmt : nullptr);
}

Statement Connection::prepare(const BoundSql& query, int* rc) {
    int code = SQLITE_OK;
    Statement st = prepare(query.sql, &code);
    // A failed bind returns an empty Statement, so a half-bound statement never runs.
    if (st) code = st.bindValues(query.values);
    if (rc) *rc = code;
    return code == SQLITE_OK ? std::move(st) : Statement();
}

int Connection::exec(const BoundSql& query) {
    int rc = SQLITE_OK;
    Statement st = prepare(query, &rc);
    return st ? st.run() : rc;
}

Probe Connection::probe(std::string_view selectSql) {
    int rc = SQLITE_OK;
    prepare(selectSql, &rc);
    // The prepared statement is discarded at once; only the code matters. SQLite reports an
    // unknown table or column as SQLITE_ERROR, while BUSY, NOTADB or I/O codes mean the file
    // itself could not be read.
    if (rc == SQLITE_OK) return Probe::kPresent;
    return rc == SQLITE_ERROR ? Probe::kMissing : Probe::kFailed;
}

bool Connection::inTransaction() const {
    // Autocommit is off exactly while a transaction is open.
    return db_ && sqlite3_get_autocommit(db_) == 0;
}

std::string Connection::errorMessage() const {
    return db_ ? sqlite3_errmsg(db_) : "the database is not open";
}

// ---- Transaction ----

int Transaction::begin() {
    const int rc = connection_.exec("BEGIN IMMEDIATE;");
    // begun_ is set only on success, so after a failed begin the destructor's rollback does
    // nothing.
    begun_ = rc == SQLITE_OK;
    return rc;
}

int Transaction::beginRead() {
    const int rc = connection_.exec("BEGIN;");
    begun_ = rc == SQLITE_OK;
    return rc;
}

int Transaction::commit() {
    if (!begun_) return SQLITE_MISUSE;
    const int rc = connection_.exec("COMMIT;");
    // After a failed commit begun_ stays set, so the destructor still rolls back.
    if (rc == SQLITE_OK) begun_ = false;
    return rc;
}

int Transaction::rollback() {
    if (!begun_) return SQLITE_OK;
    // It is cleared before ROLLBACK runs, so a failed rollback is not tried again by the
    // destructor.
    begun_ = false;
    // Some failures (a full disk, an I/O error) end the transaction inside SQLite already.
    return connection_.inTransaction() ? connection_.exec("ROLLBACK;") : SQLITE_OK;
}

int FoldWriteAheadLog(const std::filesystem::path& file) {
    Connection fold;
    // kExisting keeps a missing file from being created just to be folded.
    int rc = fold.open(file, OpenMode::kExisting);
    if (rc != SQLITE_OK) return rc;
    sqlite3_db_config(fold.handle(), SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(fold.handle(), SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    sqlite3_db_config(fold.handle(), SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, nullptr);
    sqlite3_db_config(fold.handle(), SQLITE_DBCONFIG_ENABLE_VIEW, 0, nullptr);
    return fold.exec("PRAGMA journal_mode = DELETE;");
}

}  // namespace tv::store
