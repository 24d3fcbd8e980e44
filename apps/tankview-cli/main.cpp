// tankview-cli: Tankview's logic without windows, for scripts, cron and headless machines.
#include <CLI/CLI.hpp>

#include <cstring>
#include <filesystem>
#include <iostream>
#include <optional>

#include "core/language_choice.h"
#include "core/program_folder.h"
#include "core/translation.h"
#include "core/version.h"
#include "exchange_commands.h"
#include "export_command.h"
#include "fleet_command.h"
#include "object_cli.h"
#include "read_command.h"
#include "report_command.h"
#include "schedule_command.h"
#include "standard_output.h"
#include "update_command.h"

namespace fs = std::filesystem;
using tv::core::Translate;
using tv::core::TranslateFormat;

namespace {

// The language of every text: --lang when given, else the environment. Read before the options
// are declared, since their descriptions are the --help text; the parser checks the value again.
void ChooseLanguage(int argc, char** argv, const fs::path& executable) {
    // Scans the raw argv for --lang before CLI11 runs. A value that does not parse falls back to
    // the environment here, and the parser rejects it later.
    const auto option = tv::core::LanguageOptionValue(argc, argv);
    const auto chosen = option ? tv::core::ParseLanguage(*option) : std::nullopt;
    const tv::core::Language language = chosen.value_or(
        tv::core::LanguageFromEnvironment([](const char* name) { return std::getenv(name); }));
    const auto folders = tv::core::CatalogueFolders(executable);
    // If no working message catalogue is found, the run continues after a warning naming the
    // expected catalogue path.
    if (!tv::core::UseLanguage(language, folders))
        std::cerr << "tankview-cli: "
                  << TranslateFormat("нет исправного каталога сообщений {}; тексты на русском",
                                     tv::core::CataloguePath(folders.front(), language).string())
                  << "\n";
}

// The parser's own words (headings of --help, the help flag) in the chosen language. Set before
// any command is added: the commands take them over from the program.
void UseLanguageInHelp(CLI::App& app) {
    // The labels go on the program's formatter before any command is added, which is what lets the
    // commands take them over.
    const auto formatter = app.get_formatter();
    formatter->label("Usage", Translate("Использование"));
    formatter->label("OPTIONS", Translate("ПАРАМЕТРЫ"));
    formatter->label("SUBCOMMAND", Translate("КОМАНДА"));
    formatter->label("SUBCOMMANDS", Translate("КОМАНДЫ"));
    formatter->label("Positionals", Translate("Аргументы"));
    formatter->label("REQUIRED", Translate("ОБЯЗАТЕЛЬНО"));
    formatter->label("Needs", Translate("Требует"));
    formatter->label("Excludes", Translate("Несовместим с"));
    // Options declared from here on default to this translated group, and the commands are listed
    // under the translated heading.
    app.option_defaults()->group(Translate("Параметры"));
    app.group(Translate("Команды"));
    // Replaces the parser's built-in help flag so that its description is translated too.
    app.set_help_flag("-h,--help", Translate("показать эту справку и выйти"));
}

// What a mistake in the arguments is, in the program's words; the parser's own message follows
// in brackets, since it names the option.
std::string ArgumentMistake(const CLI::ParseError& e) {
    // The error classes are tried in order and the first match gives the text; any other parse
    // error gets the generic wording.
    if (dynamic_cast<const CLI::RequiredError*>(&e))
        return Translate("не хватает обязательного аргумента");
    if (dynamic_cast<const CLI::ExtrasError*>(&e)) return Translate("лишние аргументы");
    if (dynamic_cast<const CLI::ArgumentMismatch*>(&e))
        return Translate("неверное число значений параметра");
    if (dynamic_cast<const CLI::ConversionError*>(&e) ||
        dynamic_cast<const CLI::ValidationError*>(&e))
        return Translate("неверное значение параметра");
    if (dynamic_cast<const CLI::ExcludesError*>(&e))
        return Translate("эти параметры нельзя давать вместе");
    if (dynamic_cast<const CLI::RequiresError*>(&e))
        return Translate("параметру не хватает другого параметра");
    return Translate("ошибка в аргументах");
}

// Help and version end with 0; a mistake in the arguments with its message, the usage line of the
// command that was given and 1, as every other refusal of the program.
std::optional<int> ParseArguments(CLI::App& app, int argc, char** argv) {
    try {
        // A successful parse returns nullopt, which tells main to go on and run the command.
        app.parse(argc, argv);
        return std::nullopt;
    } catch (const CLI::Success& e) {
        // CLI11 signals help and version by throwing Success; app.exit prints them and gives 0.
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        std::cerr << "tankview-cli: " << ArgumentMistake(e) << " (" << e.what() << ")\n";
        CLI::App* where = &app;
        // Walks down through the subcommands actually given to the deepest one; for example,
        // `backup restore` ends at restore.
        while (true) {
            const auto used = where->get_subcommands();
            if (used.empty()) break;
            where = used.front();
        }
        std::string path;
        // Climbs back up to build the command path, skipping the root, which has no parent; for
        // `backup restore` the result is " backup restore".
        for (const CLI::App* a = where; a && a->get_parent(); a = a->get_parent())
            path = " " + a->get_name() + path;
        // The filter returns every declared subcommand, not only the ones given. A command that
        // has any is shown with COMMAND, and a leaf command with [OPTIONS].
        const bool commands = !where->get_subcommands([](CLI::App*) { return true; }).empty();
        std::cerr << Translate("Использование") << ": tankview-cli [--home DIR] [--yes]" << path
                  << " " << (commands ? Translate("КОМАНДА") : "[" + Translate("ПАРАМЕТРЫ") + "]")
                  << "\n"
                  << Translate("Подробнее: tankview-cli --help") << "\n";
        return 1;
    }
}

// The options and commands of the whole program, and what each of them holds after parsing.
struct Commands {
    // Empty unless --home is given; main then resolves the folder from the environment or the
    // executable.
    std::string home;
    // The language was already chosen in ChooseLanguage; this binding exists so that the parser
    // accepts --lang and validates it.
    std::string language;
    bool yes = false;
    bool json = false;
    CLI::App* info = nullptr;
    CLI::App* init = nullptr;
    CLI::App* objects = nullptr;

