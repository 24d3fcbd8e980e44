#pragma once
// The database file of one sensor: its archive tables (by its data code, see catalogue.h), the
// calibration table of a fuel sensor, the state of the last archive reading and its identity row.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/catalogue.h"
#include "core/datetime.h"
#include "core/file_replacement.h"
#include "core/result_code.h"
#include "store/paths.h"
#include "store/sqlite.h"

namespace tv::store {

// One point of a fuel sensor's calibration: a raw level and its litres.
struct CalibrationPoint {
    uint16_t raw = 0;
    double liter = 0.0;
    bool operator==(const CalibrationPoint&) const = default;
};

// File code + serial of at least six digits + ".db": "DT004711.db".
std::string SensorFileName(int code, uint32_t serial);
std::filesystem::path SensorFilePath(const DataPaths& paths, int code, uint32_t serial);

// The names of the table's columns in table order, Dati first.
std::vector<std::string> ArchiveColumns(core::ArchiveTable table);
// What a column of an archive table holds, as the program names it to the user ("Время",
// "Уровень топлива", "Состояние") in the user's language; the column's own name for one it does
// not know.
std::string ArchiveColumnCaption(std::string_view column);

// "INSERT INTO Fuel VALUES (?1, ?2, ?3, ?4, ?5);": one parameter per column, Dati first.
std::string ArchiveInsertSql(core::ArchiveTable table);

// The CREATE statement of table `index` of the code: for 11, 13, 15 index 0 Fuel, 1 Ride, 2 Emer,
// 3 TarTable; for 68, 88 index 0 Ride, 1 Emer; for every other known code its one table whatever
// the index. Empty (nothing to run) for any other index and for a code outside the catalogue.
std::string CreateTableSql(int code, int index);

inline constexpr std::string_view kCreateTarTableSql =
    "CREATE TABLE TarTable (Raw SMALLINT UNSIGNED, Liter DOUBLE)";
inline constexpr std::string_view kCreateArcStatusSql =
    "CREATE TABLE ArcStatus (SNum INT UNSIGNED, ArcType TINYINT, LastRead SMALLINT UNSIGNED, "
    "LastReaded SMALLINT UNSIGNED, OverCnt INT UNSIGNED);";
inline constexpr std::string_view kCreateSensorInfoSql =
    "CREATE TABLE SensorInfo (SNum INT UNSIGNED, Type TINYINT, Ver TINYINT);";
inline constexpr std::string_view kInsertSensorInfoSql =
    "INSERT INTO SensorInfo VALUES (?1, ?2, ?3);";
// How the sensor counts the start of an archive block, once the program has learned it for
// certain: 0 from its newest record, 1 from its write position. A file without the table (made
// before it, or by another program) simply has nothing learned yet.
inline constexpr std::string_view kCreateArcStartSql =
    "CREATE TABLE ArcStart (SNum INT UNSIGNED, BlockStart TINYINT);";
// SensorInfo.Ver of every file the program writes.
inline constexpr int kSensorFileVersion = 7;

// The index on Dati of an archive table: a period query then seeks its first record instead of
// reading the whole table, which grows for years. The file stays readable by any program that
// reads these tables. "CREATE INDEX IF NOT EXISTS FuelDati ON Fuel (Dati);"
std::string CreateDatiIndexSql(core::ArchiveTable table);
// Creates the Dati indexes that the code's archive tables lack: SQLITE_OK or the failed statement's
// code. Run inside the caller's transaction.
int EnsureDatiIndexes(Connection& db, int code);

// ---- a sensor file from elsewhere ----

// One column as the program creates it: its name and its declared type ("TINYINT UNSIGNED").
struct StoredColumn {
    std::string name;
    std::string type;
};
// The columns of the archive table with their declared types, Dati first.
std::vector<StoredColumn> ArchiveColumnTypes(core::ArchiveTable table);

// What a file's schema is, set against the schemas the program writes itself.
enum class SchemaCheck {
    kOurs,
    // Anything else: an object other than a table or an index, a table the program does not
    // make or one whose definition differs from ours in any way (a column more or less, another
    // type, a default, a constraint, a generated column), an index other than the Dati index of
    // an archive table; with a code, an archive table of another kind, or a table of the code or
    // SensorInfo missing.
    kForeign,
    kFailed,  // the schema could not be read
};
// Reads only the schema, never a row: nothing the file defines runs. With code 0 every table of
// any kind is accepted, so that a file of another kind can still be told apart by its SensorInfo.
SchemaCheck CheckSensorFileSchema(Connection& db, int code = 0);

// Results of CreateSensorDatabase.
enum class SensorFileResult : int {
    kOk = 0,
    kOpenFailed = 3,         // the file could not be opened or created
    kTablesFailed = 4,       // begin, an archive table, or the commit
    kCalibrationFailed = 5,  // TarTable or one of its points
    kArcStatusFailed = 9,    // the ArcStatus table
    kInfoFailed = 10,        // SensorInfo
};

// Results of WriteCalibration.
enum class CalibrationWriteResult : int {
    kOk = 0,
    kOpenFailed = 3,    // the file could not be opened
    kBeginFailed = 6,   // begin or commit
    kPointFailed = 7,   // a point
    kTableFailed = 10,  // TarTable: its creation or the removal of the old points
};

// Creates the file with all tables of the code: archive tables with their Dati indexes, TarTable
// with the points (fuel codes with points only), ArcStatus, SensorInfo with its row. One
// transaction: a failure leaves an empty file, which the caller deletes. The litres are stored as
// real numbers rounded to one decimal, never as texts, so they read back the same under any locale.
SensorFileResult CreateSensorDatabase(const std::filesystem::path& file, int code, uint32_t serial,
                                      std::span<const CalibrationPoint> points);
// Replaces the calibration of an existing sensor file (TarTable is created when missing). A
// missing file is kOpenFailed: a calibration alone does not make a sensor file.
CalibrationWriteResult WriteCalibration(const std::filesystem::path& file,
                                        std::span<const CalibrationPoint> points);
// The same inside the caller's transaction, on the sensor file attached to `db` as `schema`.
CalibrationWriteResult WriteCalibrationInto(Connection& db, std::string_view schema,
                                            std::span<const CalibrationPoint> points);

// The set of wanted columns, bit n-1 for parameter n of the code's kind. With `forReports` the
// numbers are RepCodes and each sets the columns its report needs. 0 for a code outside the
// catalogue.
uint16_t ColumnMask(int code, std::span<const int> numbers, bool forReports);

// What a period query selects.
enum class PeriodSelect {
    kRows,  // the records
    // "SELECT COUNT (*)" of the same rows, whatever the mask: a walk through all of them.
    kCount,
    // The rowid of the period's last row in time order less that of its first, plus one: the
    // number of its rows where they were stored in time order, found in two lookups of the index
    // on Dati (named in the query, so that a file without it refuses the query instead of being
    // scanned twice); NULL without rows.
    kRowidSpan,
};

// The SELECT of the records of a period, both bounds included, ordered by Dati: Dati first, then
// the wanted columns of archive `archive` (1 Fuel, 2 Ride, 3 Emer for the codes with several
// tables; any number for the others) in table order. The bounds are Dati texts, bound as ?1 and ?2.
// Empty when there is nothing to read (no such archive, no wanted column of it).
BoundSql PeriodQuery(int code, int archive, uint16_t mask, std::string_view fromDati,
                     std::string_view toDati, PeriodSelect select = PeriodSelect::kRows);

// The analysis thresholds an object needs: "Up, Down, RUp, RDown, FWindow" with a fuel sensor,
// then "PsgInt" with a passenger sensor. Empty when it has neither.
BoundSql ObjConfigQuery(bool hasFuelSensor, bool hasPassengerSensor, int64_t objectId);

// The object's rules of finding refuellings and drains: "Rules", "classic", or no row for the
// default. A main database made before the rules were a choice has no such table until an object
// stores the earlier rules (CreateFuelRulesTable): probe it first.
BoundSql FuelEventsQuery(int64_t objectId);

// The block start learned for the serial (0 or 1); nullopt when none is stored, the table is
// missing or its value is not one of the two.
std::optional<int> ReadBlockStart(Connection& db, int64_t serial);
// Stores it (the table is made when missing), inside the caller's transaction: SQLITE_OK or the
// failed statement's code.
int WriteBlockStart(Connection& db, int64_t serial, int blockStart);

// The serial a sensor file's own SensorInfo row names; -1 when it names none that a sensor can
// have (no row, no whole number, out of range).
int64_t SensorFileSerial(Connection& db);

// Whether the file has a SensorInfo table with a Type column (the files of the program's early
// versions have none). Only prepares: nothing of the file runs.
bool HasSensorInfo(Connection& db);
// The Type of the file's SensorInfo row: SQLITE_OK with `type` set (nullopt when it is not a whole
// number), SQLITE_DONE when there is no row, or the library's code.
int ReadSensorFileType(Connection& db, std::optional<int64_t>& type);

// ---- archive state ----

// One ArcStatus row of a serial: where the reading of archive ArcType stopped.
struct ArchiveState {
    int64_t ArcType = 0;
    int64_t LastRead = 0;    // the write position
    int64_t LastReaded = 0;  // the records left unread
    int64_t OverCnt = 0;     // the wrap count
    bool operator==(const ArchiveState&) const = default;
};

// The serial's ArcStatus rows by archive type: SQLITE_OK or the library's code. With
// `sensorValuesOnly` only the rows whose every value is a whole number a sensor reports (an
// archive 1 to 3, a position and an unread count of 16 bits, a wrap count of 0 to 15): a row
// made up elsewhere would make a reading pass over records or never read the archive again.
int ReadArchiveStates(Connection& db, int64_t serial, std::vector<ArchiveState>& out,
                      bool sensorValuesOnly = false);
// Replaces the serial's row of the state's archive, inside the caller's transaction: SQLITE_OK or
// the failed statement's code.
int StoreArchiveState(Connection& db, int64_t serial, const ArchiveState& state);

// Removes the serial's row of the archive, inside the caller's transaction: the next reading
// then reads the archive as one never read, and stores only the records it does not hold.
// SQLITE_OK or the failed statement's code.
int ForgetArchiveState(Connection& db, int64_t serial, int64_t archive);

// ---- archive rows ----

// The archive table's insert (ArchiveInsertSql), ready to bind ?1.. and run once per row. Empty,
// with *rc set, on failure.
Statement PrepareArchiveInsert(Connection& db, core::ArchiveTable table, int* rc = nullptr);
// The rows of the archive table stored at one time, every column (Dati first): bind the Dati text
// to ?1, step, reset.
Statement PrepareArchiveRowsAt(Connection& db, core::ArchiveTable table, int* rc = nullptr);
// Every row of the archive table, the columns of ArchiveColumns in their order.
Statement SelectArchiveRows(Connection& db, core::ArchiveTable table, int* rc = nullptr);
// The number of rows of the archive table; -1 when it cannot be counted.
int64_t CountArchiveRows(Connection& db, core::ArchiveTable table);

// The newest record time at or before `notAfter` of the code's first table (a full fuel sensor's
// level counts only where its movement was recorded too); nullopt when there is none, the code is
// outside the catalogue or the file cannot be read.
std::optional<core::DateTime> NewestRecordTime(Connection& db, int code, core::DateTime notAfter);
// The same in the sensor file at `file`, opened once, for each of `limits` in their order; nullopt
// when the file cannot be opened.
std::optional<std::vector<std::optional<core::DateTime>>> NewestRecordTimes(
    const std::filesystem::path& file, int code, std::span<const core::DateTime> limits);

// The period query (PeriodQuery) prepared with its bounds. Empty with *rc SQLITE_OK when there is
// nothing to read, empty with the library's code in *rc when it fails.
Statement SelectPeriod(Connection& db, int code, int archive, uint16_t mask,
                       std::string_view fromDati, std::string_view toDati,
                       PeriodSelect select = PeriodSelect::kRows, int* rc = nullptr);
// The period's rows of the archive as counted without reading them: the rowid span
// (PeriodSelect::kRowidSpan), or where the file lacks the index on Dati their count; nullopt when
// neither can be read.
std::optional<int64_t> PeriodRowSpan(Connection& db, int code, int archive, uint16_t mask,
                                     std::string_view fromDati, std::string_view toDati);

// Why a sensor file that an operation could not use is unusable: missing, a folder, a symbolic
// link, no regular file (a named pipe, a device), or a file that is no intact sensor file of the
// program (SQLite's quick check of it fails). None when none of these is so: the failure was the
// operation's own (a full disk, a lock). core::FileProblemText says it in words.
core::FileProblem SensorFileProblem(const std::filesystem::path& file);

// ---- calibration ----

// Results of ReadSensorCalibration.
enum class CalibrationReadResult : int {
    kLoaded = 0,
    // The points could not be read (a read failed, or the table is not one of the program's): the
    // points are empty.
    kUnreadable = 1,
    // More points than a table may hold: the points are the 200 with the lowest raw values.
    kTruncated = 2,
    // The sensor file could not be opened: the points are empty.
    kNoFile = 3,
    // The file has no TarTable (a fuel sensor stored without a calibration): the points are empty.
    kNoTable = 4,
};

// The points of the sensor file's TarTable, sorted by raw value; `points` is emptied first,
// whatever the result. The whole table is read, so that a failure past the 200th point still
// makes it unreadable.
CalibrationReadResult ReadSensorCalibration(Connection& db, std::vector<CalibrationPoint>& points);
// The same from a sensor file, which is opened for the read and closed again.
CalibrationReadResult ReadSensorCalibration(const std::filesystem::path& file,
                                            std::vector<CalibrationPoint>& points);
// What the object editor says of a table that could not be read whole (kUnreadable, kTruncated) or
// of a sensor file that could not be opened (kNoFile), naming the sensor file `file`; empty for
// every other result.
std::string CalibrationReadFault(CalibrationReadResult result, std::string_view serialText,
                                 const std::filesystem::path& file);

}  // namespace tv::store
