#pragma once
// The help of the main window: the first help file that exists in the program's help folder,
// and what the user is told when there is none or nothing opens it.
#include <filesystem>
#include <optional>

#include "core/prompt.h"

namespace tv::window {

class HelpModel {
  public:
    HelpModel(std::filesystem::path programFolder, core::Prompt& prompt)
        : programFolder_(std::move(programFolder)), prompt_(prompt) {}

    // The first help file that exists, nullopt when none.
    std::optional<std::filesystem::path> file() const;
    // The help file to open; when there is none, says so.
    std::optional<std::filesystem::path> fileToOpen();
    // The desktop has no program that opens the help file: says so, and where the file is.
    void notOpened(const std::filesystem::path& file);

  private:
    std::filesystem::path programFolder_;
    core::Prompt& prompt_;
};

}  // namespace tv::window