    // The object commands share these fields; this works because only one command is parsed per
    // run.
    std::string document;
    unsigned objectId = 0;
    uint32_t sensorSerial = 0;
    std::string importFile, exportFile, saveFile, loadFile;
    CLI::App* add = nullptr;
    CLI::App* edit = nullptr;
    CLI::App* remove = nullptr;
    CLI::App* show = nullptr;
    CLI::App* calibration = nullptr;
    CLI::App* templ = nullptr;

    bool passwordStdin = false;
    CLI::App* passwordSet = nullptr;

    ReadCommandOptions readOptions;
    CLI::App* read = nullptr;
    // Set by --due, which AddCommands attaches to the read command.
    bool readDue = false;
    ScheduleCommandOptions scheduleOptions;
    ScheduleCommands schedule{};
    ReportCommandOptions reportOptions;
    CLI::App* report = nullptr;
    FleetCommandOptions fleetOptions;
    CLI::App* fleet = nullptr;
    UpdateCommandOptions updateOptions;
    UpdateCommands updates{};
    ExchangeCommandOptions exchangeOptions;
    ExchangeCommands exchange{};
    ExportCommandOptions exportOptions;
    CLI::App* exportCmd = nullptr;
};

void AddProgramOptions(CLI::App& app, Commands& c) {
    // --version ends the run with 0, through the Success path in ParseArguments.
    app.set_version_flag("--version", "Tankview v." + tv::core::ProgramVersion(),
                         Translate("показать версию программы и выйти"));
    app.footer(Translate(
        "Коды завершения: 0 выполнено; 1 ошибка, отказ, ошибка в аргументах или основная база "
        "данных, которую невозможно открыть; read: 2 на датчиках остались записи, 3 остановлено; "
        "report: 11 невозможно прочитать основную базу данных, 12 записи файла датчика, 13 файл "
        "датчика невозможно открыть; fleet: 11 - 13 как у report для объекта, чей отчёт не "
        "построен (сводка всё равно выводится); update check и update install: 2 новой версии нет; "
        "export: 11 - 13 как у report (с --fleet как у fleet: файл всё равно записан), 20 нет "
        "вкладки отчёта или объекта для экспорта, 21 невозможно записать файл."));
    app.add_option("--home", c.home,
                   Translate("папка программы (по умолчанию: TANKVIEW_HOME, иначе "
                             "~/.local/share/tankview для установленной программы, иначе папка "
                             "исполняемого файла)"));
    app.add_flag(
        "-y,--yes", c.yes,
        Translate("отвечать «Да» на все вопросы (обновление базы, удаление, смена типов)"));
    app.add_option("--lang", c.language,
                   Translate("язык текстов: ru или en (по умолчанию: из LANGUAGE, LC_ALL, "
                             "LC_MESSAGES, LANG)"))
        ->check(CLI::IsMember({"ru", "en"}));
    // Lets --home, --yes and --lang appear after a subcommand and still bind to these fields.
    app.fallthrough();  // --home, --yes and --lang may also follow the command
    // Exactly one top-level command must be given; the program options alone are a parse error.
    app.require_subcommand(1);
}

void AddFolderCommands(CLI::App& app, Commands& c) {
    c.info = app.add_subcommand("info", Translate("показать папку программы и её настройки"));
    c.init = app.add_subcommand(
        "init", Translate("запуск, как при старте программы: создать папки и основную базу "
                          "данных или проверить её и, спросив, обновить старую"));
    c.objects = app.add_subcommand("objects", Translate("список объектов"));
    // `objects --json` and `object show --json` both bind to c.json.
    c.objects->add_flag("--json", c.json, Translate("списком JSON"));
}

void AddObjectCommands(CLI::App& app, Commands& c) {
    auto* object =
        app.add_subcommand("object", Translate("добавить, изменить, удалить или показать объект"));
    object->require_subcommand(1);
    const std::string id = Translate("ID объекта");
    c.add = object->add_subcommand("add", Translate("добавить объект из документа JSON"));
    c.add->add_option("FILE", c.document, Translate("документ объекта (см. README)"))->required();
    c.edit = object->add_subcommand(
        "edit", Translate("заменить конфигурацию объекта конфигурацией из документа"));
    c.edit->add_option("ID", c.objectId, id)->required();
    c.edit->add_option("FILE", c.document, Translate("документ объекта"))->required();
    c.remove = object->add_subcommand("delete", Translate("удалить объект с файлами его датчиков"));
    c.remove->add_option("ID", c.objectId, id)->required();
    c.show = object->add_subcommand(
        "show", Translate("показать объект; с --json документом, который принимает 'object add'"));
    c.show->add_option("ID", c.objectId, id)->required();
    c.show->add_flag("--json", c.json, Translate("документ объекта"));
    c.calibration = object->add_subcommand(
        "calibration", Translate("загрузить или сохранить тарировочную таблицу датчика уровня "
                                 "топлива (файл .tankviewtt)"));
    c.calibration->add_option("ID", c.objectId, id)->required();
    c.calibration
        ->add_option("SERIAL", c.sensorSerial, Translate("серийный номер датчика уровня топлива"))
        ->required();
    auto* importOpt = c.calibration->add_option("--import", c.importFile,
                                                Translate("сохранить таблицу из файла"));
    auto* exportOpt =
        c.calibration->add_option("--export", c.exportFile, Translate("записать таблицу в файл"));
    // The parser refuses both options together but not neither; RunObjectCommand requires exactly
    // one.
    importOpt->excludes(exportOpt);
    c.templ = object->add_subcommand(
        "template", Translate("сохранить пороги объекта в шаблон настроек (.aft) или взять их "
                              "из шаблона"));
    c.templ->add_option("ID", c.objectId, id)->required();
    auto* saveOpt =
        c.templ->add_option("--save", c.saveFile, Translate("записать пороги объекта в файл"));
    auto* loadOpt = c.templ->add_option("--load", c.loadFile, Translate("взять пороги из шаблона"));
    // As with calibration, the parser refuses both options together and RunObjectCommand refuses
    // neither.
    saveOpt->excludes(loadOpt);
}

void AddPasswordCommand(CLI::App& app, Commands& c) {
    auto* password = app.add_subcommand("password", Translate("пароль администратора"));
    password->require_subcommand(1);
    c.passwordSet = password->add_subcommand(
        "set", Translate("задать пароль администратора, дважды набрав его в терминале; если "
                         "пароль уже задан, сначала спрашивается текущий"));
    c.passwordSet->add_flag("--stdin", c.passwordStdin,
                            Translate("читать пароли со стандартного ввода, по строке на каждый "
                                      "(сначала текущий, если он задан, затем новый)"));
}

// The parser gives each command its help flag before it takes over the program's group name:
// the flag is put in the group of the other options.
void GroupHelpFlags(CLI::App& app, const std::string& group) {
    // Recurses through every declared command, so that nested ones such as `backup create` get
    // their help flag regrouped too.
    if (CLI::Option* help = app.get_help_ptr()) help->group(group);
    for (CLI::App* command : app.get_subcommands([](CLI::App*) { return true; }))
        GroupHelpFlags(*command, group);
}

void AddCommands(CLI::App& app, Commands& c) {
    AddProgramOptions(app, c);
    AddFolderCommands(app, c);
    AddObjectCommands(app, c);
    AddPasswordCommand(app, c);
    c.read = AddReadCommand(app, c.readOptions);
    // --due is added here rather than in AddReadCommand, and is bound to Commands.
    c.read->add_flag("--due", c.readDue,
                     Translate("считывать, только если по расписанию Config.ini пора (строка "
                               "crontab от 'schedule install')"));
    c.schedule = AddScheduleCommand(app, c.scheduleOptions);
    c.report = AddReportCommand(app, c.reportOptions);
    c.fleet = AddFleetCommand(app, c.fleetOptions);
    c.updates = AddUpdateCommands(app, c.updateOptions);
    c.exchange = AddExchangeCommands(app, c.exchangeOptions);
    c.exportCmd = AddExportCommand(app, c.exportOptions);
    // Runs last, once every command exists, since it reaches only the commands already added.
    GroupHelpFlags(app, Translate("Параметры"));
}

// The object commands whose options are checked beyond what the parser can say; nullopt when the
// command given is none of them.
std::optional<int> RunObjectCommand(const Commands& c, const CliContext& cli) {
    // Each handle converts to true only for the command that was parsed, and the first true one is
    // run.
    if (*c.add) return RunObjectAdd(cli, c.document);
    if (*c.edit) return RunObjectEdit(cli, c.objectId, c.document);
    if (*c.remove) return RunObjectDelete(cli, c.objectId);
    if (*c.show) return RunObjectShow(cli, c.objectId, c.json);
    if (*c.calibration) {
        // Emptiness being equal means neither path was given or both are empty strings; both cases
        // are refused with 1.
        if (c.importFile.empty() == c.exportFile.empty()) {
            std::cerr << "object calibration: "
                      << Translate("укажите --import FILE или --export FILE") << "\n";
            return 1;
        }
        return RunObjectCalibration(cli, c.objectId, c.sensorSerial, c.importFile, c.exportFile);
    }
    if (*c.templ) {
        if (c.saveFile.empty() == c.loadFile.empty()) {
            std::cerr << "object template: " << Translate("укажите --save FILE или --load FILE")
                      << "\n";
            return 1;
        }
        return RunObjectTemplate(cli, c.objectId, c.saveFile, c.loadFile);
    }
    return std::nullopt;
}

int RunCommand(const Commands& c, const CliContext& cli) {
    // Exactly one command is parsed, so the order of these tests only decides which test finds it.
    if (*c.init) return RunInit(cli);
    if (*c.objects) return RunObjects(cli, c.json);
    if (const auto rc = RunObjectCommand(c, cli)) return *rc;
    if (*c.passwordSet) return RunPasswordSet(cli, c.passwordStdin);
    if (*c.report) return RunReportCommand(cli, c.reportOptions);
    if (*c.fleet) return RunFleetCommand(cli, c.fleetOptions);
    if (*c.exportCmd) return RunExportCommand(cli, c.exportOptions);
    if (*c.schedule.show) return RunScheduleShow(cli);
    if (*c.schedule.install) return RunScheduleInstall(cli, c.scheduleOptions);
    if (*c.schedule.remove) return RunScheduleRemove(cli);
    if (*c.read) {
        // Started by the crontab line on a day a crontab cannot tell apart: nothing to do.
        if (c.readDue && !ScheduledReadingDue(cli)) return 0;
        return RunReadCommand(cli, c.readOptions);
    }
    if (*c.updates.check) return RunUpdateCheck(cli);
    if (*c.updates.install) return RunUpdateInstall(cli, c.updateOptions);
    if (*c.updates.firmware) return RunFirmware(cli, c.updateOptions);
    if (*c.exchange.import) return RunImportCommand(cli, c.exchangeOptions);
    if (*c.exchange.backupCreate) return RunBackupCreate(cli, c.exchangeOptions);
    if (*c.exchange.backupList) return RunBackupList(cli);
    if (*c.exchange.backupRestore) return RunBackupRestore(cli, c.exchangeOptions);
    if (*c.exchange.backupDelete) return RunBackupDelete(cli, c.exchangeOptions);
    if (*c.exchange.journal) return RunJournalCommand(cli, c.exchangeOptions);
    if (*c.info) return RunInfo(cli);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // The executable's path locates the message catalogues, the tankview-pdf helper and the
    // default program folder.
    const fs::path executable = tv::core::ExecutablePath(argv[0]);
    // Runs before the App is built, because the App's description and every option's help text are
    // translated when they are declared.
    ChooseLanguage(argc, argv, executable);
    CLI::App app{Translate("Tankview без окон: папка программы, объекты, считывание, отчёты")};
    UseLanguageInHelp(app);
    Commands commands;
    AddCommands(app, commands);
    // A value means help, version or an argument mistake was handled and the run ends with that
    // code.
    if (const auto parsed = ParseArguments(app, argc, argv)) return *parsed;

    // ResolveProgramFolder gets --home, the TANKVIEW_HOME variable (null when it is unset) and the
    // executable, in that order.
    const fs::path home =
        tv::core::ResolveProgramFolder(commands.home, std::getenv("TANKVIEW_HOME"), executable);
    // What a command prints is often its result (a document, a report): output that did not
    // arrive whole is a failure, whatever the command did.
    tv::cli::CheckedStandardOutput output;
    // The command's code passes through `output.exitCode`, so that standard output which did not
    // arrive whole turns the result into a failure.
    return output.exitCode(RunCommand(commands, CliContext{home, executable, commands.yes}));
}
