#include "exchange/backup.h"

#include <fmt/format.h>

#include <algorithm>

#include "core/translation.h"
#include "store/backup.h"

namespace tv::exchange {
namespace {

namespace fs = std::filesystem;

// A name that stays one folder below Data/Backup and that a backup may have.
bool IsFolderName(std::string_view name) {
    return store::IsBackupName(name) &&
           name.find_first_of(kForbiddenNameCharacters) == std::string_view::npos;
}

}  // namespace

constexpr const char* kRestoredPattern =
    core::TranslateLater("Данные восстановлены из резервной копии ''{}''");

std::string RestoredMessage(std::string_view name) {
    return core::TranslateFormat(kRestoredPattern, name);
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

namespace {

// A failed step of the restore, as the restore tells it.
RestoreResult StepFailure(store::RestoreStepResult rc) {
    return rc == store::RestoreStepResult::kMainFailed ? RestoreResult::kMainFailed
                                                       : RestoreResult::kSensorFailed;
}

}  // namespace

RestoreResult RestoreBackup(const store::DataPaths& paths, std::string_view name,
                            const FileCopier& copy) {
    using enum RestoreResult;
    if (!IsFolderName(name)) return kNoBackup;
    const fs::path backup = paths.backups() / fs::path(std::string(name));
    // A backup that could not give the data back is refused before the live data are touched.
    std::vector<fs::path> backupFiles;
    switch (store::CheckBackup(backup, &backupFiles)) {
        case store::BackupCheck::kUsable:
            break;
        case store::BackupCheck::kIncomplete:
            return kNoBackup;
        case store::BackupCheck::kNewer:
            return kNewerBackup;
        default:  // kDamaged
            return kBadBackup;
    }
    // A restore that a start could neither finish nor roll back keeps its marker and its safety
    // copies: they may be all that is left of the data, and the next start tries again.
    std::error_code ec;
    if (fs::exists(store::RestoreMarker(paths), ec) || ec) return kMainFailed;

    if (const store::RestoreStepResult rc = store::SaveLiveData(paths, copy);
        rc != store::RestoreStepResult::kOk)
        return StepFailure(rc);
    // Killed from here on, the program finishes the restore at its next start, or rolls it back
    // from the safety copies: the marker names the backup until the restore is done or rolled back.
    if (!store::WriteRestoreMarker(paths, name)) {
        store::EndRestore(paths);
        return kMainFailed;
    }
    const store::RestoreStepResult rc =
        store::ReplaceLiveData(paths, backup / "Base.db", backupFiles, copy);
    if (rc == store::RestoreStepResult::kOk) {
        store::EndRestore(paths);
        return kOk;
    }
    // Safety copies that cannot be put back stay with the marker for the next start.
    if (store::PutBackLiveData(paths, copy)) store::EndRestore(paths);
    return StepFailure(rc);
}

std::string RestoreFailedText(std::string_view name, RestoreResult result) {
    if (result == RestoreResult::kBadBackup)
        return core::TranslateFormat(
            "Резервная копия ''{}'' повреждена или не является резервной копией программы.\n"
            "Данные не изменены",
            name);
    if (result == RestoreResult::kNewerBackup)
        return core::TranslateFormat(
            "Резервная копия ''{}'' создана более новой версией программы.\nОбновите программу. "
            "Данные не изменены",
            name);
    return core::Translate(kRestoreFailed);
}

std::string BackupCreateFailedText(store::BackupResult result, const fs::path& failedFile) {
    if (result == store::BackupResult::kDamaged)
        return core::TranslateFormat(
            "Резервная копия не создана: файл {} не является исправной базой данных (не "
            "проходит проверку целостности SQLite), и восстановить из такой копии было бы нельзя",
            failedFile.string());
    if (!failedFile.empty())
        return core::TranslateFormat("{}: файл {}", core::Translate(kBackupCreateFailed),
                                     failedFile.string());
    return core::Translate(kBackupCreateFailed);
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
