/*
 * Runs the object editor's add, replace, remove and show commands against the store. Each command
 * checks the draft and asks the user through `prompt` before anything is written. Failures are
 * reported as translated messages carrying numeric codes. kRefused means a check or the user
 * stopped the command, kFailed means the store failed, and kDone means it succeeded. The helpers
 * check the name, check that the serials belong to no other object, and number the virtual
 * sensors. The numbering comes last, just before the draft is stored.
 */
#include "store/object_commands.h"

#include <fmt/format.h>

#include <algorithm>
#include <set>

#include "core/result_code.h"
#include "core/translation.h"
#include "store/object_document.h"

namespace tv::store {
namespace {

namespace fs = std::filesystem;
using core::PromptAnswer;
using core::PromptIcon;

// The caption is a source text of the catalogue; the text comes translated.
void Error(core::Prompt& prompt, const char* caption, const std::string& text) {
    // Shows an error box whose caption is translated at this point.
    prompt.message(PromptIcon::kError, core::Translate(caption), text);
}

void Warning(core::Prompt& prompt, const char* caption, const std::string& text) {
    prompt.message(PromptIcon::kWarning, core::Translate(caption), text);
}

// Every draft serial that is not one of `own` must be free: false after the editor's message.
bool CheckSerialsFree(const DataPaths& paths, const ObjectDraft& draft,
                      const std::set<uint32_t>& own, core::Prompt& prompt) {
    for (const DraftSensor& s : draft.sensors) {
        // Serials the edited object already owns pass without a lookup. For a new object, `own` is
        // empty, so every serial is checked.
        if (own.count(s.Serial)) continue;
        const int used = SerialInUse(paths, s.Serial);
        // A negative result means the lookup failed, and a positive one means another object uses
        // the serial. The first serial that fails stops the check.
        if (used < 0) {
            Warning(prompt, core::TranslateLater("Ошибка!"),
                    core::Translate("Ошибка SQL. Код ошибки: 392"));
            return false;
        }
        if (used > 0) {
            Warning(
                prompt, core::TranslateLater("Внимание"),
                core::TranslateFormat("Датчик номер {} принадлежит другому объекту", s.SerialText));
            return false;
        }
    }
    return true;
}

// False after the editor's message when the largest ids cannot be read.
bool GiveVirtualIds(const DataPaths& paths, ObjectDraft& draft, core::Prompt& prompt) {
    // With no virtual sensors, no database is read.
    if (draft.virtualSensors.empty()) return true;
    const int64_t maxSensor = MaxValue(paths, "VSensors", "ID");
    const int64_t maxParameter = MaxValue(paths, "SensData", "ID");
    // Both maxima must be read before renumbering. If either is negative, the draft is refused and
    // no ids are given.
    if (maxSensor < 0 || maxParameter < 0) {
        Warning(prompt, core::TranslateLater("Ошибка"),
                core::Translate("Ошибка SQL. Код ошибки: 488"));
        return false;
    }
    RenumberVirtualIds(draft, maxSensor, maxParameter);
    return true;
}

bool CheckName(const ObjectDraft& draft, core::Prompt& prompt) {
    // The empty name is reported first. A character fault is shown with its own text.
    if (draft.Name.empty()) {
        Error(prompt, core::TranslateLater("Ошибка"), core::Translate("Введите имя"));
        return false;
    }
    if (const std::string fault = NameCharacterFault(draft.Name); !fault.empty()) {
        Error(prompt, core::TranslateLater("Ошибка"), fault);
        return false;
    }
    return true;
}

}  // namespace

std::optional<size_t> FindObject(const ObjectList& list, uint32_t id) {
    // Linear search: the index of the first entry with `id`, or nullopt when none has it.
    const auto it =
        std::find_if(list.begin(), list.end(), [id](const ObjectEntry& o) { return o.ID == id; });
    if (it == list.end()) return std::nullopt;
    return static_cast<size_t>(it - list.begin());
}

CommandResult AddObjectFromDraft(const DataPaths& paths, ObjectList& list, ObjectDraft draft,
                                 core::Prompt& prompt) {
    // The checks run in order: name, serials, then virtual ids. Each stops at its first failure
    // and has shown its message already.
    if (!CheckName(draft, prompt) || !CheckSerialsFree(paths, draft, {}, prompt) ||
        !GiveVirtualIds(paths, draft, prompt))
        return CommandResult::kRefused;
    // No object owns these serials, so a file of theirs is a leftover (of a deleted object whose
    // file could not be deleted, say): a new sensor starts with an empty archive.
    for (const DraftSensor& s : draft.sensors) {
        const fs::path file =
            paths.sensors() /
            (SensorFileStem(s.DataCode, s.SerialText) + ".db");
        std::error_code ec;
        // A file whose existence cannot be checked counts as absent. One that exists but cannot be
        // removed refuses the whole add.
        if (fs::exists(file, ec) && !fs::remove(file, ec)) {
            Error(prompt, core::TranslateLater("Ошибка"),
                  core::Translate("Ошибка. Код ошибки: 17"));
            return CommandResult::kRefused;
        }
    }
    // Every part of the draft is marked changed, so that AddObject writes all of it.
    draft.changed = DraftChanges::all();
    const AddObjectResult rc = AddObject(paths, list, draft);
    if (rc == AddObjectResult::kOk) return CommandResult::kDone;
    // Only kDatabaseFailed gets the SQL message. Any other result is shown by its number.
    if (rc == AddObjectResult::kDatabaseFailed)
        Error(prompt, core::TranslateLater("Ошибка"),
              core::Translate("Ошибка SQL. Код ошибки: 12"));
    else
        Error(prompt, core::TranslateLater("Ошибка"),
              core::TranslateFormat("Код ошибки: {}", core::ResultCode(rc)));
    return CommandResult::kFailed;
}

CommandResult ReplaceObjectFromDraft(const DataPaths& paths, ObjectList& list, size_t row,
                                     ObjectDraft draft, core::Prompt& prompt) {
    // An out-of-range row is refused without a message.
    if (row >= list.size()) return CommandResult::kRefused;
    ObjectEntry& object = list[row];
    if (!CheckName(draft, prompt)) return CommandResult::kRefused;
    std::vector<ObjectSensor> current;
    // The stored sensors tell which serials the object owns, and which code each was saved with.
    if (LoadObjectSensors(paths, object.ID, current) != ObjectsResult::kOk) {
        Error(prompt, core::TranslateLater("Ошибка"),
              core::Translate("Ошибка SQL. Код ошибки: 13"));
        return CommandResult::kFailed;
    }
    std::set<uint32_t> own;
    for (const ObjectSensor& c : current) own.insert(c.serial);
    if (!CheckSerialsFree(paths, draft, own, prompt)) return CommandResult::kRefused;

    // As the editor knows them: which rows were loaded with which code, which sensors went.
    bool codeChanged = false;
    for (DraftSensor& s : draft.sensors) {
        const auto loaded = std::find_if(current.begin(), current.end(),
                                         [&](const ObjectSensor& c) { return c.serial == s.Serial; });
        // A new serial has no loaded code. Serial 42, stored with code 3 and now set to 5, marks a
        // code change, which leads to the question below.
        s.LoadedDataCode =
            loaded != current.end() ? std::optional<int>(loaded->code) : std::nullopt;
        codeChanged = codeChanged || (s.LoadedDataCode && *s.LoadedDataCode != s.DataCode);
    }
    draft.removedFiles.clear();
    // A stored sensor that is missing from the draft gets its file stem recorded in removedFiles,
    // with its serial padded to six digits.
    for (const ObjectSensor& c : current) {
        const bool stays =
            std::any_of(draft.sensors.begin(), draft.sensors.end(),
                        [&](const DraftSensor& s) { return s.Serial == c.serial; });
        if (!stays)
            draft.removedFiles.push_back(SensorFileStem(c.code, fmt::format("{:06}", c.serial)));
    }
    // The question is asked only when a kept sensor changed its code. Any answer other than Yes
    // refuses the command before anything is written.
    if (codeChanged &&
        prompt.ask(PromptIcon::kWarning, core::Translate("Внимание"),
                   core::Translate("Тип некоторых датчиков изменен.\rДанные этих датчиков будут "
                                   "потеряны.\rПродолжить?")) != PromptAnswer::kYes)
        return CommandResult::kRefused;
    if (!GiveVirtualIds(paths, draft, prompt)) return CommandResult::kRefused;
    draft.changed = DraftChanges::all();
    const EditObjectResult rc = EditObject(paths, object, current, draft);
    if (rc == EditObjectResult::kOk) return CommandResult::kDone;
    // A full disk gets its own message, which names the data folder.
    if (rc == EditObjectResult::kDiskFull) {
        Error(prompt, core::TranslateLater("Ошибка"),
              core::TranslateFormat("Нет места на диске (папка {}): изменения объекта не "
                                    "сохранены",
                                    paths.data().string()));
        return CommandResult::kFailed;
    }
    // Up to the failures of a new sensor file's tables the editor tells one SQL error.
    if (core::ResultCode(rc) <= core::ResultCode(EditObjectResult::kSensorTablesFailed))
        Error(prompt, core::TranslateLater("Ошибка"),
              core::Translate("Ошибка SQL. Код ошибки: 13"));
    else
        Error(prompt, core::TranslateLater("Ошибка"),
              core::TranslateFormat("Код ошибки: {}", core::ResultCode(rc)));
    return CommandResult::kFailed;
}

CommandResult RemoveObject(const DataPaths& paths, ObjectList& list, size_t row,
                           core::Prompt& prompt) {
    if (row >= list.size()) return CommandResult::kRefused;
    // The name is copied first, because DeleteObject receives the list and the row, and the
    // message below still needs the name.
    const std::string name = list[row].Name;
    if (prompt.ask(PromptIcon::kWarning, core::Translate("Внимание!"),
                   core::TranslateFormat("Вы действительно хотите удалить объект ''{}''?", name)) !=
        PromptAnswer::kYes)
        return CommandResult::kRefused;
    std::vector<ObjectSensor> sensors;
    // The store's result plus 60: a sensor list that cannot be read is the database's failure.
    int rc = core::ResultCode(DeleteObjectResult::kDatabaseFailed);
    // If the sensors cannot be loaded, DeleteObject is never called, and the result stays the
    // database failure.
    if (LoadObjectSensors(paths, list[row].ID, sensors) == ObjectsResult::kOk)
        rc = core::ResultCode(DeleteObject(paths, list, row, sensors));
    // A result of 0 is success. Any other result is shown with 60 added.
    if (rc == 0) return CommandResult::kDone;
    Error(prompt, core::TranslateLater("Ошибка"),
          core::TranslateFormat("Произошла ошибка при удалении объекта ''{}''.\nКод ошибки: {}.",
                                name, rc + 60));
    return CommandResult::kFailed;
}

CommandResult ShowObject(const DataPaths& paths, const ObjectList& list, size_t row,
                         ObjectDraft& draft, core::Prompt& prompt) {
    // An out-of-range row is refused without a message.
    if (row >= list.size()) return CommandResult::kRefused;
    std::string damaged;
    // `damaged` is filled when the object's settings are damaged. When it stays empty, the failure
    // is reported as an SQL error.
    if (LoadObjectForEditor(paths, list[row], draft, &damaged) != ObjectsResult::kOk) {
        Warning(prompt, core::TranslateLater("Ошибка!"),
                damaged.empty()
                    ? core::Translate("Ошибка SQL. Код ошбки: 92")
                    : core::TranslateFormat("Настройки объекта повреждены: {}", damaged));
        return CommandResult::kFailed;
    }
    // A table that could not be read whole is said before it is shown, as the report reads it.
    for (const DraftSensor& s : draft.sensors)
        if (const std::string fault = CalibrationReadFault(
                s.CalibrationRead, s.SerialText, SensorFilePath(paths, s.DataCode, s.Serial));
            !fault.empty())
            Warning(prompt, core::TranslateLater("Внимание!"), fault);
    // Calibration warnings do not stop the command: the object is shown and the result is kDone.
    return CommandResult::kDone;
}

}  // namespace tv::store
