#pragma once
// The program folder for one command of tankview-cli, started as the program starts.
#include <iostream>
#include <optional>

#include "core/journal.h"
#include "core/program_folder.h"
#include "core/prompt.h"
#include "core/translation.h"
#include "object_cli.h"
#include "store/object_commands.h"
#include "store/objects.h"
#include "store/paths.h"
#include "store/startup.h"

namespace tv::cli {

namespace fs = std::filesystem;

// "<folder> is not a program folder yet", with the command that makes one.
inline std::string NotAProgramFolderText(const fs::path& home) {
    return core::TranslateFormat(
        "{} ещё не папка программы; сначала выполните 'tankview-cli --home {} init'", home.string(),
        home.string());
}

// The program folder for one command: started as the program starts (one running copy, folders,
// main database), and its journal entries written when the command ends.
class Session {
  public:
    explicit Session(const CliContext& cli)
        : cli_(cli),
          prompt_(std::cin, std::cerr,
                  cli.yes ? std::optional(core::PromptAnswer::kYes) : std::nullopt) {}
    ~Session() { core::ProcessJournal().writePending(core::JournalFilePath(cli_.home)); }

    // False (after a message) when the command cannot go on. Every command but init needs a
    // program folder that was set up before: a mistyped --home must not grow a new one.
    bool start(bool create) {
        std::error_code ec;
        if (!create && !fs::exists(store::DataPaths{cli_.home}.mainDatabase(), ec)) {
            std::cerr << "tankview-cli: " << NotAProgramFolderText(cli_.home) << "\n";
            return false;
        }
        const store::StartupResult r =
            store::StartUp({cli_.home, cli_.executable}, prompt_, core::ProcessJournal(), lock_);
        if (r == store::StartupResult::kSecondCopy)
            std::cerr << "tankview-cli: "
                      << core::TranslateFormat("Tankview уже работает с папкой {}",
                                               cli_.home.string())
                      << "\n";
        return r == store::StartupResult::kReady;
    }

    store::DataPaths paths() const { return {cli_.home}; }
    core::Prompt& prompt() { return prompt_; }

    // The object list, or nullopt after the program's message.
    std::optional<store::ObjectList> objects() {
        store::ObjectList list;
        if (store::LoadObjects(paths(), list) != store::ObjectsResult::kOk) {
            prompt_.message(core::PromptIcon::kError, core::Translate("Ошибка"),
                            core::Translate("Невозможно загрузить базу данных"));
            return std::nullopt;
        }
        return list;
    }

    std::optional<size_t> find(const store::ObjectList& list, uint32_t id) {
        const auto row = store::FindObject(list, id);
        if (!row)
            std::cerr << "tankview-cli: " << core::TranslateFormat("нет объекта с ID {}", id)
                      << "\n";
        return row;
    }

  private:
    CliContext cli_;
    core::StreamPrompt prompt_;
    core::InstanceLock lock_;
};

}  // namespace tv::cli
