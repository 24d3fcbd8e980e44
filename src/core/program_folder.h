#pragma once
// The program folder: every file of the program lives below it. By default it is the folder of the
// executable; a command-line option or TANKVIEW_HOME names another (tests, demos, packaging). An
// installed program (a package, `cmake --install`) never writes next to its executable: its
// program folder is the user's own, below $XDG_DATA_HOME.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/translation.h"

namespace tv::core {

// The running executable, from /proc/self/exe; `argv0` made absolute when that cannot be read.
std::filesystem::path ExecutablePath(const char* argv0);

// The program folder: `homeOption` when given, else `envHome` (TANKVIEW_HOME) when set and not
// empty, else for an installed program the user's folder (UserProgramFolder of XDG_DATA_HOME and
// HOME), else the folder of the executable. Made absolute, without a trailing separator.
std::filesystem::path ResolveProgramFolder(std::string_view homeOption, const char* envHome,
                                           const std::filesystem::path& executable);

// The files an installed program brings along (help, the installation mark):
// <prefix>/share/tankview for an executable in <prefix>/bin. Computed from the executable, so that
// a staged or relocated installation finds its own.
std::filesystem::path InstalledDataFolder(const std::filesystem::path& executable);

// True for a program installed by its package or `cmake --install` (its data folder carries the
// installation mark); false for a program run from its build tree or from a program folder of its
// own, the only kind that may replace its executable with an update.
bool IsInstalledProgram(const std::filesystem::path& executable);
inline constexpr const char* kInstalledMark = "installed";

// The program folder of an installed program for this user: $XDG_DATA_HOME/tankview when that is an
// absolute path, else $HOME/.local/share/tankview (HOME from the user database when unset).
std::filesystem::path UserProgramFolder(const char* xdgDataHome, const char* home);

// The folders directly below the program folder.
inline constexpr const char* kLogsFolder = "Logs";
inline constexpr const char* kTmpFolder = "Tmp";
inline constexpr const char* kHelpFolder = "Help";

std::filesystem::path JournalFilePath(const std::filesystem::path& programFolder);

// The help files of the Russian guide and of the English one, each in the order they are tried.
inline constexpr const char* kHelpFileNames[] = {"Polarmark_rus.chm", "Polarmark_rus.exe",
                                                 "Polarmark_rus.pdf", "Polarmark_rus.html"};
inline constexpr const char* kEnglishHelpFileNames[] = {"Polarmark_eng.chm", "Polarmark_eng.exe",
                                                        "Polarmark_eng.pdf", "Polarmark_eng.html"};
// The guides a language reads, in the order they are tried: in English the English guide, then the
// Russian one (better than none); in Russian the Russian guide alone.
std::vector<std::vector<std::string>> HelpFileNames(Language language);
// The help file: the first guide of HelpFileNames(language) found, each looked for in the program
// folder's own Help first, then in the Help that an installed program brings along, its names in
// their order. Nullopt when none exists.
std::optional<std::filesystem::path> FindHelpFile(const std::filesystem::path& programFolder,
                                                  const std::filesystem::path& executable,
                                                  Language language = CurrentLanguage());

// Deletes every file and sub-folder inside `folder` (sub-folder contents first); the folder itself
// stays. Stops at the first entry that cannot be deleted and returns false then. A symbolic link is
// deleted as a link: nothing outside the folder is ever followed. A `folder` that is itself a link
// (or no folder) is left alone and gives false.
bool EmptyFolder(const std::filesystem::path& folder);

// One running copy per program folder: an exclusive lock (flock) on a file in the program folder,
// held while this object lives and released by the system when the process ends, however it ends.
class InstanceLock {
  public:
    enum class State {
        kNone,      // not tried yet, or released
        kAcquired,  // this process is the running copy
        kHeld,      // another process holds the lock
        kNoFile,    // the lock file cannot be opened or locked (a read-only folder, a folder or a
                    // link in its place): no lock is held, error() says why
    };

    InstanceLock() = default;
    ~InstanceLock() { release(); }
    InstanceLock(InstanceLock&& other) noexcept;
    InstanceLock& operator=(InstanceLock&& other) noexcept;
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    // Opens (creates) the lock file of the folder and tries to lock it without waiting. A
    // symbolic link in its place is not followed: the lock is the folder's own file or none.
    State acquire(const std::filesystem::path& programFolder);
    void release();
    State state() const { return state_; }
    // The system's error number of a kNoFile; 0 otherwise.
    int error() const { return error_; }

    static constexpr const char* kFileName = "tankview.lock";

  private:
    int fd_ = -1;
    State state_ = State::kNone;
    int error_ = 0;
};

}  // namespace tv::core
