#pragma once
// Merging a sensor database file from elsewhere into the file of a sensor configured here: every
// record of the file that the sensor's file does not hold yet is added. The file's archive state
// is not taken (see RunImport).
//
// The file comes from outside and is treated as hostile: its size and header are checked before
// SQLite sees it, a private copy of it is opened read-only with its schema distrusted, any schema
// other than the program's own is refused before a row is read, what the rows may take is bounded
// by the file's size, and a row whose values do not fit their columns is skipped and counted.
// Nothing is written anywhere before RunImport, and nothing ever beside the file.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/catalogue.h"
#include "core/datetime.h"
#include "store/sensor_db.h"

namespace tv::store {

// ---- the file check ----

enum class ImportCheck {
    kOk,
    kNotFound,
    kOpenFailed,
    kOutdated,
    kTypeMismatch,
    kForeignSchema,
    kTooLarge,  // its -wal is far larger than the database it belongs to (ForeignLogBound)
    kNoSpace,   // the temporary folder has no room for the private copy
};

// The most a -wal of a database of `databaseBytes` in pages of `pageSize` is copied with: the
// frames of every page of the database once more, and of as many again as SQLite writes before
// it folds the log back on its own (1000 pages). A log beyond it is refused, never copied: a
// sparse file of gigabytes would fill the temporary folder twice (the copy and its folding).
uintmax_t ForeignLogBound(uintmax_t databaseBytes, uint32_t pageSize);

// Checks a file that exists against the sensor's data code; opens nothing for writing. Never
// kNotFound: a file that cannot be copied is kOpenFailed.
ImportCheck CheckForeignSensorFile(const std::filesystem::path& file, int code);

// ---- rows ----

// Rows of one archive table as the file stores them, each value with its stored type, packed into
// one buffer: a million rows take tens of megabytes rather than hundreds.
class RowBlock {
  public:
    explicit RowBlock(int columns = 0) : columns_(columns) {}
    // Appends a row of `columns` values.
    void append(std::span<const SqlValue> values);
    size_t size() const { return offsets_.size(); }
    int columns() const { return columns_; }
    // The row's values as texts, for display.
    std::vector<std::string> texts(size_t row) const;
    std::vector<SqlValue> values(size_t row) const;
    // Binds the row's values to ?1, ?2, ... of the statement.
    int bind(size_t row, Statement& insert) const;

  private:
    int columns_ = 0;
    std::string bytes_;
    std::vector<uint64_t> offsets_;
};

struct ImportArchive {
    core::ArchiveTable table{};
    std::string name;  // "Архив уровня топлива", ...: the caller's, left empty here
    std::vector<std::string> columns;
    RowBlock newRows;
    // Rows of the file left out: a Dati that is no record time or lies outside ImportTimes, a
    // NULL, a value of another type or outside its column's range.
    size_t skipped = 0;
    // A new row is later than every row the target held: the target's archive state, which says
    // how far its sensor was read, then no longer tells which of the sensor's records are stored.
    bool bringsLater = false;
};

struct ImportPlan {
    int code = 0;
    std::vector<ImportArchive> archives;
    // The serial of the file's SensorInfo; -1 when it has none that reads as a serial.
    int64_t fileSerial = -1;
    size_t total() const;
    size_t skipped() const;
};

// Results of PlanImport, which only reads (kOk or kDatabaseFailed), and of RunImport. The
// wizard shows 47 as "Код ошибки: 47".
enum class ImportResult : int {
    kOk = 0,
    kWriteFailed = 1,      // an insert, the archive state or the commit
    kDatabaseFailed = 47,  // a database could not be opened or read
};

// The record times a sensor can have: not before the year its clock counts from (2000), and not
// later than a day ahead of the computer's clock.
struct ImportTimes {
    core::DateTime earliest = 0.0, latest = 0.0;
    static ImportTimes around(core::DateTime now);
};

// Collects, per archive table of the code, the rows of the file that the target does not hold,
// each value as its column holds it (a record time as its Dati text, a whole number, a real
// number; "12,5" in a Fuel column is 12.5): a file row is new when no target row has the same
// values. A row with a value its column cannot hold, or a record time outside `times`, is skipped
// and counted. Linear in the rows of both files (a hash set of the target's rows). kOk or
// kDatabaseFailed, which is also the answer for a file whose schema is not that of the code or
// that claims more rows or text than its size can hold.
ImportResult PlanImport(const std::filesystem::path& target, const std::filesystem::path& file,
                        int code, ImportPlan& plan,
                        const ImportTimes& times = ImportTimes::around(core::Now()));

// Called after every block of rows written: rows done, rows in all. Returning false stops the
// import (rolled back).
using ImportProgress = std::function<bool(size_t done, size_t total)>;

// Inserts the plan's new rows into the target; one transaction. The file's archive state is never
// taken: where the plan brings records later than the target's, the target's state of that
// archive is forgotten, so that the next reading reads what the sensor holds and stores what is
// missing.
ImportResult RunImport(const std::filesystem::path& target, uint32_t serial, const ImportPlan& plan,
                       const ImportProgress& progress = {});

}  // namespace tv::store
