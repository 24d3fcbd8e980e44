#include "update/restart.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "core/file_replacement.h"

namespace tv::update {
namespace {

// A word for sh that stays one word whatever it holds.
std::string ShellQuoted(const std::string& s) {
    std::string out = "'";
    for (const char c : s) {
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    return out + "'";
}

// Field 22 of /proc/PID/stat: when the process started, in clock ticks since boot.
unsigned long long StartTicks(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t close = stat.rfind(')');
    if (close == std::string::npos) return 0;
    std::istringstream rest(stat.substr(close + 2));
    std::string field;
    for (int i = 3; i <= 22 && rest >> field; ++i)
        if (i == 22) return std::stoull(field);
    return 0;
}

}  // namespace

fs::path RestartScriptPath(const fs::path& programFolder) {
    return programFolder / "Tmp" / "restart.sh";
}

std::string RestartScriptText(pid_t pid, unsigned long long startTicks, const fs::path& executable,
                              const fs::path& programFolder) {
    std::ostringstream s;
    s << "#!/bin/sh\n"
      << "# Written by Tankview after an update: starts the new program once the old one is "
         "gone.\n"
      << "pid=" << pid << "\n"
      << "start=" << startTicks << "\n"
      << "while stat=$(cat /proc/$pid/stat 2>/dev/null); do\n"
      << "    set -- ${stat##*) }\n"
      << "    # a zombie has ended; another start time is another process with that number\n"
      << "    [ \"$1\" = Z ] && break\n"
      << "    [ \"${20}\" = \"$start\" ] || break\n"
      << "    sleep 0.1\n"
      << "done\n"
      << "exec " << ShellQuoted(executable.string()) << " --home "
      << ShellQuoted(programFolder.string()) << " </dev/null >/dev/null 2>&1\n";
    return s.str();
}

bool StartRestartScript(pid_t pid, const fs::path& executable, const fs::path& programFolder,
                        std::string* error) {
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        return false;
    };
    const fs::path script = RestartScriptPath(programFolder);
    std::error_code ec;
    fs::create_directories(script.parent_path(), ec);
    {
        // Tmp is the program's own: a link at the script's name is replaced, never written
        // through, and a full disk leaves no half script for the shell to run.
        core::FileReplacement out(script, core::LinkAtTarget::kReplaced);
        if (!out.write(RestartScriptText(pid, StartTicks(pid), executable, programFolder)))
            return fail("cannot write " + script.string());
    }
    // Two forks, so that the script belongs to no one here and outlives this process; its own
    // session keeps it out of the terminal's signals.
    const pid_t child = ::fork();
    if (child < 0) return fail("cannot start " + script.string());
    if (child == 0) {
        ::setsid();
        if (::fork() != 0) ::_exit(0);
        const int null = ::open("/dev/null", O_RDWR);
        if (null >= 0) {
            ::dup2(null, 0);
            ::dup2(null, 1);
            ::dup2(null, 2);
        }
        for (int fd = 3; fd < 1024; ++fd) ::close(fd);
        ::execl("/bin/sh", "sh", script.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return true;
}

bool RunRestart(const RestartPlan& plan, const fs::path& programFolder, std::string* error) {
    if (!plan.pending()) return true;
    return StartRestartScript(::getpid(), plan.executable(), programFolder, error);
}

}  // namespace tv::update
