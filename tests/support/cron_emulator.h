#pragma once
// cron as it runs one line of a crontab, for the tests of the lines the program writes: the five
// time fields skipped, the command field cut by cron's % rules, then run with /bin/sh -c in an
// environment as bare as cron's. Needs tv_platform (RunCommand).
#include <string>
#include <string_view>
#include <vector>

#include "platform/command.h"

namespace tv::test {

struct CronCommand {
    std::string command;  // what /bin/sh -c gets
    std::string input;    // the command's standard input
};

// cron's rules for the command field: \% is a %, a % without a backslash ends the command and the
// rest is the standard input, where each further bare % is a line feed. A backslash before any
// other character stays, and takes that character with it (so "\\%" still ends the command).
inline CronCommand CronSplit(std::string_view field) {
    CronCommand c;
    bool escaped = false;
    size_t i = 0;
    for (; i < field.size(); ++i) {
        const char ch = field[i];
        if (escaped) {
            if (ch == '%') c.command.pop_back();  // the backslash goes, the % stays
            c.command += ch;
            escaped = false;
            continue;
        }
        if (ch == '%') break;
        escaped = ch == '\\';
        c.command += ch;
    }
    if (i == field.size()) return c;
    escaped = false;
    for (char ch : field.substr(i + 1)) {
        if (escaped) {
            if (ch != '%') c.input += '\\';
        } else if (ch == '%') {
            ch = '\n';
        }
        escaped = ch == '\\';
        if (!escaped) c.input += ch;
    }
    if (escaped) c.input += '\\';
    return c;
}

// The command field of a crontab line: what follows its five time fields.
inline std::string_view CronCommandField(std::string_view line) {
    size_t at = 0;
    for (int field = 0; field < 5; ++field) {
        at = line.find_first_not_of(" \t", at);
        at = line.find_first_of(" \t", at);
        if (at == std::string_view::npos) return {};
    }
    at = line.find_first_not_of(" \t", at);
    return at == std::string_view::npos ? std::string_view() : line.substr(at);
}

// Runs the line as cron would, with only `env` ("NAME=value") and cron's PATH, HOME and SHELL.
inline platform::CommandResult RunAsCron(std::string_view line,
                                         const std::vector<std::string>& env = {}) {
    const CronCommand c = CronSplit(CronCommandField(line));
    std::vector<std::string> argv{"/usr/bin/env", "-i", "PATH=/usr/bin:/bin", "HOME=/",
                                  "SHELL=/bin/sh"};
    argv.insert(argv.end(), env.begin(), env.end());
    argv.insert(argv.end(), {"/bin/sh", "-c", c.command});
    return platform::RunCommand(argv, c.input);
}

}  // namespace tv::test
