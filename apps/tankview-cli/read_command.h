#pragma once
#include <filesystem>
#include <optional>
#include <string>

#include "object_cli.h"

// tankview-cli read: reads one object or all objects through the reader and shows the progress.
struct ReadCommandOptions {
    std::filesystem::path home;
    std::optional<unsigned> objectId;  // none: all objects
    std::string port;                  // empty: find the reader
    int searchTries = 0;               // 0: the setting of Config.ini
};

// Exit code: 0 every sensor read, 2 read with some records missing, 3 stopped by the user,
// 1 failed (nothing found, a sensor failed, bad arguments).
int RunReadCommand(const CliContext& cli, const ReadCommandOptions& options);
