#include "store/sensor_records.h"

#include "store/sqlite.h"

namespace tv::store {
namespace {

// The rows already stored at a record's time, to keep a record that comes a second time (a ring
// read again after a reset, a position lost with its file) from being stored twice. Only where
// the position is unknown: a sensor may well write two identical records in one minute (its clock
// set back), and a reading between them must store both.
class StoredRows {
  public:
    explicit StoredRows(Connection& db) : db_(db) {}

    // 1 when an identical row is there, 0 when not, an SQLite code on failure.
    int has(const ArchiveRecord& record) {
        auto& st = selects_[record.table];
        if (!st) {
            int rc = SQLITE_OK;
            st = PrepareArchiveRowsAt(db_, record.table, &rc);
            if (!st) return rc;
        }
        if (const int rc = st.bindAll(record.dati); rc != SQLITE_OK) return rc;
        int rc;
        bool found = false;
        while (!found && (rc = st.step()) == SQLITE_ROW) found = same(st, record);
        st.reset();
        if (found) return 1;
        return rc == SQLITE_DONE ? 0 : rc;
    }
    // Statements end before the transaction does.
    void clear() { selects_.clear(); }

  private:
    static bool same(const Statement& st, const ArchiveRecord& record) {
        if (st.columnCount() != static_cast<int>(record.values.size()) + 1) return false;
        for (size_t k = 0; k < record.values.size(); ++k) {
            const int col = static_cast<int>(k + 1);
            const bool same = std::visit(
                [&](auto v) {
                    if constexpr (std::is_same_v<decltype(v), double>)
                        return st.columnType(col) != SQLITE_NULL && st.columnDouble(col) == v;
                    else
                        return st.columnType(col) == SQLITE_INTEGER && st.columnInt(col) == v;
                },
                record.values[k]);
            if (!same) return false;
        }
        return true;
    }

    Connection& db_;
    std::map<core::ArchiveTable, Statement> selects_;
};

// The records of the batch inserted (one prepared statement per table), counted into `summary`.
RecordsWriteResult InsertRecords(Connection& db, const RecordBatch& batch, RecordsStored& summary) {
    StoredRows stored(db);
    std::map<core::ArchiveTable, Statement> inserts;
    for (const ArchiveRecord& record : batch.records) {
        if (const int have = record.mayRepeat ? stored.has(record) : 0; have == 1) {
            ++summary.repeated;
            continue;
        } else if (have != 0) {
            return RecordsWriteResult::kRowsFailed;
        }
        auto& st = inserts[record.table];
        if (!st) {
            st = PrepareArchiveInsert(db, record.table);
            if (!st) return RecordsWriteResult::kRowsFailed;
        }
        int rc = st.bind(1, record.dati);
        for (size_t k = 0; k < record.values.size() && rc == SQLITE_OK; ++k)
            rc = std::visit([&](auto v) { return st.bind(static_cast<int>(k + 2), v); },
                            record.values[k]);
        if (rc == SQLITE_OK) rc = st.run();
        if (rc != SQLITE_OK) return RecordsWriteResult::kRowsFailed;
        ++summary.stored[record.archive];
    }
    return RecordsWriteResult::kOk;
}

}  // namespace

SensorReadingRows LoadSensorReadingRows(const std::filesystem::path& file, int64_t serial) {
    SensorReadingRows rows;
    Connection db;
    if (db.open(file, OpenMode::kExisting) != SQLITE_OK) return rows;
    rows.opened = true;
    ReadArchiveStates(db, serial, rows.archiveStates, true);
    rows.blockStart = ReadBlockStart(db, serial);
    return rows;
}

RecordsWriteResult StoreRecordBatch(const std::filesystem::path& file, const RecordBatch& batch,
                                    RecordsStored* summary) {
    using enum RecordsWriteResult;
    Connection db;
    if (db.open(file, OpenMode::kExisting) != SQLITE_OK) return kOpenFailed;
    Transaction tx(db);
    if (tx.begin() != SQLITE_OK) return kBeginFailed;
    // The index only speeds up the reports: a file that cannot take it still stores its records.
    EnsureDatiIndexes(db, batch.code);
    RecordsStored local;
    // Whatever has not been committed is rolled back at the frame's end.
    if (const RecordsWriteResult rc = InsertRecords(db, batch, local); rc != kOk) return rc;
    // Where this reading stopped, stored with the records it belongs to.
    for (const ArchiveState& state : batch.states)
        if (StoreArchiveState(db, batch.serial, state) != SQLITE_OK) return kStateFailed;
    if (batch.blockStart && WriteBlockStart(db, batch.serial, *batch.blockStart) != SQLITE_OK)
        return kStateFailed;
    if (tx.commit() != SQLITE_OK) return kCommitFailed;
    if (summary) *summary = std::move(local);
    return kOk;
}

}  // namespace tv::store
