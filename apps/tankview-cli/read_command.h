#pragma once
#include <CLI/CLI.hpp>

#include <optional>
#include <string>

#include "object_cli.h"

namespace tv::radio {
class RadioLink;
}

// tankview-cli read: reads one object or all objects through the reader and shows the progress.
struct ReadCommandOptions {
    std::optional<unsigned> objectId;  // --object
    bool all = false;                  // --all
    std::string port;                  // empty: find the reader
    int searchTries = 0;               // 0: the setting of Config.ini
};

// Adds the command and its options to the program's command line.
CLI::App* AddReadCommand(CLI::App& app, ReadCommandOptions& options);

// Exit code: 0 every sensor read, 2 read with some records missing, 3 stopped by the user,
// 1 failed (nothing found, a sensor failed, neither --object nor --all).
int RunReadCommand(const CliContext& cli, const ReadCommandOptions& options);

// The reader on `port`, or found on the machine's ports when none is given (tankview-cli read and
// firmware); its port after a line about it, or empty after the message.
std::string ConnectReader(tv::radio::RadioLink& link, const std::string& port);
