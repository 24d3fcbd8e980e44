#pragma once
// The import of a sensor database file from elsewhere as the wizard and the command line offer it:
// the sensors one can import into, the file check with its messages, the names of the archives
// and the texts of the pages. The file itself is checked, read and merged by the store
// (store/sensor_import.h).
#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/catalogue.h"
#include "core/datetime.h"
#include "store/objects.h"
#include "store/paths.h"
#include "store/sensor_import.h"

namespace tv::exchange {

// ---- the sensors one can import into ----

struct ImportSensor {
    uint32_t serial = 0;
    int code = 0;
    std::string serialText;  // at least six digits
    std::string typeName;    // the model's name
    std::string objectName;
    uint32_t objectId = 0;
    std::string name;  // the display name the user gave it
};

// Every sensor of every object, in list order.
store::ObjectsResult ListImportSensors(const store::DataPaths& paths,
                                       std::vector<ImportSensor>& out);

// ---- the file check ----

using store::ImportCheck;

// Checks the file against the sensor's data code (store::CheckForeignSensorFile); opens nothing
// for writing.
ImportCheck CheckImportFile(const std::filesystem::path& file, int code);
std::string ImportCheckMessage(ImportCheck check, const std::filesystem::path& file);

// ---- rows and the import (store/sensor_import.h) ----

using store::ImportArchive;
using store::ImportPlan;
using store::ImportProgress;
using store::ImportResult;
using store::ImportTimes;
using store::RowBlock;
using store::RunImport;

// The archive name shown for a table of the code.
std::string ArchiveDisplayName(core::ArchiveTable table);

// store::PlanImport, each archive of the plan named by ArchiveDisplayName.
ImportResult AnalyseImport(const std::filesystem::path& target, const std::filesystem::path& file,
                           int code, ImportPlan& plan,
                           const ImportTimes& times = ImportTimes::around(core::Now()));

// ---- texts ----

// "записей будут добавлены", "запись будет добавлена", "записи будут добавлены".
std::string NewRowsPhrase(size_t n);
// count + " " + phrase + " в архив: " + archive name.
std::string NewRowsLine(size_t n, std::string_view archiveName);
// " успешно добавлены " + n + " записей." and its forms.
std::string ResultPhrase(size_t n);
// The text of the last page: failure, nothing to import, or the rows added; then, when rows of
// the file were skipped, how many.
std::string ImportResultText(ImportResult result, size_t total, std::string_view serialText,
                             size_t skipped = 0);
// " Пропущено записей с недопустимыми значениями: n." and nothing for 0.
std::string SkippedPhrase(size_t skipped);
// The question asked when the file's SensorInfo names another sensor than the one chosen.
std::string SerialMismatchQuestion(int64_t fileSerial, std::string_view serialText);

}  // namespace tv::exchange
