/*
 * Declares the import, backup and journal subcommands on the CLI11 parser and runs whichever one
 * was given. Every parsed value lands in one ExchangeCommandOptions that AddExchangeCommands binds
 * by reference, so that struct must outlive both parsing and the later Run call. The import and
 * the backup create, restore and delete commands open a cli::Session first and return 1 if it
 * cannot start; backup list and journal only read and skip the session. Import runs in order: list
 * the sensors, match the serial, check the file, analyse it into a plan, confirm, then copy. Each
 * refusal or failure returns 1 after its message.
 */
#include "exchange_commands.h"

#include <CLI/CLI.hpp>

#include <iostream>

#include "core/datetime.h"
#include "core/program_folder.h"
#include "core/translation.h"
#include "exchange/backup.h"
#include "exchange/import.h"
#include "session.h"
#include "store/backup.h"
#include "store/sensor_db.h"
#include "window/journal_viewer_model.h"

namespace {

using namespace tv;
using core::PromptAnswer;
using core::PromptIcon;
using core::Translate;
using core::TranslateFormat;

}  // namespace

// Returns the subcommand handles so that the caller can test each one after parsing, with
// `*handle`, to learn which command was given; the options write straight into `o`.
ExchangeCommands AddExchangeCommands(CLI::App& app, ExchangeCommandOptions& o) {
    ExchangeCommands c{};
    c.import = app.add_subcommand(
        "import", Translate("добавить записи файла датчика из другого места в собственный файл "
                            "датчика"));
    // Because `o.sensor` is a uint32_t, CLI11 rejects a non-numeric or negative serial while
    // parsing, before RunImportCommand runs.
    c.import
        ->add_option("--sensor", o.sensor, Translate("серийный номер датчика, настроенного здесь"))
        ->required();
    c.import
        ->add_option("FILE", o.file,
                     Translate("файл базы данных датчика, из которого брать записи"))
        ->required();
    auto* backup =
        app.add_subcommand("backup", Translate("резервные копии всех данных в Data/Backup"));
    // A bare `backup` is a parse error: exactly one of create, list, restore or delete must follow
    // it.
    backup->require_subcommand(1);
    // create, restore and delete all bind NAME to the same `o.backupName`; this works because only
    // one backup subcommand can be given.
    const std::string name = Translate("имя резервной копии");
    c.backupCreate = backup->add_subcommand(
        "create", Translate("скопировать все данные в новую резервную копию"));
    c.backupCreate->add_option("NAME", o.backupName, name)->required();
    c.backupList = backup->add_subcommand("list", Translate("список резервных копий"));
    c.backupRestore = backup->add_subcommand(
        "restore", Translate("заменить все данные резервной копией (спросив сначала)"));
    c.backupRestore->add_option("NAME", o.backupName, name)->required();
    c.backupDelete =
        backup->add_subcommand("delete", Translate("удалить резервную копию (спросив сначала)"));
    c.backupDelete->add_option("NAME", o.backupName, name)->required();
    c.journal = app.add_subcommand(
        "journal", Translate("вывести журнал, отобранный так же, как в окне просмотра"));
    // Left empty, --from and --to fall back to the journal's own first and last times in
    // RunJournalCommand.
    c.journal->add_option("--from", o.from,
                          Translate("с \"dd.mm.yyyy hh:nn:ss\" (по умолчанию: с первой записи)"));
    c.journal->add_option(
        "--to", o.to, Translate("по \"dd.mm.yyyy hh:nn:ss\" (по умолчанию: по последнюю запись)"));
    // The value may be a type code or a type name; RunJournalCommand tries it as a code first.
    c.journal->add_option("--type", o.type,
                          Translate("тип: 1..5 или его название в журнале (Внимание, Ошибка, "
                                    "Критическая ошибка, OK, Информация)"));
    c.journal->add_option("--object", o.object, Translate("ID или название объекта"));
    // Kept as text, unlike import's numeric --sensor, and handed unchanged to the journal model's
    // sensor filter.
    c.journal->add_option("--sensor", o.sensorText,
                          Translate("серийный номер датчика (шесть цифр)"));
    return c;
}

