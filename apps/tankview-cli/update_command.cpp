/*
 * Adds the update check, update install and firmware subcommands to tankview-cli and runs them.
 * AddUpdateCommands binds every option to one UpdateCommandOptions, which the Run functions read
 * after the caller has parsed the command line. Each Run function first finds its counterpart, the
 * update server or the reader's port, then hands the work to the update or radio layer. It prints
 * results on the standard output and failures on the standard error, adds journal entries and
 * returns 0, 2 or 1. Progress is drawn only when the standard output is a terminal.
 */
#include "update_command.h"

#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cstdlib>
#include <iostream>

#include "core/journal.h"
#include "core/program_folder.h"
#include "core/settings.h"
#include "core/translation.h"
#include "radio/commands.h"
#include "radio/firmware_update.h"
#include "radio/link.h"
#include "read_command.h"
#include "update/server.h"
#include "update/updater.h"

using namespace tv;
namespace fs = std::filesystem;

namespace {

// The server to ask; empty, with its message told, when the address given is refused.
std::string ServerOf(const CliContext& cli) {
    // The settings file in the program's home and the environment variable are both passed to
    // UpdateServer, which chooses between them.
    const update::ServerChoice choice = update::UpdateServer(
        core::SettingsFile(cli.home / "Config.ini"), std::getenv(update::kUpdateServerVariable));
    // The refusal is told here, so callers that get an empty server only return 1 and print
    // nothing more.
    if (!choice.refusal.empty()) std::cerr << core::Translate(choice.refusal) << "\n";
    return choice.server;
}

// The Windows texts end their lines with "\r\n".
std::string Lines(std::string text) {
    // Each pass removes the first '\r' that is left, so "a\r\nb\r\n" becomes "a\nb\n". A lone '\r'
    // is removed too.
    for (size_t at; (at = text.find('\r')) != std::string::npos;) text.erase(at, 1);
    return text;
}

// AddJournalEntry only queues entries; this writes the queued ones to the journal file under the
// home folder, so it must follow the last entry of a run.
void WriteJournal(const CliContext& cli) {
    core::ProcessJournal().writePending(core::JournalFilePath(cli.home));
}

}  // namespace

UpdateCommands AddUpdateCommands(CLI::App& app, UpdateCommandOptions& options) {
    auto* update = app.add_subcommand(
        "update", core::Translate("найти более новую версию Tankview и установить её"));
    // With exactly one subcommand required, a bare `update` is a usage error rather than a run
    // that does nothing.
    update->require_subcommand(1);
    auto* check = update->add_subcommand(
        "check", core::Translate("показать более новые версии и их изменения (код 0: найдены, "
                                 "2: нет, 1: ошибка)"));
    auto* install = update->add_subcommand(
        "install",
        core::Translate("скачать новейшую версию, проверить её контрольную сумму и поставить "
                        "на место tankview папки программы (старая остаётся как tankview.bak); "
                        "без перезапуска"));
    install->add_option("--executable", options.executable,
                        core::Translate("заменяемый исполняемый файл (по умолчанию: tankview в "
                                        "папке программы)"));
    auto* firmware = app.add_subcommand(
        "firmware", core::Translate("загрузить файл прошивки в радиосчитыватель"));
    firmware->add_option("FILE", options.firmwareFile, core::Translate("файл прошивки (*.bin)"))
        ->required();
    firmware->add_option("--port", options.port,
                         core::Translate("последовательный порт радиосчитывателя (по умолчанию: "
                                         "найти)"));
    // The caller compares these pointers with the parsed subcommand to choose the Run function.
    return {check, install, firmware};
}

int RunUpdateCheck(const CliContext& cli) {
    const std::string server = ServerOf(cli);
    if (server.empty()) return 1;
    const update::CheckResult r =
        update::CheckForUpdate(server, cli.home, update::ProgramVersionNumbers());
    // When the server was not reached, a refusal text is printed if there is one; otherwise the
    // generic unreachable text is printed with the raw error in parentheses.
    if (!r.reached) {
        if (!r.refusal.empty())
            std::cerr << core::Translate(r.refusal) << "\n";
        else
            std::cerr << core::Translate(update::kServerUnreachableText) << " (" << r.error
                      << ")\n";
        return 1;
    }
    // Exit code 2 keeps "nothing newer" apart from failures (1), so scripts can tell them apart.
    if (!r.description.found()) {
        std::cout << core::Translate(update::kNoUpdatesText) << "\n";
        return 2;
    }
    std::cout << core::Translate(update::kUpdatesFoundText) << "\n";
    // Each newer version gets its translated heading, then its change lines as they came,
    // untranslated.
    for (const auto& e : r.description.newer) {
        std::cout << "\n" << core::Translate(update::VersionHeading(e.version)) << "\n";
        for (const auto& line : e.changes) std::cout << line << "\n";
    }
    return 0;
}

