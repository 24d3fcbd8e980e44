// tankview-cli: Tankview's logic without windows, for scripts, cron and headless machines.
#include <CLI/CLI.hpp>

#include <filesystem>
#include <iostream>

#include "core/datetime.h"
#include "core/settings.h"

namespace fs = std::filesystem;

int main(int argc, char** argv) {
    CLI::App app{"Tankview without windows: program folder, objects, readings, reports"};
    app.set_version_flag("--version", std::string("Tankview v.") + TANKVIEW_VERSION);
    std::string home;
    app.add_option("--home", home, "program folder (default: TANKVIEW_HOME, else the folder of the executable)");
    app.require_subcommand(1);
    auto* info = app.add_subcommand("info", "show the program folder and its settings");
    CLI11_PARSE(app, argc, argv);

    if (home.empty()) {
        if (const char* env = std::getenv("TANKVIEW_HOME")) home = env;
        else home = fs::absolute(fs::path(argv[0])).parent_path().string();
    }
    if (*info) {
        const tv::core::SettingsFile ini(fs::path(home) / "Config.ini");
        const auto s = tv::core::LoadSettings(ini);
        std::cout << "Tankview v." << TANKVIEW_VERSION << "\n"
                  << "Program folder: " << home << "\n"
                  << "Time now: " << tv::core::FormatDateTime(tv::core::Now()) << "\n"
                  << "Automatic reading: " << (s.autoread ? "on" : "off") << "\n"
                  << "Search attempts: " << int(s.searchTryNum) << "\n";
    }
    return 0;
}