// Returns 0 when the import ran or there was nothing new, and 1 on any refusal or failure.
int RunImportCommand(const CliContext& cli, const ExchangeCommandOptions& o) {
    cli::Session s(cli);
    if (!s.start(false)) return 1;
    std::vector<exchange::ImportSensor> sensors;
    // The sensors come from this program folder's objects. A failure to load them and an empty
    // list both stop here, with separate messages.
    if (exchange::ListImportSensors(s.paths(), sensors) != store::ObjectsResult::kOk) {
        s.prompt().message(PromptIcon::kError, Translate("Ошибка"),
                           Translate("Невозможно загрузить базу данных"));
        return 1;
    }
    if (sensors.empty()) {
        s.prompt().message(PromptIcon::kError, Translate("Ошибка"),
                           Translate("Нет датчиков для импорта"));
        return 1;
    }
    // The first sensor whose serial equals --sensor is the one imported into.
    const auto it = std::find_if(sensors.begin(), sensors.end(),
                                 [&](const auto& x) { return x.serial == o.sensor; });
    // An unknown serial is reported on the error stream directly rather than through the prompt.
    if (it == sensors.end()) {
        std::cerr << "tankview-cli: "
                  << TranslateFormat("ни у одного объекта нет датчика с серийным номером {}",
                                     o.sensor)
                  << "\n";
        return 1;
    }
    const std::filesystem::path file = o.file;
    // The file is checked against the chosen sensor's code before anything is analysed; the
    // message depends on which check failed.
    if (const auto check = exchange::CheckImportFile(file, it->code);
        check != exchange::ImportCheck::kOk) {
        s.prompt().message(PromptIcon::kError, Translate("Ошибка"),
                           exchange::ImportCheckMessage(check, file));
        return 1;
    }
    // The destination is this folder's own file for that sensor, located by its code and serial.
    const auto target = store::SensorFilePath(s.paths(), it->code, it->serial);
    exchange::ImportPlan plan;
    // AnalyseImport fills `plan` with the new rows of each archive of `file` relative to `target`;
    // any failure gets the same fixed database error text.
    if (exchange::AnalyseImport(target, file, it->code, plan) != exchange::ImportResult::kOk) {
        s.prompt().message(PromptIcon::kError, Translate("Ошибка"),
                           Translate("Ошибка базы данных.\nКод ошибки: 47"));
        return 1;
    }
    // When the serial recorded in the file differs from the chosen sensor's, the user is asked;
    // any answer but Yes ends with 1 and copies nothing. Both serials are compared as int64_t.
    if (plan.fileSerial != int64_t{it->serial} &&
        s.prompt().ask(PromptIcon::kQuestion, Translate("Внимание!"),
                       exchange::SerialMismatchQuestion(plan.fileSerial, it->serialText)) !=
            PromptAnswer::kYes)
        return 1;
    // The new-row count of each archive is printed even when it is zero, so the user sees what was
    // analysed.
    for (const auto& archive : plan.archives)
        std::cout << Translate(exchange::NewRowsLine(archive.newRows.size(), archive.name)) << "\n";
    exchange::ImportResult result = exchange::ImportResult::kOk;
    // With no new rows, the confirmation and the copy are skipped and `result` stays kOk, so the
    // command ends with 0 and prints the result text.
    if (plan.total() > 0) {
        const std::string question =
            TranslateFormat("Номер датчика: {}\nТип датчика: {}\nОбъект: {}\nФайл: {}\nПродолжить?",
                            it->serialText, Translate(it->typeName), it->objectName, file.string());
        if (s.prompt().ask(PromptIcon::kQuestion, Translate("Проверьте выбранные параметры"),
                           question) != PromptAnswer::kYes)
            return 1;
        // The progress callback rewrites one stderr line as "done / all" and keeps stdout for the
        // result lines; it returns true on every call.
        result = exchange::RunImport(target, it->serial, plan, [](size_t done, size_t all) {
            std::cerr << "\r" << done << " / " << all << std::flush;
            return true;
        });
        // Ends the carriage-return progress line, so that later error output starts on a fresh
        // line.
        std::cerr << "\n";
    }
    // The summary uses the plan's total and skipped counts, whether or not anything was copied.
    std::cout << Translate(exchange::ImportResultText(result, plan.total(), it->serialText,
                                                      plan.skipped()))
              << "\n";
    return result == exchange::ImportResult::kOk ? 0 : 1;
}

int RunBackupCreate(const CliContext& cli, const ExchangeCommandOptions& o) {
    cli::Session s(cli);
    if (!s.start(false)) return 1;
    bool removed = false;
    // CleanBackupName reports through `removed` whether it had to strip anything. Any removal
    // refuses the name and lists the forbidden characters, rather than creating a backup under an
    // altered name.
    const std::string name = exchange::CleanBackupName(o.backupName, &removed);
    if (removed) {
        std::cerr << Translate(exchange::kForbiddenNameHint) << " " << exchange::kForbiddenNameList
                  << "\n";
        return 1;
    }
    // An empty problem text means the cleaned name is acceptable.
    if (const std::string_view problem = exchange::BackupNameProblem(name); !problem.empty()) {
        std::cerr << Translate(problem) << "\n";
        return 1;
    }
    std::filesystem::path failedFile;
    // On failure, `failedFile` is the file that could not be copied, and the warning names it.
    if (const store::BackupResult rc = store::CreateBackup(s.paths(), name, &failedFile);
        rc != store::BackupResult::kOk) {
        s.prompt().message(PromptIcon::kWarning, Translate("Внимание!"),
                           exchange::BackupCreateFailedText(rc, failedFile));
        return 1;
    }
    std::cout << Translate(exchange::kBackupCreated) << ": " << name << "\n";
    return 0;
}

// Needs no session: it reads the backup names through DataPaths built from cli.home and always
// returns 0, printing nothing when there are none.
int RunBackupList(const CliContext& cli) {
    for (const std::string& name : exchange::ListBackups(store::DataPaths{cli.home}))
        std::cout << name << "\n";
    return 0;
}

