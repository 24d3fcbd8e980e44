/*
 * Finds the help file through core::FindHelpFile, using the program folder, the executable path
 * and the current language. It tells the user through prompt_ when no file is found or no program
 * opens it. fileToOpen returns nullopt after its message.
 */
#include "window/help_model.h"

#include <string>
#include <vector>

#include "core/program_folder.h"
#include "core/translation.h"

namespace tv::window {

std::optional<std::filesystem::path> HelpModel::file() const {
    return core::FindHelpFile(programFolder_, core::ExecutablePath(nullptr),
                              core::CurrentLanguage());
}

std::optional<std::filesystem::path> HelpModel::fileToOpen() {
    if (auto found = file()) return found;
    // The folder named in the message is the help folder under the program folder.
    const auto folder = programFolder_ / core::kHelpFolder;
    // Every name looked for, in the order tried: "A, B, C" and the last one.
    std::vector<std::string> names;
    for (const auto& guide : core::HelpFileNames(core::CurrentLanguage()))
        names.insert(names.end(), guide.begin(), guide.end());
    std::string first;
    // Every name but the last is joined with commas, and the message puts the last one after them:
    // for names X, Y and Z, first is "X, Y" and names.back() is Z. With a single name, first is
    // empty.
    for (size_t i = 0; i + 1 < names.size(); ++i) first += (i ? ", " : "") + names[i];
    prompt_.message(core::PromptIcon::kInformation, core::Translate("Внимание"),
                    core::TranslateFormat("Файл справки не найден.\nОжидается {} или {} в папке {}",
                                          first, names.back(), folder.string()));
    return std::nullopt;
}

void HelpModel::notOpened(const std::filesystem::path& file) {
    prompt_.message(
        core::PromptIcon::kInformation, core::Translate("Внимание"),
        core::TranslateFormat("Не удалось открыть справку: в системе нет программы для "
                              "просмотра этого файла.\nОткройте его в браузере: {}\nили "
                              "установите пакет xdg-utils и программу для просмотра.",
                              file.string()));
}

}  // namespace tv::window
