#pragma once
// Runs another program and talks to it through its standard streams.
#include <string>
#include <string_view>
#include <vector>

namespace tv::platform {

struct CommandResult {
    // The program's exit code; 127 when it could not be started (not on PATH), 128 + the signal
    // that ended it.
    int code = 0;
    std::string out;
    std::string err;
};

// argv[0] is looked up on PATH. `input` is the program's whole standard input.
CommandResult RunCommand(const std::vector<std::string>& argv, std::string_view input = {});

}  // namespace tv::platform
