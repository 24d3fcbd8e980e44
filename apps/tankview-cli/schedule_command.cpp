/*
 * Implements schedule show, install and remove, which read or rewrite this program folder's line
 * in the user's crontab, and answers read --due. Each subcommand first checks that the folder's
 * main database exists. Install applies the command-line options to the settings loaded from
 * Config.ini and checks that a next reading time exists. It then builds the command line for cron,
 * writes the crontab line and only then saves the settings. If saving fails, it puts back the
 * crontab it replaced. ScheduledReadingDue reads the same Config.ini, so the crontab line and the
 * schedule it follows stay in one place.
 */
#include "schedule_command.h"

#include <CLI/CLI.hpp>

#include <cstdlib>
#include <iostream>

#include "core/datetime.h"
#include "core/settings.h"
#include "core/translation.h"
#include "platform/crontab.h"
#include "reading/schedule.h"
#include "session.h"
#include "store/paths.h"

namespace {

using tv::core::Translate;
using tv::core::TranslateFormat;
using tv::platform::ShellQuote;

tv::core::SettingsFile Ini(const CliContext& cli) {
    return tv::core::SettingsFile(cli.home / "Config.ini");
}

// This only checks that the main database exists; unlike Session::start, it takes no lock and runs
// no startup.
bool ProgramFolderReady(const CliContext& cli) {
    std::error_code ec;
    if (std::filesystem::exists(tv::store::DataPaths{cli.home}.mainDatabase(), ec)) return true;
    std::cerr << "tankview-cli: " << tv::cli::NotAProgramFolderText(cli.home) << "\n";
    return false;
}

// The command of the task's line; `refused` says why it cannot be written into a crontab line.
std::string ReadCommandLine(const CliContext& cli, std::string& refused) {
    tv::platform::NamedValues values{{Translate("путь к программе"), cli.executable.string()},
                                     {Translate("путь к папке программы"), cli.home.string()}};
    std::string command;
    // A reader that only the environment names (the simulator's) is named to cron as well.
    if (const char* ports = std::getenv("TANKVIEW_PORTS"); ports && *ports) {
        values.emplace_back(Translate("переменная TANKVIEW_PORTS"), ports);
        command += std::string("TANKVIEW_PORTS=") + ShellQuote(ports) + " ";
    }
    // A non-empty text means one of the named values cannot be put into a crontab line; it is
    // still returned with the command.
    refused = tv::platform::CrontabRefusal(values);
    // All output is discarded; the read command's --due flag decides on each run whether a reading
    // is due.
    return command + ShellQuote(cli.executable.string()) + " --home " +
           ShellQuote(cli.home.string()) + " read --all --due >/dev/null 2>&1";
}

// `o` carries the crontab's return code, or the reason a line was refused with a code of 0.
void SchedulerFailed(tv::platform::SchedulerStep step, const tv::platform::SchedulerOutcome& o) {
    std::cerr << Translate("Ошибка") << ": "
              << Translate(tv::platform::SchedulerFailureText(step, o)) << "\n";
}

// Prints nothing when the settings give no next reading time.
void PrintNext(const tv::core::Settings& s) {
    if (const auto t = tv::reading::NextReadingTime(s, tv::reading::NowInstant()))
        std::cout << TranslateFormat("Следующее считывание: {}", tv::core::FormatDateTime(t->wall))
                  << "\n";
}

}  // namespace

ScheduleCommands AddScheduleCommand(CLI::App& app, ScheduleCommandOptions& o) {
    auto* schedule = app.add_subcommand(
        "schedule", Translate("строка crontab, которая считывает все объекты по расписанию "
                              "Config.ini"));
    // Exactly one of show, install or remove must follow schedule.
    schedule->require_subcommand(1);
    ScheduleCommands c{};
    c.show = schedule->add_subcommand(
        "show", Translate("показать строку crontab и время следующего считывания"));
    c.install = schedule->add_subcommand(
        "install", Translate("записать строку в crontab пользователя (вместо прежней)"));
    auto* daily = c.install->add_flag("--daily", o.daily, Translate("каждый день"));
    auto* weekly =
        c.install
            ->add_option("--weekly", o.weekly,
                         Translate("каждую неделю в этот день (1 понедельник .. 7 воскресенье)"))
            ->check(CLI::Range(1, 7));
    auto* monthly = c.install
                        ->add_option("--monthly", o.monthly,
                                     Translate("каждый месяц в этот день (1..31; в более коротких "
                                               "месяцах - последний день)"))
                        ->check(CLI::Range(1, 31));
    // At most one cycle can be given; with none, the cycle from Config.ini is kept.
    daily->excludes(weekly, monthly);
    weekly->excludes(monthly);
    // CLI11 does not check --time; RunScheduleInstall checks its shape.
    c.install->add_option("--time", o.time, Translate("время считывания, hh:mm"));
    c.remove =
        schedule->add_subcommand("remove", Translate("убрать строку из crontab пользователя"));
    return c;
}

