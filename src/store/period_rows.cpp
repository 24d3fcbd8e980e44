/*
 * Reads the rows of a sensor file for a period and pushes them into a PeriodRowSink.
 * ReadPeriodRows opens the file and, when asked, reports the first archive's row span. It then
 * prepares each archive's period query through SelectPeriod. HandRows steps that query, first
 * announcing the column names after Dati and then passing each row's Dati text with its values as
 * StoredNumber. A false return from the sink becomes kStopped.
 */
#include "store/period_rows.h"

#include "store/sensor_db.h"
#include "store/sqlite.h"

namespace tv::store {
namespace {

// Hands every row of the statement to the sink: SQLITE_DONE at the end, SQLITE_ROW when the sink
// stopped, or the library's code.
int HandRows(Statement& st, PeriodRowSink& sink) {
    // Column 0 is always Dati, so the names and values start at column 1.
    const int columns = st.columnCount();
    std::vector<std::string> names;
    for (int c = 1; c < columns; ++c) names.push_back(st.columnName(c));
    sink.table(names);
    // One buffer serves every row; each row overwrites every element before the sink sees it.
    std::vector<StoredNumber> values(names.size());
    int rc;
    while ((rc = st.step()) == SQLITE_ROW) {
        for (int c = 1; c < columns; ++c) {
            StoredNumber& v = values[static_cast<size_t>(c - 1)];
            // columnNumber fills integer or real and returns the SQLite type. Any type other than
            // integer or null, text included, is taken as real.
            switch (st.columnNumber(c, v.integer, v.real)) {
                case SQLITE_INTEGER:
                    v.kind = StoredNumber::Kind::kInteger;
                    break;
                case SQLITE_NULL:
                    v.kind = StoredNumber::Kind::kNull;
                    break;
                default:
                    v.kind = StoredNumber::Kind::kReal;
                    break;
            }
        }
        // A stop is reported as SQLITE_ROW, so the caller can tell it apart from the end
        // (SQLITE_DONE) and from a library error.
        if (!sink.row(st.columnAscii(0), values)) return SQLITE_ROW;
    }
    return rc;
}

}  // namespace

PeriodReadResult ReadPeriodRows(const std::filesystem::path& file, const PeriodTables& tables,
                                PeriodRowSink& sink) {
    using enum PeriodReadResult;
    Connection db;
    if (db.open(file, OpenMode::kExisting) != SQLITE_OK) return kOpenFailed;
    // The span is taken from the first archive only, and it reaches the sink before any table
    // begins.
    if (tables.withRowSpan && !tables.archives.empty())
        sink.rowSpan(PeriodRowSpan(db, tables.code, tables.archives.front(), tables.mask,
                                   tables.fromDati, tables.toDati));
    for (const int archive : tables.archives) {
        int rc = SQLITE_OK;
        Statement st = SelectPeriod(db, tables.code, archive, tables.mask, tables.fromDati,
                                    tables.toDati, PeriodSelect::kRows, &rc);
        if (!st) {
            // SelectPeriod leaves rc at SQLITE_OK with an empty statement when the archive has no
            // table for this code or the mask selects no column.
            if (rc == SQLITE_OK) continue;  // nothing to read of this archive
            return kReadFailed;
        }
        rc = HandRows(st, sink);
        if (rc == SQLITE_ROW) return kStopped;
        if (rc != SQLITE_DONE) return kReadFailed;
    }
    return kOk;
}

}  // namespace tv::store
