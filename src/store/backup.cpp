#include "store/backup.h"

#include <fstream>
#include <iterator>
#include <vector>

#include "core/program_folder.h"
#include "store/main_db.h"
#include "store/sqlite.h"

namespace tv::store {
namespace {

namespace fs = std::filesystem;

bool EndsWith(const std::string& s, std::string_view tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

bool HasControlCharacter(std::string_view text) {
    // UTF-8 puts no byte below 0x80 into a multi-byte character, so a byte look is enough.
    for (const char c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return true;
    return false;
}

bool IsBackupName(std::string_view name) {
    return !name.empty() && name != "." && name != ".." &&
           name.find('/') == std::string_view::npos && !HasControlCharacter(name) &&
           name.size() <= kMaxBackupNameBytes && !EndsWith(std::string(name), kPartialBackupSuffix);
}

bool IsCompanionFile(const fs::path& file) {
    const std::string name = file.filename().string();
    return EndsWith(name, "-journal") || EndsWith(name, "-wal") || EndsWith(name, "-shm");
}

bool CopyDataFile(const fs::path& from, const fs::path& to) {
    const int rc = CopyDatabaseFile(from, to);
    if (rc == SQLITE_OK) return true;
    if (rc != SQLITE_NOTADB) return false;
    std::error_code ec;
    return fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec) && !ec;
}

int CopyDatabaseFile(const fs::path& from, const fs::path& to) {
    Connection source;
    if (const int rc = source.open(from, OpenMode::kExisting); rc != SQLITE_OK) return rc;
    std::error_code ec;
    fs::remove(to, ec);
    fs::remove(to.string() + "-journal", ec);
    Connection target;
    if (const int rc = target.open(to); rc != SQLITE_OK) return rc;
    sqlite3_backup* backup = sqlite3_backup_init(target.handle(), "main", source.handle(), "main");
    if (!backup) return sqlite3_errcode(target.handle());
    const int rc = sqlite3_backup_step(backup, -1);
    const int finish = sqlite3_backup_finish(backup);
    return rc == SQLITE_DONE ? finish : rc;
}

fs::path PartialBackupFolder(const DataPaths& paths, std::string_view name) {
    return paths.backups() / ("." + std::string(name) + std::string(kPartialBackupSuffix));
}

bool RemovePartialBackups(const DataPaths& paths) {
    std::vector<fs::path> partial;
    std::error_code ec;
    for (fs::directory_iterator it(paths.backups(), ec), end; !ec && it != end; it.increment(ec))
        if (EndsWith(it->path().filename().string(), kPartialBackupSuffix))
            partial.push_back(it->path());
    bool removed = !ec;
    for (const fs::path& folder : partial) {
        fs::remove_all(folder, ec);
        removed = removed && !ec;
    }
    return removed;
}

namespace {

// True for a database of the program that SQLite finds intact; `version` (when given) gets its
// BaseInfo version. Opened as a file from elsewhere: only read, its schema not trusted.
bool IsIntactDatabase(const fs::path& file, int* version) {
    Connection db;
    if (db.open(file, OpenMode::kForeign) != SQLITE_OK) return false;
    {
        Statement check = db.prepare("PRAGMA integrity_check;");
        if (!check || check.step() != SQLITE_ROW || check.columnText(0) != "ok" ||
            check.step() != SQLITE_DONE)
            return false;
    }
    if (!version) return true;
    Statement info = db.prepare("SELECT * FROM BaseInfo;");
    if (!info || info.step() != SQLITE_ROW || info.columnCount() < 1) return false;
    *version = static_cast<int>(info.columnInt(0));
    info = {};
    // A database of ours that lost a table or a column would be restored and then fail at every
    // operation: the tables of its version must be there as the program reads them. A version
    // newer than ours is told apart by the caller, whatever its tables.
    return *version > kDatabaseVersion || (*version >= 1 && HasMainSchema(db, *version));
}

bool IsRegularFile(const fs::path& file) {
    std::error_code ec;
    return fs::symlink_status(file, ec).type() == fs::file_type::regular;
}

BackupResult CopyDataInto(const DataPaths& paths, const fs::path& folder, fs::path* failedFile) {
    using enum BackupResult;
    const auto failed = [&](BackupResult rc, const fs::path& file) {
        if (failedFile) *failedFile = file;
        return rc;
    };
    std::error_code ec;
    if (!fs::create_directory(folder, ec) || ec) return kFolderFailed;
    // Each copy passes SQLite's own check, as a restore checks it, so that no backup is made that
    // a restore would refuse as damaged. (The main database's version is the start's to judge: an
    // old one is backed up before its upgrade.)
    if (!CopyDataFile(paths.mainDatabase(), folder / "Base.db"))
        return failed(kMainFailed, paths.mainDatabase());
    if (!IsIntactDatabase(folder / "Base.db", nullptr))
        return failed(kDamaged, paths.mainDatabase());
    if (!fs::create_directory(folder / "Sensors", ec) || ec) return kFolderFailed;

    std::vector<fs::path> files;
    for (fs::directory_iterator it(paths.sensors(), ec), end; !ec && it != end; it.increment(ec))
        if (it->is_regular_file() && !IsCompanionFile(it->path())) files.push_back(it->path());
    if (ec) return failed(kSensorFailed, paths.sensors());
    for (const fs::path& file : files) {
        const fs::path copy = folder / "Sensors" / file.filename();
        if (!CopyDataFile(file, copy)) return failed(kSensorFailed, file);
        if (file.extension() == ".db" && !IsIntactDatabase(copy, nullptr))
            return failed(kDamaged, file);
    }
    return kOk;
}

}  // namespace

BackupResult CreateBackup(const DataPaths& paths, std::string_view name, fs::path* failedFile) {
    using enum BackupResult;
    if (!IsBackupName(name)) return kFolderFailed;
    const fs::path folder = paths.backups() / fs::path(std::string(name));
    std::error_code ec;
    // A name in use is refused before anything is written: the backup under it stays whole.
    if (fs::exists(folder, ec) || ec) return kFolderFailed;

    // The copy is made under a name no backup can have and takes its own name only when it is
    // whole, so a program killed half-way never leaves a backup that lacks files and looks done.
    const fs::path partial = PartialBackupFolder(paths, name);
    fs::remove_all(partial, ec);
    BackupResult rc = CopyDataInto(paths, partial, failedFile);
    if (rc == kOk) {
        // rename() would put a folder in place of an empty one made meanwhile under the name.
        if (fs::exists(folder, ec) || ec)
            rc = kFolderFailed;
        else
            fs::rename(partial, folder, ec);
        if (rc == kOk && ec) rc = kFolderFailed;
    }
    if (rc != kOk) fs::remove_all(partial, ec);
    return rc;
}

fs::path RestoreMarker(const DataPaths& paths) {
    return paths.data() / "Restore.pending";
}

bool WriteRestoreMarker(const DataPaths& paths, std::string_view backupName) {
    const fs::path marker = RestoreMarker(paths);
    const fs::path part = marker.string() + ".part";
    {
        std::ofstream out(part, std::ios::binary | std::ios::trunc);
        out << backupName;
        out.flush();
        if (!out) return false;
    }
    std::error_code ec;
    fs::rename(part, marker, ec);
    return !ec;
}

std::optional<std::string> ReadRestoreMarker(const DataPaths& paths) {
    std::ifstream in(RestoreMarker(paths), std::ios::binary);
    if (!in) return std::nullopt;
    std::string name((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad() || !IsBackupName(name)) return std::nullopt;
    return name;
}

BackupCheck CheckBackup(const fs::path& folder, std::vector<fs::path>* files) {
    using enum BackupCheck;
    std::error_code ec;
    const fs::path base = folder / "Base.db";
    const fs::path sensors = folder / "Sensors";
    if (!fs::is_regular_file(base, ec) || !fs::is_directory(sensors, ec)) return kIncomplete;
    if (!IsRegularFile(base) || fs::is_symlink(sensors, ec)) return kDamaged;
    int version = 0;
    if (!IsIntactDatabase(base, &version) || version < 1) return kDamaged;
    if (version > kDatabaseVersion) return kNewer;

    std::vector<fs::path> found;
    for (fs::directory_iterator it(sensors, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path file = it->path();
        if (!IsRegularFile(file)) return kDamaged;
        if (IsCompanionFile(file)) continue;
        if (file.extension() == ".db" && !IsIntactDatabase(file, nullptr)) return kDamaged;
        found.push_back(file);
    }
    if (ec) return kDamaged;
    if (files) *files = std::move(found);
    return kUsable;
}

fs::path RestoreSafetyFolder(const DataPaths& paths) {
    return paths.data() / "Restore.safe";
}

namespace {

fs::path PartialSafetyFolder(const DataPaths& paths) {
    return RestoreSafetyFolder(paths).string() + ".part";
}

// The files (not folders, not SQLite's companions) of a folder; false when it cannot be listed.
bool FilesOf(const fs::path& folder, std::vector<fs::path>& out) {
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_regular_file() && !IsCompanionFile(it->path())) out.push_back(it->path());
    return !ec;
}

void RemoveSafetyCopies(const DataPaths& paths) {
    std::error_code ec;
    fs::remove_all(PartialSafetyFolder(paths), ec);
    fs::remove_all(RestoreSafetyFolder(paths), ec);
}

}  // namespace

RestoreStepResult SaveLiveData(const DataPaths& paths, const FileCopier& copy) {
    using enum RestoreStepResult;
    RemoveSafetyCopies(paths);
    const fs::path part = PartialSafetyFolder(paths);
    std::error_code ec;
    fs::create_directories(part / "Sensors", ec);
    RestoreStepResult rc = ec ? kMainFailed : kOk;
    if (rc == kOk && !copy(paths.mainDatabase(), part / "Base.db")) rc = kMainFailed;
    std::vector<fs::path> live;
    if (rc == kOk && !FilesOf(paths.sensors(), live)) rc = kSensorFailed;
    for (size_t i = 0; rc == kOk && i < live.size(); ++i)
        if (!copy(live[i], part / "Sensors" / live[i].filename())) rc = kSensorFailed;
    // Only a whole set of copies takes the name a start rolls back from.
    if (rc == kOk) {
        fs::rename(part, RestoreSafetyFolder(paths), ec);
        if (ec) rc = kMainFailed;
    }
    if (rc != kOk) RemoveSafetyCopies(paths);
    return rc;
}

RestoreStepResult ReplaceLiveData(const DataPaths& paths, const fs::path& mainDatabase,
                                  const std::vector<fs::path>& sensorFiles,
                                  const FileCopier& copy) {
    using enum RestoreStepResult;
    if (!copy(mainDatabase, paths.mainDatabase())) return kMainFailed;
    std::error_code ec;
    fs::remove(paths.mainDatabase().string() + "-journal", ec);
    if (!core::EmptyFolder(paths.sensors())) return kSensorFailed;
    for (const fs::path& file : sensorFiles)
        if (!copy(file, paths.sensors() / file.filename())) return kSensorFailed;
    return kOk;
}

bool PutBackLiveData(const DataPaths& paths, const FileCopier& copy) {
    const fs::path safety = RestoreSafetyFolder(paths);
    std::vector<fs::path> files;
    std::error_code ec;
    if (!fs::is_regular_file(safety / "Base.db", ec) || !FilesOf(safety / "Sensors", files))
        return false;
    return ReplaceLiveData(paths, safety / "Base.db", files, copy) == RestoreStepResult::kOk;
}

void EndRestore(const DataPaths& paths) {
    // The marker first: safety copies without it are only left-overs, while a marker without its
    // safety copies would leave a start nothing to roll back to.
    std::error_code ec;
    fs::remove(RestoreMarker(paths), ec);
    RemoveSafetyCopies(paths);
}

InterruptedRestore FinishInterruptedRestore(const DataPaths& paths) {
    using enum InterruptedRestore;
    std::error_code ec;
    if (!fs::exists(RestoreMarker(paths), ec)) {
        if (!ec) RemoveSafetyCopies(paths);
        return kFinished;
    }
    if (const std::optional<std::string> name = ReadRestoreMarker(paths)) {
        const fs::path backup = paths.backups() / fs::path(*name);
        std::vector<fs::path> files;
        if (CheckBackup(backup, &files) == BackupCheck::kUsable &&
            ReplaceLiveData(paths, backup / "Base.db", files, CopyDataFile) ==
                RestoreStepResult::kOk) {
            EndRestore(paths);
            return kFinished;
        }
    }
    if (!PutBackLiveData(paths, CopyDataFile)) return kStuck;
    EndRestore(paths);
    return kRolledBack;
}

}  // namespace tv::store
