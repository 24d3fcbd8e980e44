/*
 * Gathers the sensors that can receive an import, checks a chosen file, and turns store results
 * into the wizard's translated texts. ListImportSensors walks every object, then that object's
 * sensors, so the list keeps the object order. AnalyseImport leaves the planning to
 * store::PlanImport and only names each planned archive afterwards. The text helpers pick plural
 * forms through core::TranslatePlural. SkippedPhrase is also used by ImportResultText, so a zero
 * count adds nothing to either.
 */
#include "exchange/import.h"

#include <fmt/format.h>

#include "core/translation.h"
#include "store/objects.h"

namespace tv::exchange {

namespace fs = std::filesystem;

// ---- sensors ----

store::ObjectsResult ListImportSensors(const store::DataPaths& paths,
                                       std::vector<ImportSensor>& out) {
    using store::ObjectsResult;
    // Cleared first: on a database failure `out` keeps only the sensors gathered before the
    // failing object, and kDatabaseFailed tells the caller not to use them.
    out.clear();
    store::ObjectList objects;
    if (store::LoadObjects(paths, objects) != ObjectsResult::kOk)
        return ObjectsResult::kDatabaseFailed;
    for (const store::ObjectEntry& object : objects) {
        std::vector<store::ObjectSensor> sensors;
        // One failing object stops the whole list. It does not just skip that object.
        if (store::LoadObjectSensors(paths, object.ID, sensors) != ObjectsResult::kOk)
            return ObjectsResult::kDatabaseFailed;
        // The serial is zero-padded to six digits (4521 gives "004521"). The model name comes from
        // the sensor's code, and each entry carries its object's name and ID.
        for (const store::ObjectSensor& s : sensors)
            out.push_back({s.serial, s.code, fmt::format("{:06}", s.serial),
                           core::ModelName(s.code), object.Name, object.ID, s.name});
    }
    return ObjectsResult::kOk;
}

// ---- file check ----

ImportCheck CheckImportFile(const fs::path& file, int code) {
    std::error_code ec;
    // The error_code form does not throw. A path whose existence cannot be checked therefore
    // reports kNotFound, like a missing file, and the store never sees it.
    if (!fs::exists(file, ec)) return ImportCheck::kNotFound;
    return store::CheckForeignSensorFile(file, code);
}

std::string ImportCheckMessage(ImportCheck check, const fs::path& file) {
    switch (check) {
        // An empty message stands for a file that passed the check.
        case ImportCheck::kOk:
            return {};
        case ImportCheck::kNotFound:
            return core::Translate("Файл не найден.\r\nПроверьте правильность пути к файлу");
        case ImportCheck::kOpenFailed:
            return core::Translate("Ошибка открытия файла.\r\nКод ошибки: 48");
        case ImportCheck::kOutdated:
            // The path is put into the text through file.string().
            return core::TranslateFormat("База данных ''{}''устарела.\r\nПродолжение невозможно",
                                         file.string());
        case ImportCheck::kTypeMismatch:
            return core::Translate(
                "Тип выбранного датчика не совпадает с типом данных файла.\r\nПродолжение "
                "невозможно");
        case ImportCheck::kForeignSchema:
            return core::TranslateFormat(
                "Структура базы данных ''{}'' не совпадает со структурой баз данных "
                "программы.\r\nПродолжение невозможно",
                file.string());
        case ImportCheck::kTooLarge:
            return core::TranslateFormat(
                "Файл журнала ''{}-wal'' слишком велик для своей базы данных: такого журнала "
                "SQLite не ведёт.\r\nПродолжение невозможно",
                file.string());
        // A local error_code keeps temp_directory_path from throwing. On failure it yields an
        // empty path, and the message then names no folder.
        case ImportCheck::kNoSpace: {
            std::error_code ec;
            return core::TranslateFormat(
                "Нет места на диске для копии файла во временной папке {}.\r\nОсвободите место "
                "и повторите импорт",
                fs::temp_directory_path(ec).string());
        }
    }
    // Reached only for a value outside the listed cases. It gives the same empty text as kOk.
    return {};
}

std::string ArchiveDisplayName(core::ArchiveTable table) {
    switch (table) {
        // Both fuel tables share one display name. Any table not listed gets the general archive's
        // name.
        case core::ArchiveTable::kFuel:
        case core::ArchiveTable::kFuelShort:
            return core::Translate("Архив уровня топлива");
        case core::ArchiveTable::kRide:
            return core::Translate("Архив качества вождения");
        case core::ArchiveTable::kEmer:
            return core::Translate("Архив экстренных ситуаций");
        default:
            return core::Translate("Общий архив");
    }
}

// ---- import ----

ImportResult AnalyseImport(const fs::path& target, const fs::path& file, int code, ImportPlan& plan,
                           const ImportTimes& times) {
    // The result is returned unchanged even on failure. Any archives the plan holds are still
    // named, overwriting what the store put in `name`.
    const ImportResult result = store::PlanImport(target, file, code, plan, times);
    for (ImportArchive& archive : plan.archives) archive.name = ArchiveDisplayName(archive.table);
    return result;
}

// ---- texts ----

std::string NewRowsPhrase(size_t n) {
    // The three forms are passed singular first, as in the other plural calls here.
    // TranslatePlural chooses one by n.
    return core::TranslatePlural(n, "запись будет добавлена", "записи будут добавлены",
                                 "записей будут добавлены");
}

std::string NewRowsLine(size_t n, std::string_view archiveName) {
    // n fills the first placeholder and the archive name the second.
    return core::TranslatePlural(n, "{} запись будет добавлена в архив: {}",
                                 "{} записи будут добавлены в архив: {}",
                                 "{} записей будут добавлены в архив: {}", n, archiveName);
}

std::string ResultPhrase(size_t n) {
    return core::TranslatePlural(n, " успешно добавлена {} запись.",
                                 " успешно добавлены {} записи.", " успешно добавлены {} записей.",
                                 n);
}

std::string SkippedPhrase(size_t skipped) {
    // Zero gives nothing, so callers can append the phrase without checking.
    if (skipped == 0) return {};
    return core::TranslateFormat(" Пропущено записей с недопустимыми значениями: {}.", skipped);
}

std::string ImportResultText(ImportResult result, size_t total, std::string_view serialText,
                             size_t skipped) {
    const std::string tail =
        core::Translate(" Нажмите ''Завершить'' для выхода или ''В начало'' для нового импорта.");
    // On failure, total and skipped are not shown.
    if (result != ImportResult::kOk) return core::Translate("Ошибка импорта.") + tail;
    // A successful import that added no rows still reports skipped ones. For example, 5 rejected
    // rows give the no-data text plus a count of 5.
    if (total == 0)
        return core::Translate("Нет данных для импорта.") + SkippedPhrase(skipped) + tail;
    // The serial text fills the first placeholder, the total the second.
    return core::TranslatePlural(total, "В базу данных датчика №{}  успешно добавлена {} запись.",
                                 "В базу данных датчика №{}  успешно добавлены {} записи.",
                                 "В базу данных датчика №{}  успешно добавлены {} записей.",
                                 serialText, total) +
           SkippedPhrase(skipped) + tail;
}

std::string SerialMismatchQuestion(int64_t fileSerial, std::string_view serialText) {
    // A negative serial means the file names none. Otherwise it is padded like the list's serials
    // (17 gives "000017"). serialText fills both later placeholders.
    const std::string fileText =
        fileSerial < 0 ? core::Translate("не указан") : fmt::format("{:06}", fileSerial);
    return core::TranslateFormat(
        "Файл записан датчиком №{}, а выбран датчик №{}.\nДобавить записи файла в базу данных "
        "датчика №{}?",
        fileText, serialText, serialText);
}

}  // namespace tv::exchange