int RunUpdateInstall(const CliContext& cli, const UpdateCommandOptions& options) {
    const std::string server = ServerOf(cli);
    if (server.empty()) return 1;
    update::UpdateTarget target;
    target.programFolder = cli.home;
    // A relative --executable is resolved against the current working directory.
    target.executable =
        options.executable.empty() ? cli.home / "tankview" : fs::absolute(options.executable);
    std::error_code ec;
    // The error_code overload makes an unreadable path count as "not a regular file" instead of
    // throwing.
    if (!fs::is_regular_file(target.executable, ec)) {
        std::cerr << "tankview-cli: "
                  << core::TranslateFormat("файла {} нет; укажите исполняемый файл в --executable",
                                           target.executable.string())
                  << "\n";
        return 1;
    }
    target.installed = core::IsInstalledProgram(target.executable);
    const bool terminal = ::isatty(STDOUT_FILENO) != 0;
    update::DownloadObserver observer;
    observer.line = [](const std::string& line) { std::cout << core::Translate(line) << "\n"; };
    // `shown` holds the last percent drawn. Starting at -1 means the first callback draws even 0%.
    int shown = -1;
    observer.progress = [&](uint64_t received, uint64_t total) {
        // With 512 of 2048 bytes received, percent is 25, and further calls at 25% are skipped. An
        // unknown total of 0 gives 0%.
        const int percent = total > 0 ? static_cast<int>(received * 100 / total) : 0;
        // Off a terminal nothing is drawn, so a redirected output is not filled with '\r' lines.
        // The observer's `line` texts are still printed.
        if (percent == shown || !terminal) return;
        shown = percent;
        // "\r" redraws the same terminal line, and the flush shows it even though no newline
        // follows.
        std::cout << "\r" << core::Translate(update::ProgressText(received, total)) << std::flush;
        // Once complete, the line is ended so the result starts on a line of its own.
        if (total > 0 && received == total) std::cout << "\n";
    };
    const update::InstallResult r =
        update::InstallUpdate(server, target, update::ProgramVersionNumbers(), observer);
    using Step = update::InstallResult::Step;
    switch (r.step) {
        case Step::kInstalled:
            std::cout << target.executable.string() << ": "
                      << core::Translate(update::VersionHeading(r.version)) << "\n";
            core::AddJournalEntry(core::kJournalInfo,
                                  core::TranslateFormat("Программа обновлена до версии {}",
                                                        update::VersionText(r.version)));
            WriteJournal(cli);
            return 0;
        case Step::kNoUpdate:
            std::cout << core::Translate(r.message) << "\n";
            return 2;
        // Every other step is a failure. Its message has '\r' removed before translation, and it
        // is journalled only when r.code is not kOk.
        default:
            std::cerr << core::Translate(Lines(r.message)) << "\n";
            if (!r.error.empty()) std::cerr << "(" << r.error << ")\n";
            if (r.code != update::UpdateCode::kOk) {
                core::AddJournalEntry(
                    core::kJournalError,
                    core::TranslateFormat("Обновление программы: ошибка {}",
                                          core::ResultCode(r.code)));
                WriteJournal(cli);
            }
            return 1;
    }
}

int RunFirmware(const CliContext& cli, const UpdateCommandOptions& options) {
    // The destructor writes the queued journal entries on every return path, early ones included.
    struct JournalAtEnd {
        const CliContext& cli;
        ~JournalAtEnd() { WriteJournal(cli); }
    } journal{cli};
    // The file is read and checked before any port is opened, so a bad file fails without touching
    // the reader.
    const radio::FirmwareFile file = radio::ReadFirmwareFile(options.firmwareFile);
    if (file.error != radio::FirmwareFileError::kNone) {
        std::cerr << core::Translate(radio::FirmwareFileMessage(file.error)) << "\n";
        return 1;
    }
    std::cout << core::TranslateFormat("Версия файла прошивки: {}", file.versionText()) << "\n";
    radio::RadioLink link;
    const std::string port = ConnectReader(link, options.port);
    if (port.empty()) return 1;
    radio::SensorCommands commands(link);
    const bool terminal = ::isatty(STDOUT_FILENO) != 0;
    // The reader's version before the transfer is taken here and passed to UpdateFirmware with the
    // file.
    const std::string before = link.readerVersion();
    const radio::FirmwareResult r =
        radio::UpdateFirmware(radio::StepsOf(commands, link, port), file, before, [&](int percent) {
            if (terminal) std::cout << "\r" << percent << "%" << std::flush;
        });
    // Ends the line of "\r" percentages on a terminal.
    if (terminal) std::cout << "\n";
    // In the user's language, the version added to the translated text, on the screen and in
    // the journal alike.
    const std::string message = radio::FirmwareResultText(r);
    // The same version gives exit code 2 and a warning entry; any other outcome but kUpdated is an
    // error with exit code 1.
    if (r.outcome == radio::FirmwareOutcome::kSameVersion) {
        std::cerr << message << "\n";
        core::AddJournalEntry(core::kJournalWarning, message);
        return 2;
    }
    if (r.outcome != radio::FirmwareOutcome::kUpdated) {
        std::cerr << message << "\n";
        core::AddJournalEntry(core::kJournalError, message);
        return 1;
    }
    std::cout << message << "\n";
    // The journal line carries the file's version after the message; a message M and the version
    // text V give "M: V".
    const std::string line = message + ": " + file.versionText();
    core::AddJournalEntry(core::kJournalInfo, line);
    // Reports the reader's serial and the version that UpdateFirmware returned.
    std::cout << core::TranslateFormat("Радиосчитыватель № {}, версия прошивки {}",
                                       link.readerSerial(), r.version)
              << "\n";
    return 0;
}
