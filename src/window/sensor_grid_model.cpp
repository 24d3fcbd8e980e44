/*
 * Edits the sensor rows of the editor draft: a cell's text is filtered while typed (typed*) and
 * checked when left (commit*), and an accepted serial is kept both as a number and as its
 * six-digit cell text. A new serial on a row that had one is carried into the virtual sensors'
 * lists, the channels and the reports by followSerial. Removing a sensor, or changing the type of
 * an accepted one, drops its links through RemoveSensorLinks. addSensor and mayLeave refuse to go
 * on while the last row lacks a required field, and each change sets draft_.changed flags and
 * returns the parts to redraw.
 */
#include "window/sensor_grid_model.h"

#include <fmt/format.h>

#include <algorithm>

#include "core/catalogue.h"
#include "core/translation.h"
#include "store/object_document.h"

namespace tv::window {
namespace {

using core::PromptAnswer;
using core::PromptIcon;

// Typing stops at six digits for a serial and eight for a password; kMaxSerial is the store's
// upper bound for a serial.
constexpr size_t kMaxSerialDigits = 6;
constexpr size_t kMaxPasswordDigits = 8;
constexpr auto kMaxSerial = static_cast<uint32_t>(store::kMaxSensorSerial);

// The first field of a row left empty, or nullptr; `accepted` asks for the accepted serial and
// password, not just the texts of their cells.
const char* MissingField(const EditorSensorRow& row, bool accepted) {
    const bool noSerial = accepted ? row.serial == 0 : row.serialCell.empty();
    const bool noPassword = accepted ? !row.password : row.passwordCell.empty();
    // Checked as type, serial, password, name, and only the first missing one is named;
    // TranslateLater leaves the text to be translated where it is shown.
    return row.typeName.empty() ? core::TranslateLater("Тип датчика")
           : noSerial           ? core::TranslateLater("Серийный номер датчика")
           : noPassword ? core::TranslateLater("Пароль на считывание архива")
           : row.name.empty() ? core::TranslateLater("Отображаемое имя")
                              : nullptr;
}

}  // namespace

EditorParts SensorGridModel::addSensor() {
    // A new row only after a complete last one: a wholly empty last row makes the add do nothing,
    // an incomplete one names its first missing cell.
    if (!draft_.sensors.empty()) {
        const EditorSensorRow& last = draft_.sensors.back();
        if (last.empty()) return EditorPart::kNone;
        if (const char* missing = MissingField(last, false)) {
            context_.prompt.message(PromptIcon::kInformation, core::Translate("Внимание!"),
                                    core::TranslateFormat("Поле ''{}'' обязательно для заполнения",
                                                          core::Translate(missing)));
            return EditorPart::kNone;
        }
    }
    EditorSensorRow row;
    row.name = core::Translate("Датчик");
    // The name is the first free of "Датчик", "Датчик 1", "Датчик 2"…; except = size() excludes no
    // row. With "Датчик" and "Датчик 1" taken, the new row is "Датчик 2".
    for (int n = 1; nameTaken(row.name, draft_.sensors.size()); ++n)
        row.name = core::TranslateFormat("Датчик {}", n);
    draft_.sensors.push_back(std::move(row));
    draft_.changed.sensors = true;
    return EditorPart::kSensors;
}

bool SensorGridModel::nameTaken(const std::string& name, size_t except) const {
    for (size_t i = 0; i < draft_.sensors.size(); ++i)
        if (i != except && draft_.sensors[i].name == name) return true;
    return false;
}

std::string SensorGridModel::typedSerial(const std::string& text) {
    return TypedDigits(context_.prompt, text, kMaxSerialDigits,
                       core::TranslateLater("Серийный номер датчика"));
}

std::string SensorGridModel::typedPassword(const std::string& text) {
    // The mask shown for a stored password passes unfiltered, so an untouched cell is not taken
    // for a bad entry.
    if (text == kPasswordMask) return text;
    return TypedDigits(context_.prompt, text, kMaxPasswordDigits, core::TranslateLater("Пароль"));
}

std::string SensorGridModel::typedName(const std::string& text) {
    return TypedName(context_.prompt, text);
}

EditorParts SensorGridModel::keepPrevious(EditorSensorRow& row, const std::string& message) {
    context_.prompt.message(PromptIcon::kWarning, core::Translate("Внимание"), message);
    // A row with an accepted serial keeps its serialCell; one without has it emptied.
    if (!row.serial) row.serialCell.clear();
    return EditorPart::kSensors;
}

EditorParts SensorGridModel::commitSerial(size_t row, const std::string& typed) {
    if (row >= draft_.sensors.size()) return EditorPart::kNone;
    EditorSensorRow& r = draft_.sensors[row];
    const std::string text = typedSerial(typed);
    // Nothing left after filtering: the stored serial stays as it was.
    if (text.empty()) {
        if (!r.serial) r.serialCell.clear();
        return EditorPart::kSensors;
    }
    const auto value = static_cast<uint32_t>(std::stoul(text));
    // A value outside 1..kMaxSerial, such as 0, is refused and the previous cell kept.
    if (value < 1 || value > kMaxSerial)
        return keepPrevious(
            r, core::TranslateFormat("Серийный номер датчика должен быть от 1 до {}", kMaxSerial));
    const std::string six = SixDigits(value);
    // The same serial typed again only rewrites the cell in its six-digit form.
    if (value == r.serial) {
        r.serialCell = six;
        return EditorPart::kSensors;
    }
    for (size_t i = 0; i < draft_.sensors.size(); ++i)
        if (i != row && draft_.sensors[i].serial == value)
            return keepPrevious(r, core::TranslateFormat("Датчик номер {} уже существует", six));
    // A serial the object had when it was loaded is its own, whichever row held it.
    const bool own = std::any_of(draft_.sensors.begin(), draft_.sensors.end(),
                                 [&](const EditorSensorRow& s) { return s.loadedSerial == value; });
    // Serials the object held when loaded skip the database. A negative answer is an SQL failure
    // and a positive one means another object owns the serial; unlike keepPrevious, both clear the
    // row's serial.
    if (!own) {
        const int used = store::SerialInUse(context_.paths, value);
        if (used != 0) {
            context_.prompt.message(
                PromptIcon::kWarning,
                used < 0 ? core::Translate("Ошибка!") : core::Translate("Внимание"),
                used < 0
                    ? core::Translate("Ошибка SQL. Код ошибки: 392")
                    : core::TranslateFormat("Датчик номер {} принадлежит другому объекту", six));
            r.serialCell.clear();
            r.serial = 0;
            return EditorPart::kSensors;
        }
    }
    EditorParts parts = EditorPart::kSensors;
    // followSerial reads the row's old serial, so it runs before r.serial takes the new one; a row
    // without a serial has nothing naming it yet.
    if (r.serial) parts |= followSerial(r, value);
    r.serialCell = six;
    r.serial = value;
    draft_.changed.sensors = true;
    return parts;
}

EditorParts SensorGridModel::followSerial(const EditorSensorRow& row, uint32_t serial) {
    const std::string six = SixDigits(serial);
    const uint32_t old = row.serial;
    const std::string oldSix = SixDigits(row.serial);
    for (EditorVirtualRow& v : draft_.virtualSensors) {
        // VirtList is read in six-character slots; only whole slots at multiples of six that equal
        // the old serial are replaced, and a match straddling two slots is left alone.
        for (size_t i = 0; i + 6 <= v.sensor.VirtList.size(); i += 6)
            if (v.sensor.VirtList.compare(i, 6, oldSix) == 0) v.sensor.VirtList.replace(i, 6, six);
    }
    // A channel of the old serial is retitled as its parameter name with the new serial in
    // brackets; a report of it takes the six-digit serial as its source.
    for (EditorChannelRow& c : draft_.channels) {
        if (c.parameter.Serial != old) continue;
        c.parameter.Serial = serial;
        c.title = core::Translate(core::ParameterName(row.code, c.parameter.DataCode)) + " (" +
                  six + ")";
    }
    for (EditorReportRow& rep : draft_.reports) {
        if (rep.report.Serial != old) continue;
        rep.report.Serial = serial;
        rep.source = six;
    }
    // The three pages are marked changed whether or not anything matched.
    draft_.changed.virtualSensors = draft_.changed.parameters = draft_.changed.reports = true;
    return EditorPart::kVirtual | EditorPart::kChannels | EditorPart::kReports;
}

EditorParts SensorGridModel::commitPassword(size_t row, const std::string& typed) {
    if (row >= draft_.sensors.size()) return EditorPart::kNone;
    EditorSensorRow& r = draft_.sensors[row];
    const std::string text = typedPassword(typed);
    // Empty or the untouched mask: the cell shows the mask again when a password is stored, empty
    // otherwise.
    if (text.empty() || text == kPasswordMask) {
        r.passwordCell = r.password ? kPasswordMask : "";
        return EditorPart::kSensors;
    }
    r.password = static_cast<uint32_t>(std::stoul(text));
    r.passwordCell = kPasswordMask;
    draft_.changed.sensors = true;
    return EditorPart::kSensors;
}

EditorParts SensorGridModel::commitName(size_t row, const std::string& typed) {
    if (row >= draft_.sensors.size()) return EditorPart::kNone;
    // The filtered name is taken without checking it against the other rows' names.
    draft_.sensors[row].name = typedName(typed);
    draft_.changed.sensors = true;
    return EditorPart::kSensors;
}

EditorParts SensorGridModel::chooseType(size_t row, const std::string& typeName) {
    if (row >= draft_.sensors.size()) return EditorPart::kNone;
    EditorSensorRow& r = draft_.sensors[row];
    // The drop-down's text in the user's language, or the model's name as the catalogue has it.
    const int code = SensorTypeCode(typeName);
    // An unknown type (code 0), or the type already shown, changes nothing.
    if (code == 0) return EditorPart::kNone;
    const std::string shown = core::Translate(core::ModelName(code));
    if (shown == r.typeName) return EditorPart::kNone;
    EditorParts parts = EditorPart::kSensors | EditorPart::kNote;
    // Links go only when a type already given is changed on a row with code, password and serial
    // all accepted; the first choice of a type keeps them. kNote is returned because the password
    // note depends on the types.
    const bool accepted = r.code != 0 && r.password && r.serial != 0;
    if (!r.typeName.empty() && accepted) parts |= RemoveSensorLinks(draft_, r.serial);
    r.typeName = shown;
    r.code = code;
    // A type without a calibration table drops any table the row had.
    if (!r.hasCalibration()) r.calibration = {};
    draft_.changed.sensors = true;
    return parts;
}

std::optional<std::string> SensorGridModel::calibrationCaption(size_t row) {
    if (row >= draft_.sensors.size()) return std::nullopt;
    // The caption needs an accepted serial, not just text in the cell.
    if (!draft_.sensors[row].serial) {
        context_.prompt.message(PromptIcon::kWarning, core::Translate("Внимание!"),
                                core::Translate("Введите номер датчика"));
        return std::nullopt;
    }
    return core::TranslateFormat("Тарировочная таблица для датчика № {}",
                                 draft_.sensors[row].serialCell);
}

EditorParts SensorGridModel::calibrationChanged(size_t row) {
    if (row >= draft_.sensors.size()) return EditorPart::kNone;
    draft_.changed.sensors = true;
    // A table given or taken away may put the sums of the virtual page in one unit or in two.
    return EditorPart::kSensors | EditorPart::kVirtual;
}

EditorParts SensorGridModel::removeSensor(std::optional<size_t> row) {
    if (!row || *row >= draft_.sensors.size()) {
        context_.prompt.message(PromptIcon::kError, core::Translate("Ошибка"),
                                core::Translate("Выберите датчик для удаления"));
        return EditorPart::kNone;
    }
    EditorSensorRow& r = draft_.sensors[*row];
    if (context_.prompt.ask(
            PromptIcon::kWarning, core::Translate("Внимание!"),
            core::TranslateFormat("Вы действительно хотите удалить датчик номер ''{}''?",
                                  r.serialCell)) != PromptAnswer::kYes)
        return EditorPart::kNone;
    EditorParts parts = EditorPart::kSensors | EditorPart::kNote;
    // Links are removed only for an accepted serial; a loaded sensor's stored file is queued by
    // its loaded code (0 when unknown) and loaded serial, not by what the row holds now.
    if (r.serial) {
        parts |= RemoveSensorLinks(draft_, r.serial);
        // The file of the sensor as it was stored goes when the object is saved.
        if (r.loadedSerial)
            draft_.removedFiles.push_back(
                store::SensorFileStem(r.loadedCode.value_or(0), SixDigits(r.loadedSerial)));
    }
    draft_.sensors.erase(draft_.sensors.begin() + static_cast<long>(*row));
    draft_.changed.sensors = true;
    return parts;
}

bool SensorGridModel::mayLeave() {
    // A trailing wholly empty row is dropped first, and with no sensors left leaving is refused
    // without a message. Only the last row is checked, and by accepted values, so a serial typed
    // but refused still counts as missing.
    if (!draft_.sensors.empty() && draft_.sensors.back().empty()) draft_.sensors.pop_back();
    if (draft_.sensors.empty()) return false;
    const char* missing = MissingField(draft_.sensors.back(), true);
    if (!missing) return true;
    context_.prompt.message(
        PromptIcon::kInformation, core::Translate("Внимание!"),
        core::TranslateFormat("Поле ''{}'' обязательно для заполнения", core::Translate(missing)));
    return false;
}

std::string SensorGridModel::passwordNote() const {
    std::vector<int> codes;
    // Every row's code goes in, 0 for a row with no type chosen yet.
    for (const EditorSensorRow& r : draft_.sensors) codes.push_back(r.code);
    return core::PasswordRuleHint(codes);
}

}  // namespace tv::window
