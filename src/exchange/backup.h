#pragma once
// Backups of all data (the main database and every sensor file) as named folders under
// Data/Backup, their restore and their deletion.
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/result_code.h"
#include "core/translation.h"
#include "store/backup.h"
#include "store/paths.h"

namespace tv::exchange {

// The characters a backup name may not hold, and the balloon that says so. The texts below are
// source texts of the catalogue, translated where they are shown.
inline constexpr std::string_view kForbiddenNameCharacters = "\\/:*?\"<>|";
inline constexpr std::string_view kForbiddenNameHint =
    core::TranslateLater("Имя не может содержать символов:");
inline constexpr std::string_view kForbiddenNameList = "\\, /, :, *, ?, \", <, >, |";
// What BackupNameProblem says of a name the cleaning leaves that still cannot be a backup's.
inline constexpr std::string_view kControlCharacterInName = core::TranslateLater(
    "Имя не может содержать управляющих символов (перевод строки, табуляцию и т. п.)");
inline constexpr std::string_view kNameTooLong = core::TranslateLater(
    "Имя слишком длинное: допускается не более 249 байт (латинская буква занимает 1 байт, "
    "русская — 2)");

// The texts of the backup window and its command-line twin.
inline constexpr std::string_view kBackupWindowCaption =
    core::TranslateLater("Резервное копирование и восстановление данных");
inline constexpr std::string_view kBackupCreated = core::TranslateLater("Резервная копия создана");
inline constexpr std::string_view kBackupCreateFailed =
    core::TranslateLater("Произошла ошибка при создании резервной копии");
inline constexpr std::string_view kRestoreQuestion =
    core::TranslateLater("Все несохраненные данные будут потеряны.\nПродолжить?");
inline constexpr std::string_view kRestoreFailed =
    core::TranslateLater("Произошла ошибка при восстановлении данных");
inline constexpr std::string_view kRestoreWhileReading =
    core::TranslateLater("Идет считывание данных. Восстановление возможно после его окончания");
inline constexpr std::string_view kSelectForRestore =
    core::TranslateLater("Выберите запись для восстановления");
inline constexpr std::string_view kSelectForDelete =
    core::TranslateLater("Выберите запись для удаления");
inline constexpr std::string_view kDeleteQuestion =
    core::TranslateLater("Данные будут удалены без возможности восстановления.\nПродолжить?");
inline constexpr std::string_view kBackupDeleted = core::TranslateLater("Запись удалена");
inline constexpr std::string_view kDeleteFailed =
    core::TranslateLater("Произошла ошибка при удалении данных");
inline constexpr std::string_view kReloadFailed =
    core::TranslateLater("Невозможно загрузить базу данных");
// "Данные восстановлены из резервной копии ''name''" in the user's language: the message that
// says so and the journal's line.
std::string RestoredMessage(std::string_view name);

// The name without its forbidden characters; *removed (when given) tells whether any went.
std::string CleanBackupName(std::string_view name, bool* removed = nullptr);

// The message for a name (already cleaned of the forbidden characters) that cannot be a backup's:
// one with a control character or too long; empty for a name that can.
std::string_view BackupNameProblem(std::string_view name);

// The backups, by name.
std::vector<std::string> ListBackups(const store::DataPaths& paths);

using store::FileCopier;

// Results of RestoreBackup.
enum class RestoreResult : int {
    kOk = 0,
    kNoBackup = 1,      // no such backup, or one without Base.db or Sensors
    kMainFailed = 2,    // the main database (rolled back)
    kSensorFailed = 3,  // a sensor file (rolled back)
    kBadBackup = 4,     // a backup file is damaged, foreign or a link
    kNewerBackup = 5,   // made by a newer program
};

// The message of a failed restore in the user's language: why the backup was refused, or
// kRestoreFailed.
std::string RestoreFailedText(std::string_view name, RestoreResult result);

// The message of a backup that was not made: for store::BackupResult::kDamaged the file that fails
// SQLite's check, else kBackupCreateFailed (with the file when one is known).
std::string BackupCreateFailedText(store::BackupResult result,
                                   const std::filesystem::path& failedFile);

// Replaces the live data by the backup `name`. The backup is checked first (store::CheckBackup):
// one that could not give the data back is refused before anything changes. The live files are
// then copied to store::RestoreSafetyFolder; after any failure they are copied back, so that the
// live data are as they were, and the safety copies go at the end. A restore killed half-way is
// finished or rolled back by the next start.
RestoreResult RestoreBackup(const store::DataPaths& paths, std::string_view name,
                            const FileCopier& copy = store::CopyDataFile);

// Deletes the backup with everything in it: true on success.
bool DeleteBackup(const store::DataPaths& paths, std::string_view name);

using store::RestoreSafetyFolder;

}  // namespace tv::exchange
