#pragma once
// The main database "Data/Base.db": objects, sensors, virtual sensors, chart and report choices,
// analysis thresholds and rules, the schema version and the administrator password digest. The
// records of the sensors live in their own files (sensor_db.h).
#include <filesystem>
#include <string>
#include <string_view>

#include "core/result_code.h"
#include "store/paths.h"

namespace tv::store {

class Connection;

inline constexpr int kDatabaseVersion = 7;
// The digest of the factory administrator password.
inline constexpr std::string_view kFactoryPasswordDigest = "9e07d4b2c5a18f3360de2b7a41c9f058";

// Results of CreateMainDatabase. A file that cannot be opened gives the library's code as the
// result (SQLITE_CANTOPEN, SQLITE_NOTADB...), shown as it is at start-up.
enum class CreateDatabaseResult : int {
    kOk = 0,
    kBeginFailed = 1,
    kStatementFailed = 155,  // a CREATE, the BaseInfo row or the commit
};

// Creates the eight tables at the current version with the factory password digest, in one
// transaction. A file that this call created is removed again when it fails, so that the next
// start creates it afresh instead of finding an empty database.
CreateDatabaseResult CreateMainDatabase(const std::filesystem::path& file);

// ObjFuelRules (ObjID, Rules): the objects whose refuellings and drains are found by the earlier
// rules, one row each with Rules "classic"; no row means the default rules. The table comes with
// a new main database, and into one of version 7 made before it when an object first stores the
// earlier rules, inside that write's transaction: the version stays 7 and no upgrade is asked.
// With it comes the trigger that removes an object's row when its Objects row is deleted, by
// either program. SQLITE_OK (also when both are there already), or the library's code.
int CreateFuelRulesTable(Connection& db);

// Whether the main database has the tables of `version` (1..kDatabaseVersion) with their columns
// as the program reads and writes them: the seven tables with the columns each had at that version,
// in their order. A table may also hold the columns a later version added (the upgrade looks for
// them before it adds them), and ObjFuelRules, when there, its two. Other tables are left alone (an
// older version's archive tables). A file of the program that lost a table or a column would open
// and then fail at every operation.
bool HasMainSchema(Connection& db, int version);

// BaseInfo.Version: 0 when BaseInfo has no row, -1 when the file cannot be opened or read (missing,
// not a database of the program, no BaseInfo).
int ReadDatabaseVersion(const std::filesystem::path& file);

// Writes the program's header over the first 16 bytes when they differ from it, so that a copy
// saved with SQLite's standard header becomes readable. False when the file cannot be opened or
// written; a file shorter than a header is left alone.
bool RepairDatabaseHeader(const std::filesystem::path& file);

// Results of MigrateMainDatabase.
enum class MigrateResult : int {
    kOk = 0,
    kFailed = 1,            // the main database, or a sensor file's commit
    kSensorFileFailed = 2,  // a table or row inside a sensor file
    kSensorOpenFailed = 3,  // a sensor file of the archives move
};

// Upgrades the main database from `fromVersion` (1..6) to the current version in one transaction;
// archives and archive states move into the sensor files on the way. Each step looks first
// whether its change is present, so running it again changes nothing. On failure the main
// database is exactly as it was and every sensor file the upgrade created is deleted again.
MigrateResult MigrateMainDatabase(const DataPaths& paths, int fromVersion);

// 1 when the digest equals the stored one (case-sensitive), 0 when it differs, -1 when the
// database cannot be opened or read.
int CheckAdminPassword(const std::filesystem::path& file, std::string_view digest);

// 1 while the stored digest is still the factory one (no administrator password was chosen yet),
// 0 when another is stored, -1 when the database cannot be read.
int FactoryPasswordInPlace(const std::filesystem::path& file);

// Why a new administrator password typed twice is refused, empty when it is taken.
std::string NewPasswordFault(std::string_view password, std::string_view repeated);

// Results of ChangeAdminPassword.
enum class PasswordChangeResult : int {
    kOk = 0,
    kDatabaseFailed = 1,
    kDigestFailed = 2,
};

// Stores the digest of the new password when `changed` is set (the user typed a new one).
PasswordChangeResult ChangeAdminPassword(const std::filesystem::path& file,
                                         std::string_view newPassword, bool changed);

}  // namespace tv::store
