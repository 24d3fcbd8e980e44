#include "store/backup.h"

#include <fstream>
#include <vector>

#include "core/program_folder.h"
#include "store/sqlite.h"

namespace tv::store {
namespace {

namespace fs = std::filesystem;

bool EndsWith(const std::string& s, std::string_view tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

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

int CopyDataInto(const DataPaths& paths, const fs::path& folder) {
    std::error_code ec;
    if (!fs::create_directory(folder, ec) || ec) return kBackupFolderFailed;
    if (!CopyDataFile(paths.mainDatabase(), folder / "Base.db")) return kBackupMainFailed;
    if (!fs::create_directory(folder / "Sensors", ec) || ec) return kBackupFolderFailed;

    std::vector<fs::path> files;
    for (fs::directory_iterator it(paths.sensors(), ec), end; !ec && it != end; it.increment(ec))
        if (it->is_regular_file() && !IsCompanionFile(it->path())) files.push_back(it->path());
    if (ec) return kBackupSensorFailed;
    for (const fs::path& file : files)
        if (!CopyDataFile(file, folder / "Sensors" / file.filename())) return kBackupSensorFailed;
    return 0;
}

}  // namespace

int CreateBackup(const DataPaths& paths, std::string_view name) {
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string_view::npos ||
        EndsWith(std::string(name), kPartialBackupSuffix))
        return kBackupFolderFailed;
    const fs::path folder = paths.backups() / fs::path(std::string(name));
    std::error_code ec;
    // A name in use is refused before anything is written: the backup under it stays whole.
    if (fs::exists(folder, ec) || ec) return kBackupFolderFailed;

    // The copy is made under a name no backup can have and takes its own name only when it is
    // whole, so a program killed half-way never leaves a backup that lacks files and looks done.
    const fs::path partial = PartialBackupFolder(paths, name);
    fs::remove_all(partial, ec);
    int rc = CopyDataInto(paths, partial);
    if (rc == 0) {
        // rename() would put a folder in place of an empty one made meanwhile under the name.
        if (fs::exists(folder, ec) || ec)
            rc = kBackupFolderFailed;
        else
            fs::rename(partial, folder, ec);
        if (rc == 0 && ec) rc = kBackupFolderFailed;
    }
    if (rc != 0) fs::remove_all(partial, ec);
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

int FinishInterruptedRestore(const DataPaths& paths) {
    const fs::path marker = RestoreMarker(paths);
    std::error_code ec;
    if (!fs::exists(marker, ec)) return 0;
    std::string name;
    {
        std::ifstream in(marker, std::ios::binary);
        std::getline(in, name);
    }
    const fs::path backup = paths.backups() / fs::path(name);
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos ||
        !fs::is_regular_file(backup / "Base.db", ec) || !fs::is_directory(backup / "Sensors", ec))
        return 1;
    std::vector<fs::path> files;
    for (fs::directory_iterator it(backup / "Sensors", ec), end; !ec && it != end; it.increment(ec))
        if (it->is_regular_file() && !IsCompanionFile(it->path())) files.push_back(it->path());
    if (ec || !CopyDataFile(backup / "Base.db", paths.mainDatabase())) return 1;
    fs::remove(paths.mainDatabase().string() + "-journal", ec);
    if (!core::EmptyFolder(paths.sensors())) return 1;
    for (const fs::path& file : files)
        if (!CopyDataFile(file, paths.sensors() / file.filename())) return 1;
    fs::remove(marker, ec);
    return 0;
}

}  // namespace tv::store
