#pragma once
// Settings templates: an object's analysis thresholds in a small INI file (".aft", kept in the
// program folder's "Templ" folder), so that a fleet of like vehicles gets one set of values.
//
//   [Fuel]                 [Passenger]
//   Up=15  Down=15         MinTime=1
//   RDown=50  Window=9
#include <filesystem>
#include <optional>
#include <string>

#include "core/file_replacement.h"
#include "core/translation.h"
#include "store/objects.h"
#include "store/paths.h"

namespace tv::store {

inline constexpr const char* kTemplateExtension = ".aft";
// Source texts of the catalogue, translated where they are shown.
inline constexpr const char* kTemplateSaveFailed =
    core::TranslateLater("Ошибка при сохранении шаблона.");
inline constexpr const char* kTemplateLoadFailed =
    core::TranslateLater("Ошибка при загрузке шаблона.");

// Where the templates are kept: the program folder's "Templ".
std::filesystem::path TemplateFolder(const DataPaths& paths);
// "Шаблон настроек для " + object name + ".aft", in the user's language.
std::string TemplateFileName(const std::string& objectName);

// False when the file cannot be written; an older file of the name is then left as it was, and
// `error` (when given) says why.
bool SaveThresholdTemplate(const std::filesystem::path& file, const DraftThresholds& t,
                           core::FileError* error = nullptr);

// The thresholds of a template; a missing key takes its default (15, 15, 50, filter 4, 1). A file
// that cannot be read, holds none of the keys (another program's file, an empty one) or a value
// that is no number the editor takes is refused: nullopt.
std::optional<DraftThresholds> LoadThresholdTemplate(const std::filesystem::path& file);

// What taking a template leaves an object: the template's numbers, and the object's own rules of
// finding refuellings and drains. A template is shared by like vehicles, whereas the earlier rules
// are kept for one object so that its past reports stay as they were; so templates hold numbers
// only, and read the same in every version of the program.
DraftThresholds WithTemplate(const DraftThresholds& object, DraftThresholds fromTemplate);

}  // namespace tv::store
