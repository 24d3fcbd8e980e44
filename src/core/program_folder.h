#pragma once
// The program folder: every file of the program lives below it. By default it is the folder of the
// executable; a command-line option or TANKVIEW_HOME names another (tests, demos, packaging).
#include <filesystem>
#include <string>
#include <string_view>

namespace tv::core {

// The running executable, from /proc/self/exe; `argv0` made absolute when that cannot be read.
std::filesystem::path ExecutablePath(const char* argv0);

// The program folder: `homeOption` when given, else `envHome` (TANKVIEW_HOME) when set and not
// empty, else the folder of the executable. Made absolute, without a trailing separator.
std::filesystem::path ResolveProgramFolder(std::string_view homeOption, const char* envHome,
                                           const std::filesystem::path& executable);

// The folders directly below the program folder.
inline constexpr const char* kLogsFolder = "Logs";
inline constexpr const char* kTmpFolder = "Tmp";
inline constexpr const char* kHelpFolder = "Help";

std::filesystem::path JournalFilePath(const std::filesystem::path& programFolder);

// Deletes every file and sub-folder inside `folder` (sub-folder contents first); the folder itself
// stays. Stops at the first entry that cannot be deleted and returns false then. A symbolic link is
// deleted as a link: nothing outside the folder is ever followed.
bool EmptyFolder(const std::filesystem::path& folder);

// One running copy per program folder: an exclusive lock (flock) on a file in the program folder,
// held while this object lives and released by the system when the process ends, however it ends.
class InstanceLock {
  public:
    enum class State {
        kNone,      // not tried yet, or released
        kAcquired,  // this process is the running copy
        kHeld,      // another process holds the lock
        kNoFile,    // the lock file cannot be opened (a read-only folder): no lock is held
    };

    InstanceLock() = default;
    ~InstanceLock() { release(); }
    InstanceLock(InstanceLock&& other) noexcept;
    InstanceLock& operator=(InstanceLock&& other) noexcept;
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    // Opens (creates) the lock file of the folder and tries to lock it without waiting.
    State acquire(const std::filesystem::path& programFolder);
    void release();
    State state() const { return state_; }

    static constexpr const char* kFileName = "tankview.lock";

  private:
    int fd_ = -1;
    State state_ = State::kNone;
};

}  // namespace tv::core