int RunScheduleShow(const CliContext& cli) {
    if (!ProgramFolderReady(cli)) return 1;
    std::string table;
    const tv::platform::Crontab crontab;
    if (const int rc = crontab.read(table); rc != 0) {
        SchedulerFailed(tv::platform::SchedulerStep::kRead, {rc, {}});
        return 1;
    }
    // Only a line tagged with this program folder is shown; other lines in the crontab are
    // ignored.
    if (const auto line = tv::platform::FindTaskLine(table, cli.home))
        std::cout << *line << "\n";
    else
        std::cout << Translate("В crontab нет считывания по расписанию") << "\n";
    // The next time comes from Config.ini, not from the crontab line.
    PrintNext(tv::core::LoadSettings(Ini(cli)));
    return 0;
}

int RunScheduleInstall(const CliContext& cli, const ScheduleCommandOptions& o) {
    if (!ProgramFolderReady(cli)) return 1;
    tv::core::SettingsFile ini = Ini(cli);
    tv::core::Settings s = tv::core::LoadSettings(ini);
    if (!o.time.empty()) {
        // "07:30" has size 5 with ':' at index 2, so "07:30:00" is parsed; "7:30" is refused
        // without parsing.
        const bool shaped = o.time.size() == 5 && o.time[2] == ':';
        const auto t = shaped ? tv::core::ParseTimeOfDay(o.time + ":00") : std::nullopt;
        if (!t) {
            std::cerr << Translate("Внимание") << ": " << Translate("Неверный формат времени")
                      << "\n";
            return 1;
        }
        // The options change only this in-memory copy until SaveSettings runs below.
        s.time = *t;
    }
    if (o.daily) s.cycle = tv::reading::kCycleDaily;
    // The comma operator sets both the cycle and its day in one statement.
    if (o.weekly) s.cycle = tv::reading::kCycleWeekly, s.ofWeek = static_cast<uint8_t>(*o.weekly);
    if (o.monthly) s.cycle = tv::reading::kCycleMonthly, s.day = static_cast<uint8_t>(*o.monthly);
    // Settings with no next reading time are refused before the crontab is touched.
    if (!tv::reading::NextReadingTime(s, tv::reading::NowInstant())) {
        std::cerr << Translate("Ошибка") << ": "
                  << Translate(
                         "Ошибка 464. Автоматическое считывание невозможно (Cycle, Day, "
                         "OfWeek, Time в Config.ini)")
                  << "\n";
        return 1;
    }
    std::string refused;
    const std::string command = ReadCommandLine(cli, refused);
    // TaskLine is called only when the values are accepted, and its line can still come back
    // refused.
    const tv::platform::CronLine cron = refused.empty()
                                            ? tv::platform::TaskLine(s, 0, command, cli.home)
                                            : tv::platform::CronLine{{}, refused};
    if (!cron.refused.empty()) {
        SchedulerFailed(tv::platform::SchedulerStep::kAdd, {0, cron.refused});
        return 1;
    }
    const std::string& line = cron.line;
    const tv::platform::Crontab crontab;
    std::optional<std::string> before;
    // `before` receives what crontab.write needs to put the earlier crontab back.
    if (const int rc = crontab.setTaskLine(cli.home, line, &before); rc != 0) {
        SchedulerFailed(tv::platform::SchedulerStep::kAdd, {rc, {}});
        return 1;
    }
    // The crontab holds the line: the schedule it follows is the folder's. Settings that cannot
    // be saved take the line back out, so that the crontab stays as it was.
    if (!tv::core::SaveSettings(ini, s)) {
        // Without a saved earlier crontab nothing is written back, and restored stays 0.
        const int restored = before ? crontab.write(*before) : 0;
        std::cerr << Translate("Ошибка") << ": "
                  << TranslateFormat("Невозможно сохранить настройки в {}", ini.path().string())
                  << (restored == 0 ? ": " + Translate("задание планировщика не изменено") : "")
                  << "\n";
        if (ini.writeError()) std::cerr << tv::core::FileErrorText(ini.writeError()) << "\n";
        if (restored != 0) SchedulerFailed(tv::platform::SchedulerStep::kRestore, {restored, {}});
        return 1;
    }
    std::cout << line << "\n";
    PrintNext(s);
    return 0;
}

int RunScheduleRemove(const CliContext& cli) {
    if (!ProgramFolderReady(cli)) return 1;
    // Passing nullopt takes out this folder's line and leaves any other lines in place.
    if (const int rc = tv::platform::Crontab().setTaskLine(cli.home, std::nullopt); rc != 0) {
        SchedulerFailed(tv::platform::SchedulerStep::kDelete, {rc, {}});
        return 1;
    }
    return 0;
}

bool ScheduledReadingDue(const CliContext& cli) {
    return tv::reading::ReadingDueNear(tv::core::LoadSettings(Ini(cli)), tv::reading::NowInstant());
}
