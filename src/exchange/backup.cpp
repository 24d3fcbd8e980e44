#include "exchange/backup.h"

#include <algorithm>

#include "core/program_folder.h"
#include "store/backup.h"
#include "store/sqlite.h"

namespace tv::exchange {
namespace {

namespace fs = std::filesystem;

// A name that stays one folder below Data/Backup.
bool IsFolderName(std::string_view name) {
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of(kForbiddenNameCharacters) == std::string_view::npos;
}

// The files (not folders) of a folder; false when it cannot be listed.
bool FilesOf(const fs::path& folder, std::vector<fs::path>& out) {
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_regular_file() && !store::IsCompanionFile(it->path())) out.push_back(it->path());
    return !ec;
}

}  // namespace

std::string RestoredText(std::string_view name) {
    return "Данные восстановлены из резервной копии ''" + std::string(name) + "''";
}

std::string CleanBackupName(std::string_view name, bool* removed) {
    std::string clean;
    for (const char c : name)
        if (kForbiddenNameCharacters.find(c) == std::string_view::npos) clean += c;
    if (removed) *removed = clean.size() != name.size();
    return clean;
}

std::vector<std::string> ListBackups(const store::DataPaths& paths) {
    std::vector<std::string> names;
    std::error_code ec;
    // A folder whose name no backup may have (a backup being made) is no backup to offer.
    for (fs::directory_iterator it(paths.backups(), ec), end; !ec && it != end; it.increment(ec))
        if (std::string name = it->path().filename().string(); IsFolderName(name))
            names.push_back(std::move(name));
    std::sort(names.begin(), names.end());
    return names;
}

fs::path RestoreSafetyFolder(const store::DataPaths& paths) {
    return paths.programFolder / core::kTmpFolder / "Restore";
}

int RestoreBackup(const store::DataPaths& paths, std::string_view name, const FileCopier& copy) {
    if (!IsFolderName(name)) return kRestoreNoBackup;
    const fs::path backup = paths.backups() / fs::path(std::string(name));
    std::error_code ec;
    // A backup that could not give the data back is refused before the live data are touched.
    std::vector<fs::path> backupFiles;
    if (!fs::is_directory(backup, ec) || !fs::is_regular_file(backup / "Base.db", ec) ||
        !fs::is_directory(backup / "Sensors", ec) || !FilesOf(backup / "Sensors", backupFiles))
        return kRestoreNoBackup;

    const fs::path safety = RestoreSafetyFolder(paths);
    fs::remove_all(safety, ec);
    fs::create_directories(safety / "Sensors", ec);
    if (ec) return kRestoreMainFailed;
    struct Cleanup {
        fs::path folder;
        ~Cleanup() {
            std::error_code e;
            fs::remove_all(folder, e);
        }
    } cleanup{safety};
    // Killed from here on, the program finishes the restore at its next start: the marker names
    // the backup until the restore is done or rolled back.
    if (!store::WriteRestoreMarker(paths, name)) return kRestoreMainFailed;
    struct MarkerGone {
        fs::path marker;
        ~MarkerGone() {
            std::error_code e;
            fs::remove(marker, e);
        }
    } markerGone{store::RestoreMarker(paths)};

    const fs::path liveMain = paths.mainDatabase();
    const fs::path safeMain = safety / "Base.db";
    if (!copy(liveMain, safeMain)) return kRestoreMainFailed;
    auto restoreMain = [&] { copy(safeMain, liveMain); };
    if (!copy(backup / "Base.db", liveMain)) {
        restoreMain();
        return kRestoreMainFailed;
    }

    std::vector<fs::path> liveFiles;
    bool saved = FilesOf(paths.sensors(), liveFiles);
    for (size_t i = 0; saved && i < liveFiles.size(); ++i)
        saved = copy(liveFiles[i], safety / "Sensors" / liveFiles[i].filename());
    // Puts the live sensor files back as they were: whatever came from the backup goes first.
    auto restoreSensors = [&] {
        core::EmptyFolder(paths.sensors());
        std::vector<fs::path> safe;
        FilesOf(safety / "Sensors", safe);
        for (const fs::path& file : safe) copy(file, paths.sensors() / file.filename());
    };
    if (!saved) {
        restoreMain();
        return kRestoreSensorFailed;
    }
    if (!core::EmptyFolder(paths.sensors())) {
        restoreSensors();
        restoreMain();
        return kRestoreSensorFailed;
    }
    for (const fs::path& file : backupFiles)
        if (!copy(file, paths.sensors() / file.filename())) {
            restoreSensors();
            restoreMain();
            return kRestoreSensorFailed;
        }
    return 0;
}

bool DeleteBackup(const store::DataPaths& paths, std::string_view name) {
    if (!IsFolderName(name)) return false;
    const fs::path backup = paths.backups() / fs::path(std::string(name));
    std::error_code ec;
    if (!fs::exists(backup, ec)) return false;
    fs::remove_all(backup, ec);
    return !ec;
}

}  // namespace tv::exchange
