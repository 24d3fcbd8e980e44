#pragma once
// The scheduler task on Linux: one line per program folder in the user's crontab, tagged
// "# TankviewAutomation" and the folder, that starts the program at the reading time (or a little
// before). The crontab is read and written through the `crontab` command; the user's own lines,
// comments and the lines of other program folders are kept byte for byte.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/settings.h"

namespace tv::platform {

inline constexpr const char* kTaskTag = "TankviewAutomation";

// cron keeps at most this many bytes of a line's command (Debian's cron cuts the rest off without a
// word); a longer command is refused.
inline constexpr size_t kCronCommandMax = 999;

// The end of a folder's task line: " # TankviewAutomation '<folder>'", as the line holds it. The
// shell takes it for a comment.
std::string TaskTag(const std::filesystem::path& programFolder);

// The crontab's line of the folder's task, nullopt when it has none. A line of an earlier version,
// tagged without a folder, is the folder's when it starts the program with that --home.
std::optional<std::string> FindTaskLine(std::string_view crontab,
                                        const std::filesystem::path& programFolder);
// The crontab with the folder's task line(s) taken out and `line` (when given) added at the end.
std::string WithTaskLine(std::string_view crontab, const std::filesystem::path& programFolder,
                         const std::optional<std::string>& line);

// A word for /bin/sh: in apostrophes, an apostrophe itself as '\'' and a backslash as '\\' (so that
// no backslash of the word ever stands before a % that cron reads).
std::string ShellQuote(std::string_view word);

// Values a task's command is made of, each with what the user calls it ("путь к папке программы").
using NamedValues = std::vector<std::pair<std::string, std::string>>;
// Why one of the values cannot go into a crontab line: a line feed or carriage return would end
// the line there, and cron would run what follows as a line of its own. Empty when all can.
std::string CrontabRefusal(const NamedValues& values);

// The task's line for a schedule, or why it cannot be written.
struct CronLine {
    std::string line;
    std::string refused;  // set when the line is empty
};
// Started `leadMinutes` before the reading time, running `command` (already quoted for the shell)
// and tagged with the program folder. Days that a crontab cannot say exactly (a monthly day that
// some months lack, a start on the evening before) start it on more days: the started program then
// checks that a reading is due before it does anything. Each % of the command is written as \%,
// which cron gives the shell as %; a command that cron would cut or that holds a line break is
// refused.
CronLine TaskLine(const core::Settings& schedule, int leadMinutes, std::string_view command,
                  const std::filesystem::path& programFolder);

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

    // Puts the folder's task line in (or, with nullopt, takes it out), writing only when that
    // changes the crontab; `replaced` then gets the crontab as it was, for undoing the change. 0 or
    // the command's exit code; on failure the crontab is as it was.
    int setTaskLine(const std::filesystem::path& programFolder,
                    const std::optional<std::string>& line,
                    std::optional<std::string>* replaced = nullptr) const;

  private:
    std::string command_;
};

// What became of a change of the scheduler task: done, refused before anything was written, or
// the code of the crontab command that failed.
struct SchedulerOutcome {
    int code = 0;
    std::string refused;
    bool ok() const { return code == 0 && refused.empty(); }
};

enum class SchedulerStep { kRead, kDelete, kAdd, kRestore };
// The user's words for a failed step: what failed, what this system lacks when there is no
// crontab command (code 127), and the code.
std::string SchedulerFailureText(SchedulerStep step, const SchedulerOutcome& outcome);

}  // namespace tv::platform
