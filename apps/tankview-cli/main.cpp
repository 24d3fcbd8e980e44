// tankview-cli: Tankview's logic without windows, for scripts, cron and headless machines.
#include <CLI/CLI.hpp>

#include <filesystem>
#include <iostream>

#include "core/datetime.h"
#include "core/settings.h"
#include "read_command.h"
#include "report_command.h"

namespace fs = std::filesystem;

int main(int argc, char** argv) {
    CLI::App app{"Tankview without windows: program folder, objects, readings, reports"};
    app.set_version_flag("--version", std::string("Tankview v.") + TANKVIEW_VERSION);
    std::string home;
    app.add_option("--home", home, "program folder (default: TANKVIEW_HOME, else the folder of the executable)");
    app.require_subcommand(1);
    auto* info = app.add_subcommand("info", "show the program folder and its settings");
    auto* read = app.add_subcommand("read", "read the sensors of one object or of all objects");
    unsigned readObject = 0;
    bool readAll = false;
    ReadCommandOptions readOptions;
    auto* objectOpt = read->add_option("--object", readObject, "ID of the object to read");
    read->add_flag("--all", readAll, "read every object in list order")->excludes(objectOpt);
    read->add_option("--port", readOptions.port, "the reader's serial port (default: find it)");
    read->add_option("--tries", readOptions.searchTries,
                     "search attempts per object (default: SearchTryNum of Config.ini)");
    ReportCommandOptions reportOptions;
    CLI::App* report = AddReportCommand(app, reportOptions);
    CLI11_PARSE(app, argc, argv);

    if (home.empty()) {
        if (const char* env = std::getenv("TANKVIEW_HOME")) home = env;
        else home = fs::absolute(fs::path(argv[0])).parent_path().string();
    }
    if (*report) return RunReportCommand(home, reportOptions);
    if (*info) {
        const tv::core::SettingsFile ini(fs::path(home) / "Config.ini");
        const auto s = tv::core::LoadSettings(ini);
        std::cout << "Tankview v." << TANKVIEW_VERSION << "\n"
                  << "Program folder: " << home << "\n"
                  << "Time now: " << tv::core::FormatDateTime(tv::core::Now()) << "\n"
                  << "Automatic reading: " << (s.autoread ? "on" : "off") << "\n"
                  << "Search attempts: " << int(s.searchTryNum) << "\n";
    }
    if (*read) {
        if (!*objectOpt && !readAll) {
            std::cerr << "read: give --object ID or --all\n";
            return 1;
        }
        readOptions.home = home;
        if (*objectOpt) readOptions.objectId = readObject;
        return RunReadCommand(readOptions);
    }
    return 0;
}
