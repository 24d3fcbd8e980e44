/*
 * Builds the fleet overview for a period and turns it into output and an exit code. BuildCliFleet
 * and FailedFleetRows are shared with the export command. BuildCliFleet checks both period texts
 * before starting the session, so a bad period fails without touching the program folder; it then
 * assembles the rows and sorts them. RunFleetCommand writes the overview in the chosen format
 * first and only afterwards derives the exit code from the rows whose report failed, so output
 * appears even when the exit code is not 0.
 */
#include "fleet_command.h"

#include <atomic>
#include <iostream>
#include <vector>

#include "core/datetime.h"
#include "core/settings.h"
#include "core/translation.h"
#include "report/fleet_output.h"
#include "session.h"

namespace {

using namespace tv;
using core::Translate;

// Bad arguments, an unusable folder and an unreadable object list all end with 1.
constexpr int kBadArguments = 1;
// A failed object report ends with this base plus its own code, for example 10 + 2 = 12.
constexpr int kAssemblyFailed = 10;

}  // namespace

CLI::App* AddFleetCommand(CLI::App& app, FleetCommandOptions& options) {
    CLI::App* fleet =
        app.add_subcommand("fleet", Translate("сводка по автопарку: строка на каждый объект"));
    fleet
        ->add_option("--from", options.from, Translate("начало периода, \"dd.mm.yyyy hh:nn[:ss]\""))
        ->required();
    fleet->add_option("--to", options.to, Translate("конец периода, \"dd.mm.yyyy hh:nn[:ss]\""))
        ->required();
    // The parser accepts only the names in kReportFormatNames; when --format is absent, the option
    // keeps the "text" default from FleetCommandOptions.
    fleet->add_option("--format", options.format, Translate("text (по умолчанию), csv или json"))
        ->check(CLI::IsMember(std::vector<std::string>(report::kReportFormatNames.begin(),
                                                       report::kReportFormatNames.end())));
    return fleet;
}

std::optional<report::FleetOverview> BuildCliFleet(const CliContext& cli, cli::Session& session,
                                                   const char* command, const std::string& fromText,
                                                   const std::string& toText) {
    const auto from = core::ParseDateTime(fromText);
    const auto to = core::ParseDateTime(toText);
    if (!from || !to) {
        std::cerr << command << ": "
                  << Translate("период указывается как \"dd.mm.yyyy hh:nn[:ss]\"") << "\n";
        return std::nullopt;
    }
    // An empty period, where start equals end, is refused as well.
    if (*from >= *to) {
        std::cerr << command << ": " << Translate("начало периода должно быть раньше его конца")
                  << "\n";
        return std::nullopt;
    }
    if (!session.start(false)) return std::nullopt;

    report::FleetRequest request;
    request.period = {*from, *to};
    request.now = core::Now();
    // The stale-day threshold comes from the Config.ini settings in the program folder, and `now`
    // is taken once, so every row is judged against the same moment.
    request.staleDays = report::StaleDays(core::SettingsFile(cli.home / "Config.ini"));
    // The stop flag stays false and no progress callback is given, so the build always runs to the
    // end.
    const std::atomic<bool> stop{false};
    report::FleetOverview overview;
    if (report::BuildFleetOverview(session.paths(), request, stop, {}, overview) !=
        report::FleetResult::kOk) {
        session.prompt().message(core::PromptIcon::kError, Translate("Ошибка"),
                                 Translate("Невозможно загрузить базу данных"));
        return std::nullopt;
    }
    // The rows take the window's default sort column and direction, and the overview's own `now`
    // is passed to the sort.
    report::SortFleetRows(overview.rows, report::kDefaultSortColumn, report::kDefaultSortDescending,
                          overview.now);
    return overview;
}

// Each failed row is printed, but only the first one sets the code; a missing sensor file counts
// as the sensor-open failure code. For example, a first row with a failed report of code 1 gives
// 11.
int FailedFleetRows(const char* command, const report::FleetOverview& overview) {
    int rc = 0;
    for (const report::FleetRow& row : overview.rows)
        for (const report::FleetWarning& w : row.warnings)
            if (w.kind == report::FleetWarningKind::kReportFailed ||
                w.kind == report::FleetWarningKind::kNoSensorFile) {
                std::cerr << command << ": " << row.name << ": " << report::WarningText(w) << "\n";
                const int code = w.kind == report::FleetWarningKind::kNoSensorFile
                                     ? core::ResultCode(report::ReportResult::kSensorOpenFailed)
                                     : w.code;
                if (rc == 0) rc = kAssemblyFailed + code;
            }
    return rc;
}

int RunFleetCommand(const CliContext& cli, const FleetCommandOptions& options) {
    // The format is checked before the session starts, so a bad format never touches the program
    // folder.
    const auto format = report::ParseReportFormat(options.format);
    if (!format) {
        std::cerr << "fleet: " << Translate("формат: text, csv или json") << "\n";
        return kBadArguments;
    }
    cli::Session session(cli);
    const auto overview = BuildCliFleet(cli, session, "fleet", options.from, options.to);
    if (!overview) return kBadArguments;
    // The whole overview is written before FailedFleetRows reports failures on stderr and picks
    // the exit code.
    report::WriteFleet(std::cout, *format, *overview);
    return FailedFleetRows("fleet", *overview);
}