int RunBackupRestore(const CliContext& cli, const ExchangeCommandOptions& o) {
    // The session holds the program folder: no reading runs meanwhile, here or in the program.
    cli::Session s(cli);
    if (!s.start(false)) return 1;
    // Restoring replaces all data, so it only proceeds on Yes; any other answer returns 1.
    if (s.prompt().ask(PromptIcon::kWarning, Translate("Внимание!"), exchange::kRestoreQuestion) !=
        PromptAnswer::kYes)
        return 1;
    if (const exchange::RestoreResult rc = exchange::RestoreBackup(s.paths(), o.backupName);
        rc != exchange::RestoreResult::kOk) {
        s.prompt().message(PromptIcon::kError, Translate("Ошибка"),
                           exchange::RestoreFailedText(o.backupName, rc));
        return 1;
    }
    // The success text is printed and then also added to the program's journal as an info entry,
    // which happens only after a successful restore.
    std::cout << exchange::RestoredMessage(o.backupName) << "\n";
    core::AddJournalEntry(core::kJournalInfo, exchange::RestoredMessage(o.backupName));
    return 0;
}

int RunBackupDelete(const CliContext& cli, const ExchangeCommandOptions& o) {
    cli::Session s(cli);
    if (!s.start(false)) return 1;
    if (s.prompt().ask(PromptIcon::kWarning, Translate("Внимание!"), exchange::kDeleteQuestion) !=
        PromptAnswer::kYes)
        return 1;
    // DeleteBackup reports only success or failure, so the error message is a fixed text.
    if (!exchange::DeleteBackup(s.paths(), o.backupName)) {
        s.prompt().message(PromptIcon::kError, Translate("Ошибка"), exchange::kDeleteFailed);
        return 1;
    }
    std::cout << Translate(exchange::kBackupDeleted) << "\n";
    return 0;
}

int RunJournalCommand(const CliContext& cli, const ExchangeCommandOptions& o) {
    // Read only: the journal can be looked at while the program runs.
    store::ObjectList objects;
    // Maps each object's ID text to its name. If the objects cannot be loaded, the map stays empty
    // and the journal is still shown; --object is then matched only as literal text.
    std::map<std::string, std::string> names;
    if (store::LoadObjects(store::DataPaths{cli.home}, objects) == store::ObjectsResult::kOk)
        for (const auto& object : objects) names[object.IdText] = object.Name;
    // The journal only grows: it is read twice as it streams by, once for the lists and the
    // time span, once for the rows, and never held whole.
    const std::filesystem::path journal = core::JournalFilePath(cli.home);
    window::JournalViewerModel model;
    // The first pass builds the type, object and sensor lists and the time span; a journal that
    // cannot be opened ends with 1.
    if (!model.survey(journal, names)) {
        std::cerr << Translate("Ошибка") << ": " << Translate(window::kJournalOpenFailed) << "\n";
        return 1;
    }
    // An empty option gives the surveyed boundary and any other text must parse as a date; the
    // optional is empty only for unparseable text.
    auto parse = [](const std::string& text, core::DateTime fallback) -> std::optional<double> {
        if (text.empty()) return fallback;
        return core::ParseDateTime(text);
    };
    // For example, with only --from given, `to` becomes the last entry's time from the survey.
    const auto from = parse(o.from, model.from()), to = parse(o.to, model.to());
    if (!from || !to) {
        std::cerr << "journal: " << Translate("время указывается как \"dd.mm.yyyy hh:nn:ss\"")
                  << "\n";
        return 1;
    }
    model.setSpan(*from, *to);
    if (!o.type.empty()) {
        // JournalTypeName turns a code such as "3" into its journal name; for text that is not a
        // code it returns empty, and the text itself is then tried as a name.
        const std::string_view byCode = core::JournalTypeName(o.type);
        if (!model.selectType(byCode.empty() ? std::string_view(o.type) : byCode)) {
            std::cerr << "journal: " << TranslateFormat("нет записей с типом {}", o.type) << "\n";
            return 1;
        }
    }
    if (!o.object.empty()) {
        // For example, --object 7 selects by the name of the object whose ID text is "7"; text
        // that is not a known ID is tried as an object name. Each filter that matches nothing ends
        // with 1.
        const auto it = names.find(o.object);
        if (!model.selectObject(it != names.end() ? it->second : o.object)) {
            std::cerr << "journal: " << TranslateFormat("нет записей об объекте {}", o.object)
                      << "\n";
            return 1;
        }
    }
    if (!o.sensorText.empty() && !model.selectSensor(o.sensorText)) {
        std::cerr << "journal: " << TranslateFormat("нет записей о датчике {}", o.sensorText)
                  << "\n";
        return 1;
    }
    // The second pass over the file prints each row that passes the span and the filters as five
    // tab-separated cells.
    model.forEachShownRow(journal, names, [](const std::vector<std::string>& cells) {
        std::cout << cells[0] << "\t" << cells[1] << "\t" << cells[2] << "\t" << cells[3] << "\t"
                  << cells[4] << "\n";
    });
    return 0;
}
