/*
 * Runs the command-line subcommands that show and change the program folder's objects and set the
 * administrator password. Each Run function builds a Session and calls start before any other use
 * of it, returning 1 when start fails. The functions get the object list from the session and hand
 * the real work to the store's command functions, which report through the session's prompt. They
 * return 0 only when the store answers kDone and print a one-line result only then. Commands that
 * change one part of an object load its whole draft with LoadObject, change that part and write
 * the full draft back with ReplaceObjectFromDraft.
 */
#include "object_cli.h"

#include <fmt/format.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>

#include <termios.h>
#include <unistd.h>

#include "core/catalogue.h"
#include "core/datetime.h"
#include "core/digest.h"
#include "core/file_replacement.h"
#include "core/journal.h"
#include "core/program_folder.h"
#include "core/prompt.h"
#include "core/settings.h"
#include "core/translation.h"
#include "core/version.h"
#include "session.h"
#include "store/calibration_file.h"
#include "store/main_db.h"
#include "store/object_commands.h"
#include "store/object_document.h"
#include "store/object_template.h"
#include "store/objects.h"
#include "store/paths.h"
#include "store/startup.h"

namespace {

namespace fs = std::filesystem;
using namespace tv;
using core::Translate;
using core::TranslateFormat;
using core::TranslatePlural;
using tv::cli::Session;

// "12 точек" of a calibration table.
std::string Points(size_t n) {
    // n is passed twice: once to pick one of the three forms and once to fill that form's "{}".
    return TranslatePlural(n, "{} точка", "{} точки", "{} точек", n);
}

// Returns the parsed draft of an object document, or nullopt after a message on the standard
// error. A read failure and a parse failure both end here, so callers only test the optional.
std::optional<store::ObjectDraft> ReadDocument(const fs::path& file) {
    // Only a regular file of a document's size: a device or a named pipe never ends or blocks
    // while the program folder is locked.
    std::string text;
    // A FileError that tests true is a failure: the file name goes on one line and the error's
    // text on the next.
    if (const core::FileError error =
            core::ReadWholeFile(file, store::kMaxObjectDocumentBytes, text)) {
        std::cerr << "tankview-cli: " << TranslateFormat("невозможно прочитать {}", file.string())
                  << "\n"
                  << core::FileErrorText(error) << "\n";
        return std::nullopt;
    }
    store::DocumentParse parsed = store::ParseObjectDocument(text);
    // On a failed parse only the translated parse error is printed, and the empty draft below
    // returns as nullopt.
    if (!parsed.draft)
        std::cerr << "tankview-cli: " << file.string() << ": " << Translate(parsed.error) << "\n";
    return std::move(parsed.draft);
}

// Counts UTF-8 code points by skipping continuation bytes (10xxxxxx). For example, "Канал" is ten
// bytes but width 5, so Cyrillic headers line up with ASCII cells.
size_t Width(const std::string& s) {
    return static_cast<size_t>(
        std::count_if(s.begin(), s.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

// Rows of cells as columns padded to their widest cell.
void PrintTable(const std::vector<std::vector<std::string>>& rows) {
    // Rows may differ in length, so widths grows to the longest row, and each column takes the
    // widest cell found in it.
    std::vector<size_t> widths;
    for (const auto& row : rows)
        for (size_t c = 0; c < row.size(); ++c) {
            if (widths.size() <= c) widths.push_back(0);
            widths[c] = std::max(widths[c], Width(row[c]));
        }
    for (const auto& row : rows) {
        std::string line;
        for (size_t c = 0; c < row.size(); ++c) {
            line += row[c];
            // Each cell but the last is padded to its column width plus two spaces. For example,
            // width 5 and cell "12" give 5 - 2 + 2 = 5 spaces.
            if (c + 1 < row.size()) line += std::string(widths[c] - Width(row[c]) + 2, ' ');
        }
        // An empty last cell would leave the previous cell's padding at the end of the line, so
        // trailing spaces are cut. An all-blank line becomes empty, because npos + 1 wraps to 0.
        line.erase(line.find_last_not_of(' ') + 1);
        std::cout << line << "\n";
    }
}

}  // namespace

int RunInfo(const CliContext& cli) {
    const auto s = core::LoadSettings(core::SettingsFile(cli.home / "Config.ini"));
    std::cout << "Tankview v." << core::ProgramVersion() << "\n"
              << TranslateFormat("Папка программы: {}", cli.home.string()) << "\n"
              << TranslateFormat("Время: {}", core::FormatDateTime(core::Now())) << "\n"
              << TranslateFormat("Автоматическое считывание: {}",
                                 s.autoread ? Translate("вкл") : Translate("выкл"))
              << "\n"
              << TranslateFormat("Попыток поиска: {}", int(s.searchTryNum)) << "\n"
              << TranslateFormat("Язык: {}", core::LanguageCode(core::CurrentLanguage())) << "\n";
    return 0;
}

int RunInit(const CliContext& cli) {
    Session s(cli);
    // Only init passes true to start; every other command in this file passes false.
    if (!s.start(true)) return 1;
    std::cout << TranslateFormat("Папка программы {} готова", cli.home.string()) << "\n";
    return 0;
}

int RunObjects(const CliContext& cli, bool json) {
    Session s(cli);
    if (!s.start(false)) return 1;
    // The list is nullopt when it cannot be loaded, and the command fails with 1.
    const auto list = s.objects();
    if (!list) return 1;
    if (json) {
        // ordered_json keeps the keys in the order written here rather than sorting them, and
        // dump(2) indents by two spaces.
        nlohmann::ordered_json out = nlohmann::ordered_json::array();
        for (const store::ObjectEntry& o : *list)
            out.push_back({{"id", o.ID},
                           {"name", o.Name},
                           {"channel", o.Channel},
                           {"last_data", o.LastDataText},
                           {"period_start", o.PeriodStartText},
                           {"period_end", o.PeriodEndText}});
        std::cout << out.dump(2) << "\n";
        return 0;
    }
    std::vector<std::vector<std::string>> rows = {
        {"ID", Translate("Канал"), Translate("Последние данные"), Translate("Название")}};
    for (const store::ObjectEntry& o : *list)
        rows.push_back({o.IdText, std::to_string(o.Channel), o.LastDataText, o.Name});
    PrintTable(rows);
    return 0;
}

int RunObjectAdd(const CliContext& cli, const fs::path& document) {
    Session s(cli);
    if (!s.start(false)) return 1;
    // The document and the list are both fetched before either is tested, so a bad document and an
    // unreadable list each print their own message and both end with 1.
    const auto draft = ReadDocument(document);
    auto list = s.objects();
    if (!draft || !list) return 1;
    if (store::AddObjectFromDraft(s.paths(), *list, *draft, s.prompt()) !=
        store::CommandResult::kDone)
        return 1;
    // The added object is taken to be the last entry of the list after the command.
    std::cout << TranslateFormat("Добавлен объект {}: {}", list->back().ID, list->back().Name)
              << "\n";
    return 0;
}

int RunObjectEdit(const CliContext& cli, uint32_t id, const fs::path& document) {
    Session s(cli);
    if (!s.start(false)) return 1;
    const auto draft = ReadDocument(document);
    auto list = s.objects();
    if (!draft || !list) return 1;
    // find gives the object's row in the list, or nullopt when the id is not in it.
    const auto row = s.find(*list, id);
    if (!row) return 1;
    if (store::ReplaceObjectFromDraft(s.paths(), *list, *row, *draft, s.prompt()) !=
        store::CommandResult::kDone)
        return 1;
    std::cout << TranslateFormat("Изменён объект {}: {}", id, (*list)[*row].Name) << "\n";
    return 0;
}

int RunObjectDelete(const CliContext& cli, uint32_t id) {
    Session s(cli);
    if (!s.start(false)) return 1;
    auto list = s.objects();
    if (!list) return 1;
    const auto row = s.find(*list, id);
    if (!row) return 1;
    // The name is copied before RemoveObject, because the list is passed to it by reference and
    // the row may not hold this object afterwards.
    const std::string name = (*list)[*row].Name;
    if (store::RemoveObject(s.paths(), *list, *row, s.prompt()) != store::CommandResult::kDone)
        return 1;
    std::cout << TranslateFormat("Удалён объект {}: {}", id, name) << "\n";
    return 0;
}

int RunObjectShow(const CliContext& cli, uint32_t id, bool json) {
    Session s(cli);
    if (!s.start(false)) return 1;
    const auto list = s.objects();
    if (!list) return 1;
    const auto row = s.find(*list, id);
    if (!row) return 1;
    store::ObjectDraft d;
    // ShowObject fills d with the object's full draft, including each sensor's calibration table
    // and how its reading went.
    if (store::ShowObject(s.paths(), *list, *row, d, s.prompt()) != store::CommandResult::kDone)
        return 1;
    if (json) {
        // The document copies the object elsewhere: one without a table that could not be read
        // would make a copy without it, and nothing would tell.
        for (const store::DraftSensor& sensor : d.sensors)
            if (sensor.CalibrationRead != store::CalibrationReadResult::kLoaded) {
                std::cerr << "tankview-cli: "
                          << TranslateFormat(
                                 "документ объекта {} не выведен: тарировочная "
                                 "таблица датчика № {} не прочитана",
                                 id, sensor.SerialText)
                          << "\n";
                return 1;
            }
        std::cout << store::ObjectDocumentJson(d) << "\n";
        return 0;
    }
    std::cout << TranslateFormat("Объект {}: {}, канал {}", id, d.Name, d.Channel) << "\n\n";
    std::vector<std::vector<std::string>> sensors = {{Translate("Серийный номер"), Translate("Тип"),
                                                      Translate("Название"),
                                                      Translate("Тарировка")}};
    for (const store::DraftSensor& sensor : d.sensors)
        sensors.push_back(
            {sensor.SerialText, Translate(core::ModelName(sensor.DataCode)),
             sensor.Name,
             core::IsFuelCode(sensor.DataCode) ? Points(sensor.Calibration.size())
                                                                   : ""});
    PrintTable(sensors);
    const size_t virtualSensors = d.virtualSensors.size(), parameters = d.parameters.size(),
                 reports = d.reports.size();
    std::cout << "\n"
              << TranslatePlural(virtualSensors, "{} виртуальный датчик", "{} виртуальных датчика",
                                 "{} виртуальных датчиков", virtualSensors)
              << ", "
              << TranslatePlural(parameters, "{} параметр графика", "{} параметра графика",
                                 "{} параметров графика", parameters)
              << ", " << TranslatePlural(reports, "{} отчёт", "{} отчёта", "{} отчётов", reports)
              << "\n"
              << TranslateFormat("Заправки и сливы: {}",
                                 d.thresholds.FuelEvents == store::kClassicFuelEvents
                                     ? Translate("классические правила, как в прежних отчётах")
                                     : Translate("правила бака (по умолчанию)"))
              << "\n";
    return 0;
}

namespace {

// The object's draft as the editor loads it, for a command that changes one part of it.
struct LoadedObject {
    // The list and the row stay with the draft so that the changed draft can be written back into
    // the same row.
    std::optional<store::ObjectList> list;
    std::optional<size_t> row;
    store::ObjectDraft draft;
};

// Stops at the first failure and returns false, so out may be only partly filled. It returns true
// only when ShowObject answers kDone.
bool LoadObject(Session& s, uint32_t id, LoadedObject& out) {
    out.list = s.objects();
    if (!out.list) return false;
    out.row = s.find(*out.list, id);
    if (!out.row) return false;
    return store::ShowObject(s.paths(), *out.list, *out.row, out.draft, s.prompt()) ==
           store::CommandResult::kDone;
}

// A line of the terminal without echo, or of the standard input as it comes.
std::optional<std::string> ReadSecret(const std::string& question, bool fromStdin) {
    // With fromStdin there is no question and echo is left alone. Otherwise echo is turned off
    // only when the standard input is a terminal.
    const bool tty = !fromStdin && isatty(STDIN_FILENO);
    if (!fromStdin) std::cerr << question << ": " << std::flush;
    termios saved{};
    if (tty && tcgetattr(STDIN_FILENO, &saved) == 0) {
        termios quiet = saved;
        // Only ECHO is cleared; canonical mode stays, so getline still receives a whole edited
        // line.
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
    }
    std::string line;
    const bool got = static_cast<bool>(std::getline(std::cin, line));
    if (tty) {
        tcsetattr(STDIN_FILENO, TCSANOW, &saved);
        // The user's Enter was not echoed, so a newline is written to keep the next output on its
        // own line.
        std::cerr << "\n";
    }
    if (!got) return std::nullopt;
    // A trailing carriage return is dropped, so CRLF input gives the same password as LF input.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

}  // namespace

int RunObjectCalibration(const CliContext& cli, uint32_t id, uint32_t serial,
                         const fs::path& importFile, const fs::path& exportFile) {
    Session s(cli);
    if (!s.start(false)) return 1;
    LoadedObject o;
    if (!LoadObject(s, id, o)) return 1;
    // The sensor is matched by its numeric Serial among the draft's sensors, and it must be a fuel
    // sensor.
    const auto sensor = std::find_if(
        o.draft.sensors.begin(), o.draft.sensors.end(),
        [&](const store::DraftSensor& d) { return d.Serial == serial; });
    if (sensor == o.draft.sensors.end() ||
        !core::IsFuelCode(sensor->DataCode)) {
        std::cerr << "tankview-cli: "
                  << TranslateFormat("у объекта {} нет датчика уровня топлива {}", id, serial)
                  << "\n";
        return 1;
    }
    // A non-empty exportFile selects export; in every other case the table is imported from
    // importFile.
    if (!exportFile.empty()) {
        // What ShowObject said of the table stands: a table not read whole is not written as if
        // it were the sensor's.
        if (sensor->CalibrationRead != store::CalibrationReadResult::kLoaded) {
            std::cerr << "tankview-cli: "
                      << TranslateFormat(
                             "файл {} не записан: тарировочная таблица датчика № {} "
                             "не прочитана",
                             exportFile.string(), sensor->SerialText)
                      << "\n";
            return 1;
        }
        core::FileError error;
        if (!store::WriteCalibrationFile(exportFile, sensor->Calibration, &error)) {
            s.prompt().message(core::PromptIcon::kError, Translate("Ошибка"),
                               core::WithFileError(Translate("Невозможно создать файл"), error));
            return 1;
        }
        std::cout << TranslateFormat("{} записано в {}", Points(sensor->Calibration.size()),
                                     exportFile.string())
                  << "\n";
        return 0;
    }
    const store::CalibrationFileRead read = store::ReadCalibrationFile(importFile);
    if (!read.points) {
        s.prompt().message(core::PromptIcon::kError, Translate("Ошибка"), read.error);
        return 1;
    }
    // A table with a fault is refused with a warning before the draft is changed or anything is
    // written.
    if (const std::string fault = store::CalibrationFault(*read.points); !fault.empty()) {
        s.prompt().message(core::PromptIcon::kWarning, Translate("Внимание"), fault);
        return 1;
    }
    // The imported points are stored sorted by raw value. CalibrationModified marks the table as
    // changed for ReplaceObjectFromDraft.
    sensor->Calibration = store::SortedByRaw(*read.points);
    sensor->CalibrationModified = true;
    // The whole draft is written back, with only this sensor's table replaced.
    if (store::ReplaceObjectFromDraft(s.paths(), *o.list, *o.row, o.draft, s.prompt()) !=
        store::CommandResult::kDone)
        return 1;
    std::cout << TranslateFormat("{} сохранено для датчика {}", Points(sensor->Calibration.size()),
                                 sensor->SerialText)
              << "\n";
    return 0;
}

int RunObjectTemplate(const CliContext& cli, uint32_t id, const fs::path& saveFile,
                      const fs::path& loadFile) {
    Session s(cli);
    if (!s.start(false)) return 1;
    LoadedObject o;
    if (!LoadObject(s, id, o)) return 1;
    // A non-empty saveFile selects saving; otherwise the template is loaded from loadFile.
    if (!saveFile.empty()) {
        core::FileError error;
        if (!store::SaveThresholdTemplate(saveFile, o.draft.thresholds, &error)) {
            s.prompt().message(core::PromptIcon::kNone, Translate("Внимание!"),
                               core::WithFileError(Translate(store::kTemplateSaveFailed), error));
            return 1;
        }
        std::cout << TranslateFormat("Пороги объекта {} записаны в {}", id, saveFile.string())
                  << "\n";
        return 0;
    }
    const auto t = store::LoadThresholdTemplate(loadFile);
    if (!t) {
        s.prompt().message(core::PromptIcon::kNone, Translate("Внимание!"),
                           store::kTemplateLoadFailed);
        return 1;
    }
    // WithTemplate builds the new thresholds from the object's current thresholds and the loaded
    // template.
    o.draft.thresholds = store::WithTemplate(o.draft.thresholds, *t);
    if (store::ReplaceObjectFromDraft(s.paths(), *o.list, *o.row, o.draft, s.prompt()) !=
        store::CommandResult::kDone)
        return 1;
    std::cout << TranslateFormat("Объект {} взял пороги из {}", id, loadFile.string()) << "\n";
    return 0;
}

int RunPasswordSet(const CliContext& cli, bool fromStdin) {
    Session s(cli);
    if (!s.start(false)) return 1;
    const fs::path db = s.paths().mainDatabase();
    // A negative result is a failed check. With 0 the current password must be given first, and
    // with a positive result no current password is asked.
    const int factory = store::FactoryPasswordInPlace(db);
    if (factory < 0) {
        s.prompt().message(core::PromptIcon::kError, Translate("Ошибка"),
                           Translate("Ошибка при проверке пароля.\nКод ошибки: 24"));
        return 1;
    }
    if (factory == 0) {
        const auto current = ReadSecret(Translate("Введите пароль"), fromStdin);
        // Only a result of exactly 1 from CheckAdminPassword is accepted; no line read, a mismatch
        // and any other result all give "Неверный пароль".
        if (!current || store::CheckAdminPassword(db, core::PasswordDigest(*current)) != 1) {
            s.prompt().message(core::PromptIcon::kInformation, Translate("Ошибка"),
                               Translate("Неверный пароль"));
            return 1;
        }
    }
    const auto first = ReadSecret(Translate("Новый пароль"), fromStdin);
    // A script gives the password once; a person types it twice.
    const auto again = fromStdin ? first : ReadSecret(Translate("Подтверждение пароля"), fromStdin);
    // A missing line, such as at end of input, is passed as an empty string, so NewPasswordFault
    // judges it like any other entry.
    const std::string fault = store::NewPasswordFault(first.value_or(""), again.value_or(""));
    if (!fault.empty()) {
        s.prompt().message(core::PromptIcon::kWarning, Translate("Внимание"), fault);
        return 1;
    }
    const store::PasswordChangeResult rc = store::ChangeAdminPassword(db, *first, true);
    if (rc != store::PasswordChangeResult::kOk) {
        // kDatabaseFailed gets the SQL message with code 101, and every other failed result gets
        // the message with code 21.
        s.prompt().message(
            core::PromptIcon::kError, Translate("Ошибка"),
            rc == store::PasswordChangeResult::kDatabaseFailed
                ? Translate("Ошибка SQL. Пароль не изменен. Код ошибки: 101")
                : Translate("Ошибка при изменении пароля. Пароль не изменен. Код ошибки: 21"));
        return 1;
    }
    std::cout << Translate("Пароль администратора задан") << "\n";
    return 0;
}
