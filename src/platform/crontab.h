#pragma once
// The scheduler task on Linux: one line in the user's crontab, tagged "# TankviewAutomation",
// that starts the program at the reading time (or a little before). The crontab is read and
// written through the `crontab` command; the user's own lines and comments are kept byte for
// byte.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/settings.h"

namespace tv::platform {

inline constexpr const char* kTaskTag = "TankviewAutomation";

// The crontab's line of the task, nullopt when it has none.
std::optional<std::string> FindTaskLine(std::string_view crontab);
// The crontab with the task's line(s) taken out and `line` (when given) added at the end.
std::string WithTaskLine(std::string_view crontab, const std::optional<std::string>& line);

// A word for /bin/sh: in apostrophes, an apostrophe itself as '\''.
std::string ShellQuote(std::string_view word);

// The task's line for a schedule: started `leadMinutes` before the reading time, running
// `command` (already quoted for the shell). Days that a crontab cannot say exactly (a monthly
// day that some months lack, a start on the evening before) start it on more days: the started
// program then checks that a reading is due before it does anything.
std::string TaskLine(const core::Settings& schedule, int leadMinutes, std::string_view command);

// The user's crontab through the `crontab` command (`crontabCommand` names another: tests).
class Crontab {
  public:
    explicit Crontab(std::string crontabCommand = "crontab")
        : command_(std::move(crontabCommand)) {}

    // 0 and the text (empty when the user has none), or the command's exit code (127: there is
    // no crontab command).
    int read(std::string& text) const;
    // 0 or the command's exit code. An empty text removes the user's crontab.
    int write(std::string_view text) const;

    // Puts the task's line in (or, with nullopt, takes it out), writing only when that changes
    // the crontab. 0 or the command's exit code; on failure the crontab is as it was.
    int setTaskLine(const std::optional<std::string>& line) const;

  private:
    std::string command_;
};

}  // namespace tv::platform
