#pragma once
// tankview-cli import, backup and journal: the data import, the backups and the journal viewer of
// the desktop program, through the same operations.
#include <optional>
#include <string>

#include "object_cli.h"

namespace CLI {
class App;
}

struct ExchangeCommandOptions {
    uint32_t sensor = 0;
    std::string file;
    std::string backupName;
    std::string from, to, type, object, sensorText;
};

struct ExchangeCommands {
    CLI::App* import;
    CLI::App* backupCreate;
    CLI::App* backupList;
    CLI::App* backupRestore;
    CLI::App* backupDelete;
    CLI::App* journal;
};

ExchangeCommands AddExchangeCommands(CLI::App& app, ExchangeCommandOptions& options);

// Exit codes: 0 done (also: nothing to import); 1 refused or failed (the message is printed).
int RunImportCommand(const CliContext& cli, const ExchangeCommandOptions& options);
int RunBackupCreate(const CliContext& cli, const ExchangeCommandOptions& options);
int RunBackupList(const CliContext& cli);
int RunBackupRestore(const CliContext& cli, const ExchangeCommandOptions& options);
int RunBackupDelete(const CliContext& cli, const ExchangeCommandOptions& options);
int RunJournalCommand(const CliContext& cli, const ExchangeCommandOptions& options);
