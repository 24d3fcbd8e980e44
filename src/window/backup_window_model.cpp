/*
 * Drives the backup window's state and sends every question and result through the Prompt. `open`
 * clears the name field and reads the list of backups from the data paths. Each press checks its
 * input, asks where needed, runs the store or exchange operation and reports the outcome. Create
 * takes two presses, and the button's caption holds the state between them. Restore and delete
 * look up the selected row in the list read last, so the list is read again after create and
 * delete succeed.
 */
#include "window/backup_window_model.h"

#include "core/journal.h"
#include "exchange/backup.h"
#include "store/backup.h"
#include "store/startup.h"

namespace tv::window {

using core::PromptAnswer;
using core::PromptIcon;

// `readingRuns` may be empty, which `pressRestore` checks before calling it; `now` gives the time
// from which the first create press offers a name.
BackupWindowModel::BackupWindowModel(store::DataPaths paths, core::Prompt& prompt,
                                     std::function<bool()> readingRuns,
                                     std::function<core::DateTime()> now)
    : paths_(std::move(paths)),
      prompt_(prompt),
      readingRuns_(std::move(readingRuns)),
      now_(std::move(now)) {}

std::string BackupWindowModel::caption() {
    return core::Translate(exchange::kBackupWindowCaption);
}

std::string BackupWindowModel::forbiddenNameHint() {
    return core::Translate(exchange::kForbiddenNameHint) + "\n" +
           std::string(exchange::kForbiddenNameList);
}

void BackupWindowModel::open() {
    resetName();
    refresh();
}

// Puts the create button back to its first state; restore and delete call this first, so a create
// left halfway never carries over into another press.
void BackupWindowModel::resetName() {
    name_.clear();
    nameEnabled_ = false;
    createCaption_ = core::Translate("Создать");
}

void BackupWindowModel::refresh() {
    backups_ = exchange::ListBackups(paths_);
}

// The field keeps only the cleaned text, so a forbidden character never reaches
// `BackupNameProblem`; the window shows the balloon when this returns true.
bool BackupWindowModel::editName(const std::string& text) {
    bool removed = false;
    name_ = exchange::CleanBackupName(text, &removed);
    return removed;
}

// The untranslated "OK" marks the second state, so this test holds in any language, while the
// first state's caption is translated. On the second press the button returns to its first state
// before any check, so a refused name needs two presses again; the name stays in the field unless
// the backup was made.
void BackupWindowModel::pressCreate() {
    if (createCaption_ != "OK") {
        nameEnabled_ = true;
        name_ = store::UpgradeBackupName(now_());
        createCaption_ = "OK";
        return;
    }
    createCaption_ = core::Translate("Создать");
    nameEnabled_ = false;
    if (const std::string_view problem = exchange::BackupNameProblem(name_); !problem.empty()) {
        prompt_.message(PromptIcon::kWarning, core::Translate("Внимание!"), problem);
        return;
    }
    std::filesystem::path failedFile;
    if (const store::BackupResult rc = store::CreateBackup(paths_, name_, &failedFile);
        rc != store::BackupResult::kOk) {
        prompt_.message(PromptIcon::kWarning, core::Translate("Внимание!"),
                        exchange::BackupCreateFailedText(rc, failedFile));
        return;
    }
    prompt_.message(PromptIcon::kInformation, core::Translate("Выполнено"),
                    core::Translate(exchange::kBackupCreated));
    refresh();
    name_.clear();
}

void BackupWindowModel::pressRestore(int selected) {
    resetName();
    // A row outside the list read last, including -1 for none, is refused before any question is
    // asked.
    if (selected < 0 || selected >= static_cast<int>(backups_.size())) {
        prompt_.message(PromptIcon::kError, core::Translate("Ошибка"),
                        core::Translate(exchange::kSelectForRestore));
        return;
    }
    // An empty `readingRuns` counts as no reading under way.
    if (readingRuns_ && readingRuns_()) {
        prompt_.message(PromptIcon::kWarning, core::Translate("Внимание!"),
                        core::Translate(exchange::kRestoreWhileReading));
        return;
    }
    if (prompt_.ask(PromptIcon::kWarning, core::Translate("Внимание!"),
                    core::Translate(exchange::kRestoreQuestion)) != PromptAnswer::kYes)
        return;
    const std::string& name = backups_[selected];
    if (const exchange::RestoreResult rc = exchange::RestoreBackup(paths_, name);
        rc != exchange::RestoreResult::kOk) {
        prompt_.message(PromptIcon::kError, core::Translate("Ошибка"),
                        exchange::RestoreFailedText(name, rc));
        return;
    }
    core::AddJournalEntry(core::kJournalInfo, exchange::RestoredMessage(name));
    prompt_.message(PromptIcon::kInformation, core::Translate("Выполнено"),
                    exchange::RestoredMessage(name));
    // Nothing here clears the flag again, so it stays set for the rest of this model's life.
    restored_ = true;
}

void BackupWindowModel::pressDelete(int selected) {
    resetName();
    if (selected < 0 || selected >= static_cast<int>(backups_.size())) {
        prompt_.message(PromptIcon::kError, core::Translate("Ошибка"),
                        core::Translate(exchange::kSelectForDelete));
        return;
    }
    if (prompt_.ask(PromptIcon::kWarning, core::Translate("Внимание!"),
                    core::Translate(exchange::kDeleteQuestion)) != PromptAnswer::kYes)
        return;
    if (!exchange::DeleteBackup(paths_, backups_[selected])) {
        prompt_.message(PromptIcon::kError, core::Translate("Ошибка"),
                        core::Translate(exchange::kDeleteFailed));
        return;
    }
    prompt_.message(PromptIcon::kInformation, core::Translate("Выполнено"),
                    core::Translate(exchange::kBackupDeleted));
    refresh();
}

}  // namespace tv::window
