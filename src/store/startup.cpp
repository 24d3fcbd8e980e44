#include "store/startup.h"

#include "core/settings.h"

#include <fmt/format.h>

#include <fstream>

#include "core/file_replacement.h"
#include "core/result_code.h"
#include "core/translation.h"
#include "store/backup.h"
#include "store/header_vfs.h"
#include "store/main_db.h"
#include "store/objects.h"
#include "store/paths.h"

namespace tv::store {
namespace {

namespace fs = std::filesystem;
using core::PromptAnswer;
using core::PromptIcon;

// Entries of the start-up are information, for no object and no sensor.
void Journal(core::Journal& journal, std::string_view text) {
    journal.add(core::kJournalInfo, text, "0", "0");
}

// Shows the message (in the user's language), journals the same text, and ends the run.
StartupResult End(core::Prompt& prompt, core::Journal& journal, PromptIcon icon,
                  const char* caption, const std::string& text, bool journalIt = true) {
    prompt.message(icon, core::Translate(caption), text);
    if (journalIt) Journal(journal, text);
    return StartupResult::kEnded;
}

// Creates each folder that is missing, in an order that makes every parent exist first.
StartupResult MakeFolders(const fs::path& home, core::Prompt& prompt, core::Journal& journal) {
    const DataPaths data{home};
    const fs::path folders[] = {
        data.data(),    data.backups(),          home / core::kHelpFolder, home / core::kTmpFolder,
        data.sensors(), home / core::kLogsFolder};
    for (const fs::path& folder : folders) {
        std::error_code ec;
        if (fs::is_directory(folder, ec)) continue;
        if (!fs::create_directory(folder, ec) || ec) {
            // Without the Logs folder there is no journal to write into.
            return End(prompt, journal, PromptIcon::kError, core::TranslateLater("Ошибка"),
                       core::TranslateFormat("Невозможно создать папку {}.", folder.string()),
                       folder != home / core::kLogsFolder);
        }
    }
    return StartupResult::kReady;
}

std::string FirstBytes(const fs::path& file, size_t count) {
    std::ifstream in(file, std::ios::binary);
    std::string bytes(count, '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(count));
    bytes.resize(static_cast<size_t>(in.gcount()));
    return bytes;
}

void WriteFirstBytes(const fs::path& file, const std::string& bytes) {
    std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
    if (f) f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The version of the main database; a copy saved with SQLite's standard header is repaired on
// the way. A file that the repair does not make readable gets its first bytes back: a refused
// start leaves it as it was.
int CheckedVersion(const fs::path& file) {
    int version = ReadDatabaseVersion(file);
    if (version != -1) return version;
    const std::string original = FirstBytes(file, kFileHeader.size());
    RepairDatabaseHeader(file);
    version = ReadDatabaseVersion(file);
    if (version == -1 && FirstBytes(file, original.size()) != original)
        WriteFirstBytes(file, original);
    return version;
}

StartupResult CheckMainDatabase(const fs::path& home, core::Prompt& prompt,
                                core::Journal& journal) {
    const DataPaths data{home};
    const fs::path base = data.mainDatabase();
    std::error_code ec;
    if (!fs::exists(base, ec)) {
        const CreateDatabaseResult rc = CreateMainDatabase(base);
        if (rc == CreateDatabaseResult::kOk) return StartupResult::kReady;
        return End(prompt, journal, PromptIcon::kError, core::TranslateLater("Ошибка"),
                   core::TranslateFormat("Код ошибки: {}.\nПриложение будет закрыто",
                                         core::ResultCode(rc)));
    }
    const int version = CheckedVersion(base);
    if (version == -1)
        return End(prompt, journal, PromptIcon::kWarning, core::TranslateLater("Внимание"),
                   core::Translate("Невозможно открыть базу данных"));
    if (version == 0)
        return End(prompt, journal, PromptIcon::kWarning, core::TranslateLater("Внимание"),
                   core::TranslateFormat(
                       "База данных версии 0 не совместима с текущей версией программы.\n"
                       "Удалите базу данных или перенесите исполняемый файл программы в другую "
                       "директорию.\nНовая база данных будет создана автоматически."));
    if (version > kDatabaseVersion)
        return End(prompt, journal, PromptIcon::kWarning, core::TranslateLater("Внимание"),
                   core::TranslateFormat("База данных версии {} не поддерживается текущей "
                                         "версией программы.\nОбновите программу.",
                                         version));
    if (version == kDatabaseVersion) return StartupResult::kReady;

    if (prompt.ask(PromptIcon::kWarning, core::Translate("Внимание!"),
                   core::Translate("База данных устарела. Будет произведено обновление базы "
                                   "данных.\nРезервная копия будет создана автоматически.\n"
                                   "Продолжить?")) != PromptAnswer::kYes)
        return StartupResult::kEnded;
    if (CreateBackup(data, UpgradeBackupName(core::Now())) != BackupResult::kOk &&
        prompt.ask(
            PromptIcon::kWarning, core::Translate("Внимание!"),
            core::Translate("Произошла ошибка при создании резервной копии.\nПродолжить?")) !=
            PromptAnswer::kYes)
        return StartupResult::kEnded;
    if (MigrateMainDatabase(data, version) != MigrateResult::kOk)
        return End(prompt, journal, PromptIcon::kWarning, core::TranslateLater("Внимание"),
                   core::Translate("Невозможно обновить базу данных. Приложение будет закрыто"));
    return StartupResult::kReady;
}

}  // namespace

std::string UpgradeBackupName(core::DateTime now) {
    const core::DateTimeFields f = core::DecodeDateTime(now);
    return fmt::format("Backup_{:02}_{:02}_{:04}_{:02}_{:02}_{:02}", f.day, f.month, f.year, f.hour,
                       f.minute, f.second);
}

StartupResult StartUp(const StartupOptions& options, core::Prompt& prompt, core::Journal& journal,
                      core::InstanceLock& lock) {
    const fs::path& home = options.programFolder;
    std::error_code ec;
    // A program folder named on the command line may not exist yet; the executable's always does.
    if (!fs::is_directory(home, ec) && (!fs::create_directories(home, ec) || ec))
        return End(prompt, journal, PromptIcon::kError, core::TranslateLater("Ошибка"),
                   core::TranslateFormat("Невозможно создать папку {}.", home.string()));

    // The running copy is asked first: a second start must not touch anything of the first,
    // not even the ".bak" an update of the first left behind.
    const core::InstanceLock::State locked = lock.acquire(home);
    if (locked == core::InstanceLock::State::kHeld) return StartupResult::kSecondCopy;
    // Without the lock nothing tells this run from another one on the same folder: two readings
    // would write the same files at once. Nothing is journaled, since the journal is the folder's.
    if (locked != core::InstanceLock::State::kAcquired)
        return End(prompt, journal, PromptIcon::kError, core::TranslateLater("Ошибка"),
                   core::TranslateFormat(
                       "Невозможно занять папку программы {}: файл блокировки {} недоступен ({}). "
                       "Приложение будет закрыто",
                       home.string(), (home / core::InstanceLock::kFileName).string(),
                       core::FileErrorReason(lock.error())),
                   false);

    if (!options.executable.empty()) fs::remove(options.executable.string() + ".bak", ec);

    if (const StartupResult r = MakeFolders(home, prompt, journal); r != StartupResult::kReady)
        return r;
    // From here on no file the user names for an output may take the place of the data.
    core::SetProtectedDataFolder(DataPaths{home}.data());
    // A restore that a killed program left half done is finished, or rolled back from its safety
    // copies, before anything opens the data and before anything is cleaned away.
    if (FinishInterruptedRestore(DataPaths{home}) == InterruptedRestore::kRolledBack)
        Journal(journal,
                core::TranslateLater("Прерванное восстановление данных не удалось завершить. "
                                     "Данные возвращены в состояние до восстановления"));
    // What a backup killed half-way left under its temporary name goes, and so does Tmp's content.
    RemovePartialBackups(DataPaths{home});
    // Only the program's own Tmp is emptied: a link put in its place (a shared program folder
    // lets anyone do that) would have the start wipe the folder it names.
    const fs::path tmp = home / core::kTmpFolder;
    if (fs::is_symlink(tmp, ec))
        Journal(journal, core::TranslateFormat("Папка {} не очищена: это ссылка, а не папка "
                                               "программы",
                                               tmp.string()));
    else
        core::EmptyFolder(tmp);
    // A settings file too large to read is said once per run: its settings are not in force.
    if (const std::string problem = core::SettingsFileProblem(home / "Config.ini");
        !problem.empty()) {
        prompt.message(PromptIcon::kWarning, core::Translate("Внимание"), problem);
        Journal(journal, problem);
    }
    const StartupResult r = CheckMainDatabase(home, prompt, journal);
    // Sensor files an edit or a delete had set aside when the program was killed go back first.
    if (r == StartupResult::kReady) RecoverSetAsideSensorFiles(DataPaths{home});
    return r;
}

}  // namespace tv::store
