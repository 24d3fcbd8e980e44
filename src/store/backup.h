#pragma once
// Copies of the program's data: the main database and every sensor file.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/result_code.h"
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

// The hidden folder of a backup being made is "." + name + kPartialBackupSuffix, and a folder name
// holds at most NAME_MAX (255) bytes: a longer backup name could never be made.
inline constexpr std::string_view kPartialBackupSuffix = ":part";
inline constexpr size_t kMaxBackupNameBytes = 255 - 1 - kPartialBackupSuffix.size();

// A name a backup may have: one folder name (not empty, ".", "..", no slash), no control
// character (Restore.pending and the messages hold the name as one line of text), at most
// kMaxBackupNameBytes bytes of UTF-8, and not the name of a backup being made.
bool HasControlCharacter(std::string_view text);
bool IsBackupName(std::string_view name);

// Results of CreateBackup.
enum class BackupResult : int {
    kOk = 0,
    kFolderFailed = 1,  // the backup folder or its "Sensors" folder
    kMainFailed = 2,    // the copy of Base.db
    kSensorFailed = 3,  // the copy of a sensor file
    kDamaged = 4,       // a database of the data that fails SQLite's check: a backup holding it
                        // would be refused at its restore
};

// Data/Backup/<name> with a copy of Base.db and a "Sensors" folder with a copy of every file of
// Data/Sensors. A name whose folder exists already, or that IsBackupName refuses, is
// kFolderFailed, and nothing is written. Rollback journals are not copied: the copies are
// consistent databases without them. Every database is checked as it is copied, as CheckBackup
// checks it before a restore: a damaged one is kDamaged and `failedFile` (when given) gets the live
// file, so that what is made always restores. The copy is made in PartialBackupFolder and renamed
// to its name once whole; on a failure it is removed, so a backup either exists whole or not at
// all.
BackupResult CreateBackup(const DataPaths& paths, std::string_view name,
                          std::filesystem::path* failedFile = nullptr);

// Where CreateBackup builds the backup `name` before it takes its name: a hidden folder of
// Data/Backup (the same file system, so the rename is one step) whose name ends in a character no
// backup name may contain.
std::filesystem::path PartialBackupFolder(const DataPaths& paths, std::string_view name);
// Removes what a killed CreateBackup left; run at start-up. False if some could not be removed.
bool RemovePartialBackups(const DataPaths& paths);

// What CheckBackup finds.
enum class BackupCheck : int {
    kUsable = 0,      // a backup that can give the data back
    kIncomplete = 1,  // no Base.db or no Sensors folder
    kDamaged = 2,     // a file that is no intact database of the program
    kNewer = 3,       // Base.db of a version newer than the program's
};

// Reads every database of the backup folder and changes nothing. Base.db must be a database of
// the program (its own header, a BaseInfo version from 1 to kDatabaseVersion) that passes
// SQLite's integrity check; so must every ".db" file of Sensors. Every entry of Sensors must be a
// regular file: a link could point anywhere, and a restore copies what it finds. Other files
// (notes beside the sensor files) are copied as they are, as CreateBackup copied them. `files`
// (when given) gets the files a restore copies into Data/Sensors.
BackupCheck CheckBackup(const std::filesystem::path& folder,
                        std::vector<std::filesystem::path>* files = nullptr);

// Copies every file a restore needs; the restore's tests put a failing one in its place.
using FileCopier =
    std::function<bool(const std::filesystem::path& from, const std::filesystem::path& to)>;

// A restore in progress: the file names the backup being put in place of the live data. It is
// written once the safety copies are whole and before the first live file changes, and removed
// once the restore is done or rolled back, so a program killed in between finds it at the next
// start.
std::filesystem::path RestoreMarker(const DataPaths& paths);
bool WriteRestoreMarker(const DataPaths& paths, std::string_view backupName);
// The backup the marker names; nullopt when there is no marker or it names no backup (a name with
// a control character is refused whole rather than cut at it).
std::optional<std::string> ReadRestoreMarker(const DataPaths& paths);

// Where a restore keeps the live data until it is done or rolled back: Data/Restore.safe, with
// Base.db and a Sensors folder. It lies outside Tmp, which a start empties, so that a start that
// finds a restore killed half-way still has them. It is made whole under a ".part" name and renamed
// before the marker is written: whenever the marker exists, the safety copies are complete.
std::filesystem::path RestoreSafetyFolder(const DataPaths& paths);

// Results of the steps of a restore (SaveLiveData, ReplaceLiveData).
enum class RestoreStepResult : int {
    kOk = 0,
    kMainFailed = 1,    // the main database
    kSensorFailed = 2,  // a sensor file
};

// Makes RestoreSafetyFolder hold a copy of the live data; the live data are only read. On a
// failure nothing of it stays.
RestoreStepResult SaveLiveData(const DataPaths& paths, const FileCopier& copy);
// Puts `mainDatabase` in place of the live main database and `sensorFiles` in place of everything
// in Data/Sensors.
RestoreStepResult ReplaceLiveData(const DataPaths& paths, const std::filesystem::path& mainDatabase,
                                  const std::vector<std::filesystem::path>& sensorFiles,
                                  const FileCopier& copy);
// Puts the safety copies back in place of the live data: true on success.
bool PutBackLiveData(const DataPaths& paths, const FileCopier& copy);
// The end of a restore, done or rolled back: the marker goes first, then the safety copies.
void EndRestore(const DataPaths& paths);

// Finishes a restore that a killed program left half done: the backup named by the marker is
// checked and copied over the main database and the sensor files once more. When that cannot be
// done (the backup is gone or damaged, a copy fails), the safety copies are put back instead.
// Either way the marker and the safety copies go; safety copies without a marker (a restore killed
// before it changed anything) just go. Run before the main database is opened and before Tmp is
// emptied. With kStuck (neither could be done) the marker and the safety copies stay and the next
// start tries again (the backup's files are only ever read).
enum class InterruptedRestore : int {
    kFinished = 0,  // also when there was nothing to finish
    kStuck = 1,
    kRolledBack = 2,  // the live data are as they were before the restore
};
InterruptedRestore FinishInterruptedRestore(const DataPaths& paths);

}  // namespace tv::store
