#pragma once
// Starting the program when the user logs on: an XDG autostart entry "tankview.desktop" in the
// user's autostart folder, naming the executable and the program folder.
#include <filesystem>
#include <string>

namespace tv::platform {

inline constexpr const char* kAutostartFile = "tankview.desktop";

// $XDG_CONFIG_HOME/autostart, or ~/.config/autostart; empty when neither variable is set.
std::filesystem::path AutostartFolder(const char* xdgConfigHome, const char* home);
// The folder of this process's environment.
std::filesystem::path AutostartFolder();

// The entry's text.
std::string AutostartEntry(const std::filesystem::path& executable,
                           const std::filesystem::path& programFolder);

// On: writes the entry (creating the folder); off: removes it when it is there. False when the
// folder or the file cannot be written, a path holds a control character (a line break would
// split the entry), or the entry cannot be removed; nothing else changes.
bool SetAutostart(const std::filesystem::path& folder, bool on,
                  const std::filesystem::path& executable,
                  const std::filesystem::path& programFolder);

}  // namespace tv::platform
