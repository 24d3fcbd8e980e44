// tankview-cli: Tankview's logic without windows, for scripts, cron and headless machines.
#include <CLI/CLI.hpp>

#include <filesystem>
#include <iostream>
#include <optional>

#include "core/program_folder.h"
#include "core/version.h"
#include "object_cli.h"
#include "read_command.h"
#include "report_command.h"
#include "schedule_command.h"

namespace fs = std::filesystem;

namespace {

// Help and version end with 0; a mistake in the arguments with the parser's message, the usage
// line of the command that was given and 1, as every other refusal of the program.
std::optional<int> ParseArguments(CLI::App& app, int argc, char** argv) {
    try {
        app.parse(argc, argv);
        return std::nullopt;
    } catch (const CLI::Success& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        std::cerr << e.what() << "\n";
        CLI::App* where = &app;
        while (true) {
            const auto used = where->get_subcommands();
            if (used.empty()) break;
            where = used.front();
        }
        std::string path;
        for (const CLI::App* a = where; a && a->get_parent(); a = a->get_parent())
            path = " " + a->get_name() + path;
        std::cerr << "Usage: tankview-cli [--home DIR] [--yes]" << path
                  << (where->get_subcommands([](CLI::App*) { return true; }).empty()
                          ? " [OPTIONS]"
                          : " SUBCOMMAND")
                  << "\nRun with --help for more information.\n";
        return 1;
    }
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"Tankview without windows: program folder, objects, readings, reports"};
    app.set_version_flag("--version", "Tankview v." + tv::core::ProgramVersion());
    app.footer(
        "Exit codes: 0 done; 1 a failure, a refusal, a mistake in the arguments or a main "
        "database that cannot be opened; read: 2 records still on the sensors, 3 stopped; "
        "report: 11 the main database could not be read, 12 a sensor file's records, 13 a sensor "
        "file that cannot be opened.");
    std::string home;
    bool yes = false;
    app.add_option("--home", home,
                   "program folder (default: TANKVIEW_HOME, else ~/.local/share/tankview for an "
                   "installed program, else the folder of the executable)");
    app.add_flag("-y,--yes", yes, "answer Yes to every question (upgrade, delete, changed types)");
    app.fallthrough();  // --home and --yes may also follow the command
    app.require_subcommand(1);
    auto* info = app.add_subcommand("info", "show the program folder and its settings");
    auto* init = app.add_subcommand(
        "init",
        "start as the program starts: create the folders and the main database, or check "
        "it and upgrade an old one after asking");
    bool json = false;
    auto* objects = app.add_subcommand("objects", "list the objects");
    objects->add_flag("--json", json, "as a JSON list");
    auto* object = app.add_subcommand("object", "add, change, delete or show one object");
    object->require_subcommand(1);
    std::string document;
    unsigned objectId = 0;
    auto* add = object->add_subcommand("add", "add the object of a JSON document");
    add->add_option("FILE", document, "the object document (see README)")->required();
    auto* edit = object->add_subcommand("edit", "replace an object's configuration by a document");
    edit->add_option("ID", objectId, "the object's ID")->required();
    edit->add_option("FILE", document, "the object document")->required();
    auto* remove = object->add_subcommand("delete", "delete an object with its sensor files");
    remove->add_option("ID", objectId, "the object's ID")->required();
    auto* show = object->add_subcommand("show",
                                        "show an object; with --json as the document "
                                        "that 'object add' takes");
    show->add_option("ID", objectId, "the object's ID")->required();
    show->add_flag("--json", json, "the object document");
    uint32_t sensorSerial = 0;
    std::string importFile, exportFile;
    auto* calibration = object->add_subcommand(
        "calibration", "load or save a fuel sensor's calibration table (.tankviewtt file)");
    calibration->add_option("ID", objectId, "the object's ID")->required();
    calibration->add_option("SERIAL", sensorSerial, "the fuel level sensor's serial")->required();
    auto* importOpt = calibration->add_option("--import", importFile, "store the file's table");
    auto* exportOpt = calibration->add_option("--export", exportFile, "write the table to a file");
    importOpt->excludes(exportOpt);
    std::string saveFile, loadFile;
    auto* templ = object->add_subcommand(
        "template",
        "save an object's thresholds as a settings template (.aft) or take them from one");
    templ->add_option("ID", objectId, "the object's ID")->required();
    auto* saveOpt = templ->add_option("--save", saveFile, "write the object's thresholds");
    auto* loadOpt = templ->add_option("--load", loadFile, "take the template's thresholds");
    saveOpt->excludes(loadOpt);
    auto* password = app.add_subcommand("password", "the administrator password");
    password->require_subcommand(1);
    bool passwordStdin = false;
    auto* passwordSet = password->add_subcommand(
        "set",
        "set the administrator password, typed twice on the terminal; once one is set, the "
        "current one is asked first");
    passwordSet->add_flag("--stdin", passwordStdin,
                          "read the passwords from the standard input, a line each (the current "
                          "one first when one is set, then the new one)");
    ReadCommandOptions readOptions;
    CLI::App* read = AddReadCommand(app, readOptions);
    bool readDue = false;
    read->add_flag("--due", readDue,
                   "read only when the schedule of Config.ini is due now (the crontab line of "
                   "'schedule install')");
    ScheduleCommandOptions scheduleOptions;
    const ScheduleCommands schedule = AddScheduleCommand(app, scheduleOptions);
    ReportCommandOptions reportOptions;
    CLI::App* report = AddReportCommand(app, reportOptions);
    if (const auto parsed = ParseArguments(app, argc, argv)) return *parsed;

    const fs::path executable = tv::core::ExecutablePath(argv[0]);
    home = tv::core::ResolveProgramFolder(home, std::getenv("TANKVIEW_HOME"), executable).string();
    const CliContext cli{home, executable, yes};
    if (*init) return RunInit(cli);
    if (*objects) return RunObjects(cli, json);
    if (*add) return RunObjectAdd(cli, document);
    if (*edit) return RunObjectEdit(cli, objectId, document);
    if (*remove) return RunObjectDelete(cli, objectId);
    if (*show) return RunObjectShow(cli, objectId, json);
    if (*calibration) {
        if (importFile.empty() == exportFile.empty()) {
            std::cerr << "object calibration: give --import FILE or --export FILE\n";
            return 1;
        }
        return RunObjectCalibration(cli, objectId, sensorSerial, importFile, exportFile);
    }
    if (*templ) {
        if (saveFile.empty() == loadFile.empty()) {
            std::cerr << "object template: give --save FILE or --load FILE\n";
            return 1;
        }
        return RunObjectTemplate(cli, objectId, saveFile, loadFile);
    }
    if (*passwordSet) return RunPasswordSet(cli, passwordStdin);
    if (*report) return RunReportCommand(cli, reportOptions);
    if (*schedule.show) return RunScheduleShow(cli);
    if (*schedule.install) return RunScheduleInstall(cli, scheduleOptions);
    if (*schedule.remove) return RunScheduleRemove(cli);
    if (*read) {
        // Started by the crontab line on a day a crontab cannot tell apart: nothing to do.
        if (readDue && !ScheduledReadingDue(cli)) return 0;
        return RunReadCommand(cli, readOptions);
    }
    if (*info) return RunInfo(cli);
    return 0;
}
