#pragma once
// The restart after an update: the program ends, and a small shell script started at the very
// end of its closing waits until that process is gone (by its process number and start time,
// so that a number reused by another process does not keep it waiting) and then starts the new
// executable on the same program folder.
#include <sys/types.h>

#include <filesystem>
#include <string>

namespace tv::update {

namespace fs = std::filesystem;

// Tmp/restart.sh in the program folder.
fs::path RestartScriptPath(const fs::path& programFolder);

// The restart flag and the executable to start.
class RestartPlan {
  public:
    void schedule(fs::path executable) {
        executable_ = std::move(executable);
        pending_ = true;
    }
    void cancel() { pending_ = false; }
    bool pending() const { return pending_; }
    const fs::path& executable() const { return executable_; }

  private:
    fs::path executable_;
    bool pending_ = false;
};

// The script's text: wait for process `pid` (started at `startTicks`, field 22 of its stat),
// then exec `executable --home programFolder`.
std::string RestartScriptText(pid_t pid, unsigned long long startTicks, const fs::path& executable,
                              const fs::path& programFolder);

// Writes the script for process `pid` (a script left from before is replaced) and starts it,
// detached, in its own session. False with a message when it cannot.
bool StartRestartScript(pid_t pid, const fs::path& executable, const fs::path& programFolder,
                        std::string* error);

// The last step of the closing sequence: nothing when no restart is pending; else the script
// for this process.
bool RunRestart(const RestartPlan& plan, const fs::path& programFolder, std::string* error);

}  // namespace tv::update
