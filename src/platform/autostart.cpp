#include "platform/autostart.h"

#include <cstdlib>
#include <fstream>
#include <system_error>

namespace tv::platform {
namespace {

// An argument of a desktop entry's Exec key: in quotation marks, with the characters the
// desktop entry format reserves there escaped, and % doubled.
std::string ExecArgument(const std::string& arg) {
    std::string out = "\"";
    for (char c : arg) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') out += '\\';
        if (c == '%') out += '%';
        out += c;
    }
    return out + "\"";
}

// A desktop entry's string value escapes its backslashes: the Exec line's own escapes survive.
std::string EntryValue(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\\') out += '\\';
        out += c;
    }
    return out;
}

// A line break would end the Exec line and let the rest of a folder's name stand as keys of its
// own; no control character belongs in a path the entry names.
bool HasControlCharacter(const std::string& text) {
    for (unsigned char c : text)
        if (c < 0x20 || c == 0x7F) return true;
    return false;
}

}  // namespace

std::filesystem::path AutostartFolder(const char* xdgConfigHome, const char* home) {
    if (xdgConfigHome && *xdgConfigHome && std::filesystem::path(xdgConfigHome).is_absolute())
        return std::filesystem::path(xdgConfigHome) / "autostart";
    if (home && *home) return std::filesystem::path(home) / ".config" / "autostart";
    return {};
}

std::filesystem::path AutostartFolder() {
    return AutostartFolder(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME"));
}

std::string AutostartEntry(const std::filesystem::path& executable,
                           const std::filesystem::path& programFolder) {
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Tankview\n"
           "Comment=Automatic reading of the fleet's sensors\n"
           "Exec=" +
           EntryValue(ExecArgument(executable.string()) + " --home " +
                      ExecArgument(programFolder.string())) +
           "\n"
           "Terminal=false\n"
           "X-GNOME-Autostart-enabled=true\n";
}

bool SetAutostart(const std::filesystem::path& folder, bool on,
                  const std::filesystem::path& executable,
                  const std::filesystem::path& programFolder) {
    if (folder.empty()) return false;
    std::error_code ec;
    const auto file = folder / kAutostartFile;
    if (!on) {
        if (!std::filesystem::exists(file, ec)) return !ec;
        return std::filesystem::remove(file, ec) && !ec;
    }
    if (HasControlCharacter(executable.string()) || HasControlCharacter(programFolder.string()))
        return false;
    std::filesystem::create_directories(folder, ec);
    if (ec) return false;
    // Written beside and renamed over: a failed write leaves no half entry.
    auto tmp = file;
    tmp += ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out << AutostartEntry(executable, programFolder);
        out.close();
        if (!out) {
            std::filesystem::remove(tmp, ec);
            return false;
        }
    }
    std::filesystem::rename(tmp, file, ec);
    if (ec) std::filesystem::remove(tmp, ec);
    return !ec;
}

}  // namespace tv::platform
