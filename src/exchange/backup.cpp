#include "exchange/backup.h"

#include <algorithm>

#include "store/backup.h"
#include "store/sqlite.h"

namespace tv::exchange {
namespace {

namespace fs = std::filesystem;

// A name that stays one folder below Data/Backup and that a backup may have.
bool IsFolderName(std::string_view name) {
    return store::IsBackupName(name) &&
           name.find_first_of(kForbiddenNameCharacters) == std::string_view::npos;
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

static_assert(store::kMaxBackupNameBytes == 249, "kNameTooLong names the longest name");

std::string_view BackupNameProblem(std::string_view name) {
    if (store::HasControlCharacter(name)) return kControlCharacterInName;
    if (name.size() > store::kMaxBackupNameBytes) return kNameTooLong;
    return {};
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

int RestoreBackup(const store::DataPaths& paths, std::string_view name, const FileCopier& copy) {
    if (!IsFolderName(name)) return kRestoreNoBackup;
    const fs::path backup = paths.backups() / fs::path(std::string(name));
    // A backup that could not give the data back is refused before the live data are touched.
    std::vector<fs::path> backupFiles;
    switch (store::CheckBackup(backup, &backupFiles)) {
        case 0:
            break;
        case store::kBackupIncomplete:
            return kRestoreNoBackup;
        case store::kBackupNewer:
            return kRestoreNewerBackup;
        default:
            return kRestoreBadBackup;
    }
    // A restore that a start could neither finish nor roll back keeps its marker and its safety
    // copies: they may be all that is left of the data, and the next start tries again.
    std::error_code ec;
    if (fs::exists(store::RestoreMarker(paths), ec) || ec) return kRestoreMainFailed;

    if (const int rc = store::SaveLiveData(paths, copy); rc != 0)
        return rc == store::kRestoreStepMain ? kRestoreMainFailed : kRestoreSensorFailed;
    // Killed from here on, the program finishes the restore at its next start, or rolls it back
    // from the safety copies: the marker names the backup until the restore is done or rolled back.
    if (!store::WriteRestoreMarker(paths, name)) {
        store::EndRestore(paths);
        return kRestoreMainFailed;
    }
    const int rc = store::ReplaceLiveData(paths, backup / "Base.db", backupFiles, copy);
    if (rc == 0) {
        store::EndRestore(paths);
        return 0;
    }
    // Safety copies that cannot be put back stay with the marker for the next start.
    if (store::PutBackLiveData(paths, copy)) store::EndRestore(paths);
    return rc == store::kRestoreStepMain ? kRestoreMainFailed : kRestoreSensorFailed;
}

std::string RestoreFailedText(std::string_view name, int result) {
    const std::string quoted = "''" + std::string(name) + "''";
    if (result == kRestoreBadBackup)
        return "Резервная копия " + quoted +
               " повреждена или не является резервной копией программы.\n"
               "Данные не изменены";
    if (result == kRestoreNewerBackup)
        return "Резервная копия " + quoted +
               " создана более новой версией программы.\nОбновите программу. Данные не изменены";
    return std::string(kRestoreFailed);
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
