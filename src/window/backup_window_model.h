#pragma once
// The backup window ("Резервное копирование и восстановление данных") without its controls: the
// list of backups, the name field with its two-press create button, restore and delete with their
// questions, and whether the main database must be loaded again when the window closes.
#include <functional>
#include <string>
#include <vector>

#include "core/datetime.h"
#include "core/prompt.h"
#include "core/translation.h"
#include "store/paths.h"

namespace tv::window {

class BackupWindowModel {
  public:
    // `readingRuns` tells whether a reading is under way (a restore must wait for its end).
    BackupWindowModel(store::DataPaths paths, core::Prompt& prompt,
                      std::function<bool()> readingRuns, std::function<core::DateTime()> now);

    // The window's caption, and the balloon's text when forbidden characters went from the
    // name: both in the user's language.
    static std::string caption();
    static std::string forbiddenNameHint();

    void open();
    const std::vector<std::string>& backups() const { return backups_; }
    const std::string& name() const { return name_; }
    bool nameEnabled() const { return nameEnabled_; }
    const std::string& createCaption() const { return createCaption_; }

    // The name as typed: forbidden characters go at once; true when some went (the balloon).
    bool editName(const std::string& text);
    // "Создать": the first press offers a name, the second makes the backup.
    void pressCreate();
    // "Восстановить" and "Удалить" with the selected row (-1 none).
    void pressRestore(int selected);
    void pressDelete(int selected);

    // Set by a successful restore: the main database is loaded again when the window closes.
    bool restored() const { return restored_; }

  private:
    void resetName();
    void refresh();

    store::DataPaths paths_;
    core::Prompt& prompt_;
    std::function<bool()> readingRuns_;
    std::function<core::DateTime()> now_;
    std::vector<std::string> backups_;
    std::string name_;
    bool nameEnabled_ = false;
    std::string createCaption_ = core::Translate("Создать");
    bool restored_ = false;
};

}  // namespace tv::window
