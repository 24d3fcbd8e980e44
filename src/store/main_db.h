#pragma once
// The main database "Data/Base.db": objects, sensors, virtual sensors, chart and report choices,
// analysis thresholds and rules, the schema version and the administrator password digest. The
// records of the sensors live in their own files (sensor_db.h).
#include <filesystem>
#include <string>
#include <string_view>

#include "store/paths.h"

namespace tv::store {

class Connection;

inline constexpr int kDatabaseVersion = 7;
// The digest of the factory administrator password.
inline constexpr std::string_view kFactoryPasswordDigest = "9e07d4b2c5a18f3360de2b7a41c9f058";

// Results of CreateMainDatabase besides 0 and the library's code of a failed open.
inline constexpr int kCreateBeginFailed = 1;
inline constexpr int kCreateStatementFailed = 155;  // a CREATE, the BaseInfo row or the commit

// Creates the eight tables at the current version with the factory password digest, in one
// transaction. 0; the library's code when the file cannot be opened; kCreateBeginFailed;
// kCreateStatementFailed. A file that this call created is removed again when it fails, so that
// the next start creates it afresh instead of finding an empty database.
int CreateMainDatabase(const std::filesystem::path& file);

// ObjFuelRules (ObjID, Rules): the objects whose refuellings and drains are found by the earlier
// rules, one row each with Rules "classic"; no row means the default rules. The table comes with
// a new main database, and into one of version 7 made before it when an object first stores the
// earlier rules, inside that write's transaction: the version stays 7 and no upgrade is asked.
// With it comes the trigger that removes an object's row when its Objects row is deleted, by
// either program. SQLITE_OK (also when both are there already), or the library's code.
int CreateFuelRulesTable(Connection& db);

// BaseInfo.Version: 0 when BaseInfo has no row, -1 when the file cannot be opened or read (missing,
// not a database of the program, no BaseInfo).
int ReadDatabaseVersion(const std::filesystem::path& file);

// Writes the program's header over the first 16 bytes when they differ from it, so that a copy
// saved with SQLite's standard header becomes readable. False when the file cannot be opened or
// written; a file shorter than a header is left alone.
bool RepairDatabaseHeader(const std::filesystem::path& file);

// Results of MigrateMainDatabase (0 is success).
inline constexpr int kMigrateFailed = 1;            // the main database, or a sensor file's commit
inline constexpr int kMigrateSensorFileFailed = 2;  // a table or row inside a sensor file
inline constexpr int kMigrateSensorOpenFailed = 3;  // a sensor file of the archives move

// Upgrades the main database from `fromVersion` (1..6) to the current version in one transaction;
// archives and archive states move into the sensor files on the way. Each step looks first
// whether its change is present, so running it again changes nothing. On failure the main
// database is exactly as it was and every sensor file the upgrade created is deleted again.
int MigrateMainDatabase(const DataPaths& paths, int fromVersion);

// 1 when the digest equals the stored one (case-sensitive), 0 when it differs, -1 when the
// database cannot be opened or read.
int CheckAdminPassword(const std::filesystem::path& file, std::string_view digest);

// 1 while the stored digest is still the factory one (no administrator password was chosen yet),
// 0 when another is stored, -1 when the database cannot be read.
int FactoryPasswordInPlace(const std::filesystem::path& file);

// Why a new administrator password typed twice is refused, empty when it is taken.
std::string NewPasswordFault(std::string_view password, std::string_view repeated);

// Results of ChangeAdminPassword (0 is success).
inline constexpr int kPasswordDatabaseFailed = 1;
inline constexpr int kPasswordDigestFailed = 2;

// Stores the digest of the new password when `changed` is set (the user typed a new one).
int ChangeAdminPassword(const std::filesystem::path& file, std::string_view newPassword,
                        bool changed);

}  // namespace tv::store
