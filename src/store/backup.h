#pragma once
// Copies of the program's data: the main database and every sensor file.
#include <filesystem>
#include <string_view>

#include "store/paths.h"

namespace tv::store {

// Copies a database file through SQLite's online backup, so that a copy taken while another
// thread writes the file is still a consistent database; the target is replaced. SQLITE_OK or the
// library's code (SQLITE_NOTADB when the source is not a database of the program).
int CopyDatabaseFile(const std::filesystem::path& from, const std::filesystem::path& to);

// A database through CopyDatabaseFile, any other file byte for byte: true on success.
bool CopyDataFile(const std::filesystem::path& from, const std::filesystem::path& to);

// What SQLite keeps beside a database while it writes it ("-journal", "-wal", "-shm"): never
// copied, since the copies are whole databases without them.
bool IsCompanionFile(const std::filesystem::path& file);

// Results of CreateBackup (0 is success).
inline constexpr int kBackupFolderFailed = 1;  // the backup folder or its "Sensors" folder
inline constexpr int kBackupMainFailed = 2;    // the copy of Base.db
inline constexpr int kBackupSensorFailed = 3;  // the copy of a sensor file

// Data/Backup/<name> with a copy of Base.db and a "Sensors" folder with a copy of every file of
// Data/Sensors. A name whose folder exists already is kBackupFolderFailed, and that folder is left
// as it is. Rollback journals are not copied: the copies are consistent databases without
// them. The copy is made in PartialBackupFolder and renamed to its name once whole; on a failure
// it is removed, so a backup either exists whole or not at all. A name that is not a single folder
// name (empty, ".", "..", with a slash) is kBackupFolderFailed.
int CreateBackup(const DataPaths& paths, std::string_view name);

// Where CreateBackup builds the backup `name` before it takes its name: a hidden folder of
// Data/Backup (the same file system, so the rename is one step) whose name ends in a character no
// backup name may contain.
inline constexpr std::string_view kPartialBackupSuffix = ":part";
std::filesystem::path PartialBackupFolder(const DataPaths& paths, std::string_view name);
// Removes what a killed CreateBackup left; run at start-up. False if some could not be removed.
bool RemovePartialBackups(const DataPaths& paths);

// A restore in progress: the file names the backup being put in place of the live data. It is
// written before the first live file changes and removed once the restore is done or rolled back,
// so a program killed in between finds it at the next start.
std::filesystem::path RestoreMarker(const DataPaths& paths);
bool WriteRestoreMarker(const DataPaths& paths, std::string_view backupName);

// Finishes a restore that a killed program left half done: the backup named by the marker is
// copied over the main database and the sensor files once more, and the marker goes. Run before
// the main database is opened. 0 when there was nothing to finish or it is finished; otherwise
// the marker stays and the next start tries again (the backup's files are only ever read).
int FinishInterruptedRestore(const DataPaths& paths);

}  // namespace tv::store
