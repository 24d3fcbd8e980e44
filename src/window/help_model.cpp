#include "window/help_model.h"

#include "core/program_folder.h"

namespace tv::window {

std::optional<std::filesystem::path> HelpModel::file() const {
    return core::FindHelpFile(programFolder_, core::ExecutablePath(nullptr));
}

std::optional<std::filesystem::path> HelpModel::fileToOpen() {
    if (auto found = file()) return found;
    const auto folder = programFolder_ / core::kHelpFolder;
    prompt_.message(core::PromptIcon::kInformation, "Внимание",
                    "Файл справки не найден.\nОжидается Polarmark_rus.chm, Polarmark_rus.exe, "
                    "Polarmark_rus.pdf или Polarmark_rus.html в папке " +
                        folder.string());
    return std::nullopt;
}

void HelpModel::notOpened(const std::filesystem::path& file) {
    prompt_.message(core::PromptIcon::kInformation, "Внимание",
                    "Не удалось открыть справку: в системе нет программы для просмотра этого "
                    "файла.\nОткройте его в браузере: " +
                        file.string() +
                        "\nили установите пакет xdg-utils и программу для просмотра.");
}

}  // namespace tv::window
