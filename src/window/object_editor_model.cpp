#include "window/object_editor_model.h"

#include <fmt/format.h>

#include <algorithm>
#include <random>
#include <set>

#include "core/catalogue.h"
#include "store/calibration_file.h"
#include "store/object_commands.h"
#include "store/object_document.h"
#include "store/object_template.h"

namespace tv::window {
namespace {

using core::CodeFromText;
using core::PromptAnswer;
using core::PromptIcon;

constexpr size_t kMaxSerialDigits = 6;
constexpr size_t kMaxPasswordDigits = 8;
constexpr size_t kMaxNameChars = 50;
constexpr auto kMaxSerial = static_cast<uint32_t>(store::kMaxSensorSerial);

size_t Utf8Chars(std::string_view s) {
    return static_cast<size_t>(
        std::count_if(s.begin(), s.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

// The text without its last character (a whole UTF-8 sequence).
std::string DropLast(std::string s) {
    while (!s.empty()) {
        const char c = s.back();
        s.pop_back();
        if ((c & 0xC0) != 0x80) break;
    }
    return s;
}

bool AllDigits(std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string SixDigits(uint32_t serial) {
    return fmt::format("{:06}", serial);
}

// The names of the report kinds a sensor of the code offers, in menu order.
std::vector<std::string> ReportKindsOf(int code) {
    std::vector<std::string> names;
    for (const auto& item : core::ReportMenu(code)) names.push_back(item.name);
    return names;
}

// The report code the store keeps for a kind's menu name: the same for every kind that offers it.
int RepCodeOf(const std::string& name) {
    for (const int code : core::AllCodes())
        for (const auto& item : core::ReportMenu(code))
            if (item.name == name) return item.repCode;
    return 1;
}

// The menu name of a stored report row.
std::string ReportRowName(int repCode, int code) {
    const auto menu = core::ReportMenu(code);
    for (const auto& item : menu)
        if (item.repCode == repCode || menu.size() == 1) return item.name;
    return core::ReportName(repCode, code);
}

}  // namespace

const std::vector<std::string>& SensorTypeNames() {
    static const std::vector<std::string> names = {
        "QX-110",
        "QX-130",
        "QX-140",
        "QX-145",
        "QX-150",
        "QX-170",
        "QP-210",
        "QR-220",
        "QN-230",
        "QE-240",
        "QC-250",
        "QU-310 (Датчик температуры)",
        "QU-310 (Датчик вращения)",
        "QU-310 (Датчик контроля моточасов)",
        "QT-260",
        "QU-310 (Датчик угла наклона)",
        "QU-310 (Датчик работы экскаватора)",
        "QU-310 (Датчик выгрузки контейнеров)",
        "QU-320 (Датчик температуры)",
        "QU-320 (Датчик вращения)",
        "QU-320 (Датчик контроля моточасов)",
        "QU-320 (Датчик угла наклона)",
        "QU-320 (Датчик работы экскаватора)",
        "QU-320 (Датчик выгрузки контейнеров)",
        "QU-320 (Датчик качества вождения)",
        "QU-325(Датчик температуры)",
        "QU-325(Датчик вращения)",
        "QU-325(Датчик контроля моточасов)",
        "QU-325(Датчик угла наклона)",
        "QU-325(Датчик работы экскаватора)",
        "QU-325(Датчик выгрузки контейнеров)",
        "QU-325(Датчик качества вождения)",
        "QD-270",
    };
    return names;
}

bool EditorSensorRow::hasCalibration() const {
    return core::IsFuelCode(dataCode);
}

ObjectEditorModel::ObjectEditorModel(store::DataPaths paths, store::ObjectList& objects,
                                     core::Prompt& prompt, std::optional<size_t> editRow)
    : paths_(std::move(paths)), objects_(objects), prompt_(prompt), editRow_(editRow) {
    random_ = [engine = std::make_shared<std::mt19937>(std::random_device{}())] {
        return static_cast<uint32_t>((*engine)());
    };
}

std::string ObjectEditorModel::caption() const {
    return editing() ? "Редактирование объекта" : "Добавление объекта";
}

bool ObjectEditorModel::Open() {
    sensors_.clear();
    virtual_.clear();
    channels_.clear();
    reports_.clear();
    removedFiles_.clear();
    thresholds_ = {};
    flags_ = {};
    channel_ = 1;
    page_ = EditorPage::kSensors;
    if (!editing()) {
        // "Новый объект", else "Новый объект 1", 2, …: the first name no object has.
        name_ = kNewObjectName;
        for (int n = 1; std::any_of(objects_.begin(), objects_.end(),
                                    [&](const store::ObjectEntry& o) { return o.Name == name_; });
             ++n)
            name_ = std::string(kNewObjectName) + " " + std::to_string(n);
        return true;
    }
    if (*editRow_ >= objects_.size()) return false;
    store::ObjectDraft d;
    if (store::ShowObject(paths_, objects_, *editRow_, d, prompt_) != store::CommandResult::kDone)
        return false;
    name_ = d.Name;
    channel_ = std::clamp(CodeFromText(d.Channel), 1, 16);
    for (const store::DraftSensor& s : d.sensors) {
        EditorSensorRow r;
        r.typeName = core::ModelName(CodeFromText(s.DataCode));
        r.serialCell = s.SerialText;
        r.passwordCell = kPasswordMask;
        r.dataCode = s.DataCode;
        r.password = s.Password;
        r.serial = s.Serial;
        r.name = s.Name;
        r.loadedDataCode = s.DataCode;
        r.loadedSerial = s.Serial;
        r.calibration.points = s.Calibration;
        sensors_.push_back(std::move(r));
    }
    for (const store::DraftVirtualSensor& v : d.virtualSensors)
        virtual_.push_back({v, core::MemberKindName(CodeFromText(v.Type))});
    for (const store::DraftParameter& p : d.parameters) {
        std::string title = p.Alias;
        if (p.VSID.empty() || p.VSID == "0") {
            const auto s =
                std::find_if(sensors_.begin(), sensors_.end(),
                             [&](const EditorSensorRow& r) { return r.serial == p.Serial; });
            const std::string code = s != sensors_.end() ? s->dataCode : "0";
            title = core::ParameterName(code, CodeFromText(p.DataCode)) + " (" +
                    SixDigits(static_cast<uint32_t>(CodeFromText(p.Serial))) + ")";
        }
        channels_.push_back({std::move(title), p});
    }
    for (const store::DraftReport& rep : d.reports) {
        EditorReportRow row;
        row.report = rep;
        const bool isVirtual = !rep.VirtID.empty() && rep.VirtID != "0";
        if (isVirtual) {
            const auto ch = std::find_if(channels_.begin(), channels_.end(), [&](const auto& c) {
                return c.parameter.ID == rep.VirtID;
            });
            row.source = ch != channels_.end() ? ch->parameter.Alias : "";
            const auto vs =
                ch != channels_.end()
                    ? std::find_if(virtual_.begin(), virtual_.end(),
                                   [&](const auto& v) { return v.sensor.ID == ch->parameter.VSID; })
                    : virtual_.end();
            row.name = ReportRowName(CodeFromText(rep.RepCode),
                                     vs != virtual_.end() ? CodeFromText(vs->sensor.Type) : 11);
        } else {
            const auto s = std::find_if(sensors_.begin(), sensors_.end(),
                                        [&](const auto& r) { return r.serial == rep.Serial; });
            row.source = s != sensors_.end() ? s->serialCell : "";
            row.name = ReportRowName(CodeFromText(rep.RepCode),
                                     s != sensors_.end() ? CodeFromText(s->dataCode) : 0);
        }
        reports_.push_back(std::move(row));
    }
    thresholds_ = d.thresholds;
    return true;
}

// --- header ---

EditorParts ObjectEditorModel::SetName(const std::string& name) {
    name_ = name;
    return EditorPart::kName;
}

EditorParts ObjectEditorModel::SetChannel(int channel) {
    channel_ = std::clamp(channel, 1, 16);
    return EditorPart::kName;
}

std::string ObjectEditorModel::passwordNote() const {
    std::vector<int> codes;
    for (const EditorSensorRow& r : sensors_) codes.push_back(CodeFromText(r.dataCode));
    return core::PasswordRuleHint(codes);
}

// --- sensors ---

EditorParts ObjectEditorModel::AddSensor() {
    if (!sensors_.empty()) {
        const EditorSensorRow& last = sensors_.back();
        if (last.empty()) return EditorPart::kNone;
        const char* missing = last.typeName.empty()     ? "Тип датчика"
                              : last.serialCell.empty() ? "Серийный номер датчика"
                              : last.passwordCell.empty() ? "Пароль на считывание архива"
                              : last.name.empty() ? "Отображаемое имя"
                                                  : nullptr;
        if (missing) {
            prompt_.message(PromptIcon::kInformation, "Внимание!",
                            fmt::format("Поле ''{}'' обязательно для заполнения", missing));
            return EditorPart::kNone;
        }
    }
    EditorSensorRow row;
    row.name = "Датчик";
    for (int n = 1; SensorNameTaken(row.name, sensors_.size()); ++n)
        row.name = "Датчик " + std::to_string(n);
    sensors_.push_back(std::move(row));
    flags_.sensors = true;
    return EditorPart::kSensors;
}

bool ObjectEditorModel::SensorNameTaken(const std::string& name, size_t except) const {
    for (size_t i = 0; i < sensors_.size(); ++i)
        if (i != except && sensors_[i].name == name) return true;
    return false;
}

// A digits-only field: a text too long loses its last characters, a text with other characters
// keeps only its digits; each with the field's message.
std::string ObjectEditorModel::TypedDigits(const std::string& text, size_t maxDigits,
                                           const char* field) {
    if (text.size() > maxDigits) {
        prompt_.message(
            PromptIcon::kWarning, "Внимание!",
            fmt::format("Максимальная длина поля ''{}'' - {} знаков", field, maxDigits));
        return TypedDigits(DropLast(text), maxDigits, field);
    }
    if (AllDigits(text)) return text;
    prompt_.message(PromptIcon::kWarning, "Внимание!",
                    fmt::format("Поле ''{}'' может содержать только цифры!", field));
    std::string digits;
    for (char c : text)
        if (c >= '0' && c <= '9') digits += c;
    return digits;
}

std::string ObjectEditorModel::TypedSerial(const std::string& text) {
    return TypedDigits(text, kMaxSerialDigits, "Серийный номер датчика");
}

std::string ObjectEditorModel::TypedPassword(const std::string& text) {
    if (text == kPasswordMask) return text;
    return TypedDigits(text, kMaxPasswordDigits, "Пароль");
}

std::string ObjectEditorModel::TypedName(const std::string& typed) {
    std::string text = typed;
    if (store::HasControlCharacters(text)) {
        // Refused as a non-digit is refused in a number: said, and left out of the cell.
        prompt_.message(PromptIcon::kWarning, "Внимание!",
                        std::string(store::kControlCharactersInName));
        std::erase_if(text,
                      [](char c) { return store::HasControlCharacters(std::string_view(&c, 1)); });
    }
    if (Utf8Chars(text) <= kMaxNameChars) return text;
    prompt_.message(PromptIcon::kWarning, "Внимание!",
                    "Максимальная длина поля ''Отображаемое имя'' - 50 знаков");
    std::string s = text;
    while (Utf8Chars(s) > kMaxNameChars) s = DropLast(s);
    return s;
}

EditorParts ObjectEditorModel::CommitSerial(size_t row, const std::string& typed) {
    if (row >= sensors_.size()) return EditorPart::kNone;
    EditorSensorRow& r = sensors_[row];
    const std::string text = TypedSerial(typed);
    const std::string previous = r.serial.empty() ? "" : r.serialCell;
    if (text.empty()) {
        r.serialCell = previous;
        return EditorPart::kSensors;
    }
    const uint32_t value = static_cast<uint32_t>(std::stoul(text));
    if (value < 1 || value > kMaxSerial) {
        prompt_.message(PromptIcon::kWarning, "Внимание",
                        fmt::format("Серийный номер датчика должен быть от 1 до {}", kMaxSerial));
        r.serialCell = previous;
        return EditorPart::kSensors;
    }
    const std::string six = SixDigits(value);
    const std::string plain = std::to_string(value);
    if (plain == r.serial) {
        r.serialCell = six;
        return EditorPart::kSensors;
    }
    for (size_t i = 0; i < sensors_.size(); ++i) {
        if (i != row && sensors_[i].serial == plain) {
            prompt_.message(PromptIcon::kWarning, "Внимание",
                            "Датчик номер " + six + " уже существует");
            r.serialCell = previous;
            return EditorPart::kSensors;
        }
    }
    // A serial the object had when it was loaded is its own, whichever row held it.
    const bool own = std::any_of(sensors_.begin(), sensors_.end(),
                                 [&](const EditorSensorRow& s) { return s.loadedSerial == plain; });
    if (!own) {
        const int used = store::SerialInUse(paths_, plain);
        if (used != 0) {
            prompt_.message(PromptIcon::kWarning, used < 0 ? "Ошибка!" : "Внимание",
                            used < 0 ? "Ошибка SQL. Код ошибки: 392"
                                     : "Датчик номер " + six + " принадлежит другому объекту");
            r.serialCell.clear();
            r.serial.clear();
            return EditorPart::kSensors;
        }
    }
    EditorParts parts = EditorPart::kSensors;
    if (!r.serial.empty()) {
        // Everything that names the old serial follows it.
        const std::string oldSix = SixDigits(static_cast<uint32_t>(std::stoul(r.serial)));
        for (EditorVirtualRow& v : virtual_) {
            for (size_t i = 0; i + 6 <= v.sensor.VirtList.size(); i += 6)
                if (v.sensor.VirtList.compare(i, 6, oldSix) == 0)
                    v.sensor.VirtList.replace(i, 6, six);
        }
        for (EditorChannelRow& c : channels_) {
            if (c.parameter.Serial != r.serial) continue;
            c.parameter.Serial = plain;
            c.title = core::ParameterName(r.dataCode, CodeFromText(c.parameter.DataCode)) + " (" +
                      six + ")";
        }
        for (EditorReportRow& rep : reports_) {
            if (rep.report.Serial != r.serial) continue;
            rep.report.Serial = plain;
            rep.source = six;
        }
        parts |= EditorPart::kVirtual | EditorPart::kChannels | EditorPart::kReports;
        flags_.virtualSensors = flags_.parameters = flags_.reports = true;
    }
    r.serialCell = six;
    r.serial = plain;
    flags_.sensors = true;
    return parts;
}

EditorParts ObjectEditorModel::CommitPassword(size_t row, const std::string& typed) {
    if (row >= sensors_.size()) return EditorPart::kNone;
    EditorSensorRow& r = sensors_[row];
    const std::string text = TypedPassword(typed);
    if (text.empty() || text == kPasswordMask) {
        r.passwordCell = r.password.empty() ? "" : kPasswordMask;
        return EditorPart::kSensors;
    }
    r.password = std::to_string(std::stoul(text));
    r.passwordCell = kPasswordMask;
    flags_.sensors = true;
    return EditorPart::kSensors;
}

EditorParts ObjectEditorModel::CommitName(size_t row, const std::string& typed) {
    if (row >= sensors_.size()) return EditorPart::kNone;
    sensors_[row].name = TypedName(typed);
    flags_.sensors = true;
    return EditorPart::kSensors;
}

EditorParts ObjectEditorModel::ChooseType(size_t row, const std::string& typeName) {
    if (row >= sensors_.size()) return EditorPart::kNone;
    EditorSensorRow& r = sensors_[row];
    const int code = core::CodeFromModelName(typeName);
    if (code == 0 || typeName == r.typeName) return EditorPart::kNone;
    EditorParts parts = EditorPart::kSensors | EditorPart::kNote;
    const bool accepted = !r.dataCode.empty() && !r.password.empty() && !r.serial.empty();
    if (!r.typeName.empty() && accepted) parts |= RemoveSensorLinks(r.serial);
    r.typeName = typeName;
    r.dataCode = std::to_string(code);
    if (!r.hasCalibration()) r.calibration = {};
    flags_.sensors = true;
    return parts;
}

EditorParts ObjectEditorModel::RemoveSensorLinks(const std::string& serial) {
    std::set<std::string> goneChannels;
    std::erase_if(channels_, [&](const EditorChannelRow& c) {
        if (c.parameter.Serial != serial) return false;
        goneChannels.insert(c.parameter.ID);
        return true;
    });
    std::erase_if(reports_, [&](const EditorReportRow& r) { return r.report.Serial == serial; });
    const std::string six = SixDigits(static_cast<uint32_t>(std::stoul(serial)));
    for (EditorVirtualRow& v : virtual_) {
        std::string kept;
        for (size_t i = 0; i + 6 <= v.sensor.VirtList.size(); i += 6)
            if (v.sensor.VirtList.compare(i, 6, six) != 0) kept += v.sensor.VirtList.substr(i, 6);
        v.sensor.VirtList = kept;
    }
    flags_.parameters = flags_.reports = flags_.virtualSensors = true;
    return EditorPart::kChannels | EditorPart::kReports | EditorPart::kVirtual;
}

std::optional<std::string> ObjectEditorModel::CalibrationCaption(size_t row) {
    if (row >= sensors_.size()) return std::nullopt;
    if (sensors_[row].serial.empty()) {
        prompt_.message(PromptIcon::kWarning, "Внимание!", "Введите номер датчика");
        return std::nullopt;
    }
    return "Тарировочная таблица для датчика № " + sensors_[row].serialCell;
}

EditorParts ObjectEditorModel::CalibrationChanged(size_t row) {
    if (row >= sensors_.size()) return EditorPart::kNone;
    flags_.sensors = true;
    return EditorPart::kSensors;
}

EditorParts ObjectEditorModel::RemoveSensor(std::optional<size_t> row) {
    if (!row || *row >= sensors_.size()) {
        prompt_.message(PromptIcon::kError, "Ошибка", "Выберите датчик для удаления");
        return EditorPart::kNone;
    }
    EditorSensorRow& r = sensors_[*row];
    if (prompt_.ask(PromptIcon::kWarning, "Внимание!",
                    "Вы действительно хотите удалить датчик номер ''" + r.serialCell + "''?") !=
        PromptAnswer::kYes)
        return EditorPart::kNone;
    EditorParts parts = EditorPart::kSensors | EditorPart::kNote;
    if (!r.serial.empty()) {
        parts |= RemoveSensorLinks(r.serial);
        // The file of the sensor as it was stored goes when the object is saved.
        if (!r.loadedSerial.empty())
            removedFiles_.push_back(store::SensorFileStem(
                CodeFromText(r.loadedDataCode),
                SixDigits(static_cast<uint32_t>(std::stoul(r.loadedSerial)))));
    }
    sensors_.erase(sensors_.begin() + static_cast<long>(*row));
    flags_.sensors = true;
    return parts;
}

bool ObjectEditorModel::MayLeaveSensors() {
    if (!sensors_.empty() && sensors_.back().empty()) sensors_.pop_back();
    if (sensors_.empty()) return false;
    const EditorSensorRow& last = sensors_.back();
    const char* missing = last.typeName.empty() ? "Тип датчика"
                          : last.serial.empty() ? "Серийный номер датчика"
                          : last.password.empty() ? "Пароль на считывание архива"
                          : last.name.empty() ? "Отображаемое имя"
                                              : nullptr;
    if (!missing) return true;
    prompt_.message(PromptIcon::kInformation, "Внимание!",
                    fmt::format("Поле ''{}'' обязательно для заполнения", missing));
    return false;
}

EditorParts ObjectEditorModel::ShowPage(EditorPage page) {
    if (page == page_) return EditorPart::kNone;
    if (page_ == EditorPage::kSensors && !MayLeaveSensors()) return EditorPart::kPage;
    if (page_ == EditorPage::kReports) {
        const size_t before = reports_.size();
        std::erase_if(reports_, [](const EditorReportRow& r) { return r.source.empty(); });
        if (reports_.size() != before) flags_.reports = true;
    }
    page_ = page;
    EditorParts parts = EditorPart::kPage | EditorPart::kReports;
    if (page == EditorPage::kChannels) {
        RefillChannels();
        parts |= EditorPart::kChannels;
    }
    return parts;
}

std::string ObjectEditorModel::SensorIdentifier(const EditorSensorRow& row) const {
    return row.serialCell;
}

uint32_t ObjectEditorModel::RandomColour() {
    const uint32_t r = random_() % 255, g = random_() % 255, b = random_() % 255;
    return r | (g << 8) | (b << 16);
}

void ObjectEditorModel::RefillChannels() {
    for (const EditorSensorRow& s : sensors_) {
        if (s.serial.empty()) continue;
        const bool has = std::any_of(channels_.begin(), channels_.end(),
                                     [&](const auto& c) { return c.parameter.Serial == s.serial; });
        if (has) continue;
        const auto names = core::ParameterNames(CodeFromText(s.dataCode));
        for (size_t i = 0; i < names.size(); ++i) {
            EditorChannelRow c;
            c.title = names[i] + " (" + SensorIdentifier(s) + ")";
            c.parameter.ID = "0";
            c.parameter.Serial = s.serial;
            c.parameter.DataCode = std::to_string(i + 1);
            c.parameter.OperCode = "255";
            c.parameter.Alias = c.title;
            c.parameter.Graph = true;
            c.parameter.Visible = true;
            c.parameter.Color = std::to_string(RandomColour());
            c.parameter.VSID = "0";
            channels_.push_back(std::move(c));
            flags_.parameters = true;
        }
    }
}

bool ObjectEditorModel::HasSensorOf(const std::function<bool(int)>& kind) const {
    return std::any_of(sensors_.begin(), sensors_.end(),
                       [&](const EditorSensorRow& s) { return kind(CodeFromText(s.dataCode)); });
}

// --- virtual sensors ---

bool ObjectEditorModel::virtualButtonsEnabled() const {
    for (const int kind : core::VirtualMemberKinds()) {
        const auto n = std::count_if(sensors_.begin(), sensors_.end(), [&](const auto& s) {
            return !s.serial.empty() && core::IsVirtualMember(CodeFromText(s.dataCode), kind);
        });
        if (n > 1) return true;
    }
    return false;
}

bool ObjectEditorModel::MayCreateVirtual() {
    const auto real = std::count_if(sensors_.begin(), sensors_.end(),
                                    [](const auto& s) { return !s.serial.empty(); });
    if (real >= 2 && virtualButtonsEnabled()) return true;
    prompt_.message(PromptIcon::kInformation, "Внимание!", "Недостаточно реальных датчиков");
    return false;
}

bool ObjectEditorModel::MayEditVirtual(std::optional<size_t> row) {
    if (row && *row < virtual_.size()) return true;
    prompt_.message(PromptIcon::kWarning, "Внимание", "Выберите датчик");
    return false;
}

EditorParts ObjectEditorModel::RemoveVirtual(std::optional<size_t> row) {
    if (!row || *row >= virtual_.size()) {
        prompt_.message(PromptIcon::kError, "Ошибка", "Выберите датчик для удаления");
        return EditorPart::kNone;
    }
    const store::DraftVirtualSensor v = virtual_[*row].sensor;
    if (prompt_.ask(PromptIcon::kWarning, "Внимание!",
                    "Вы действительно хотите удалить ''" + v.Alias + "''?") != PromptAnswer::kYes)
        return EditorPart::kNone;
    std::set<std::string> ids;
    std::erase_if(channels_, [&](const EditorChannelRow& c) {
        if (c.parameter.VSID != v.ID) return false;
        ids.insert(c.parameter.ID);
        return true;
    });
    std::erase_if(reports_, [&](const auto& r) { return ids.count(r.report.VirtID) > 0; });
    virtual_.erase(virtual_.begin() + static_cast<long>(*row));
    flags_.virtualSensors = flags_.parameters = flags_.reports = true;
    return EditorPart::kVirtual | EditorPart::kChannels | EditorPart::kReports;
}

EditorParts ObjectEditorModel::VirtualAdded(EditorVirtualRow row) {
    virtual_.push_back(std::move(row));
    flags_.virtualSensors = flags_.parameters = true;
    return EditorPart::kVirtual | EditorPart::kChannels;
}

EditorParts ObjectEditorModel::VirtualEdited(size_t row, EditorVirtualRow changed) {
    if (row >= virtual_.size()) return EditorPart::kNone;
    changed.sensor.ID = virtual_[row].sensor.ID;
    EditorParts parts = EditorPart::kVirtual;
    if (changed.sensor.Alias != virtual_[row].sensor.Alias) {
        // The sensor's chart lines carry its name in brackets ("Сумма уровней топлива (Баки)"):
        // they follow a new name, and so do the reports drawn from them. A line the user named
        // otherwise keeps its name.
        const std::string before = " (" + virtual_[row].sensor.Alias + ")";
        const std::string after = " (" + changed.sensor.Alias + ")";
        auto rename = [&](std::string& text) {
            if (!text.ends_with(before)) return false;
            text.replace(text.size() - before.size(), before.size(), after);
            return true;
        };
        for (EditorChannelRow& c : channels_) {
            if (c.parameter.VSID != changed.sensor.ID) continue;
            rename(c.title);
            const std::string oldAlias = c.parameter.Alias;
            if (!rename(c.parameter.Alias)) continue;
            for (EditorReportRow& r : reports_)
                if (r.report.VirtID == c.parameter.ID && r.source == oldAlias)
                    r.source = c.parameter.Alias;
            flags_.parameters = true;
        }
        parts |= EditorPart::kChannels | EditorPart::kReports;
    }
    virtual_[row] = std::move(changed);
    flags_.virtualSensors = true;
    return parts;
}

std::optional<int64_t> ObjectEditorModel::NextVirtualId(const char* failureCode) {
    const int64_t stored = store::MaxValue(paths_, "VSensors", "ID");
    if (stored < 0) {
        prompt_.message(PromptIcon::kWarning, "Ошибка!",
                        std::string("Ошибка SQL. Код ошибки: ") + failureCode);
        return std::nullopt;
    }
    int64_t top = stored;
    for (const EditorVirtualRow& v : virtual_)
        top = std::max<int64_t>(top, CodeFromText(v.sensor.ID));
    return top + 1;
}

std::optional<int64_t> ObjectEditorModel::NextChannelId(const char* failureCode) {
    const int64_t stored = store::MaxValue(paths_, "SensData", "ID");
    if (stored < 0) {
        prompt_.message(PromptIcon::kWarning, "Ошибка!",
                        std::string("Ошибка SQL. Код ошибки: ") + failureCode);
        return std::nullopt;
    }
    int64_t top = stored;
    for (const EditorChannelRow& c : channels_)
        top = std::max<int64_t>(top, CodeFromText(c.parameter.ID));
    return top + 1;
}

// --- channels ---

EditorParts ObjectEditorModel::CommitChannelName(size_t row, const std::string& typed) {
    if (row >= channels_.size()) return EditorPart::kNone;
    const std::string name = TypedName(typed);
    if (name.empty()) return EditorPart::kChannels;
    for (size_t i = 0; i < channels_.size(); ++i) {
        if (i != row && channels_[i].parameter.Alias == name) {
            prompt_.message(PromptIcon::kNone, "Ошибка",
                            "''" + name + "'' уже существует. Задайте другое имя");
            return EditorPart::kChannels;
        }
    }
    EditorChannelRow& c = channels_[row];
    for (EditorReportRow& r : reports_)
        if (r.source == c.parameter.Alias && r.report.VirtID == c.parameter.ID &&
            c.parameter.ID != "0")
            r.source = name;
    c.parameter.Alias = name;
    flags_.parameters = true;
    return EditorPart::kChannels | EditorPart::kReports;
}

EditorParts ObjectEditorModel::SetChannelGraph(size_t row, bool graph) {
    if (row >= channels_.size()) return EditorPart::kNone;
    channels_[row].parameter.Graph = graph;
    if (editing()) channels_[row].parameter.Visible = graph;
    flags_.parameters = true;
    return EditorPart::kChannels;
}

EditorParts ObjectEditorModel::SetChannelColour(size_t row, uint32_t rgb) {
    if (row >= channels_.size()) return EditorPart::kNone;
    // The stored value has red in its low byte.
    const uint32_t value = ((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF);
    channels_[row].parameter.Color = std::to_string(value);
    flags_.parameters = true;
    return EditorPart::kChannels;
}

// --- reports ---

std::vector<std::string> ObjectEditorModel::ReportMenu() const {
    std::vector<std::string> menu;
    for (const EditorSensorRow& s : sensors_)
        for (const std::string& k : ReportKindsOf(CodeFromText(s.dataCode)))
            if (std::find(menu.begin(), menu.end(), k) == menu.end()) menu.push_back(k);
    return menu;
}

EditorParts ObjectEditorModel::AddReport(const std::string& name) {
    // A row of that kind still waiting for its source is the one to fill.
    if (std::any_of(reports_.begin(), reports_.end(),
                    [&](const auto& r) { return r.name == name && r.source.empty(); }))
        return EditorPart::kNone;
    EditorReportRow row;
    row.name = name;
    row.report.RepCode = std::to_string(RepCodeOf(name));
    reports_.push_back(std::move(row));
    flags_.reports = true;
    return EditorPart::kReports;
}

std::vector<ReportSource> ObjectEditorModel::ReportSources(size_t row) const {
    std::vector<ReportSource> out;
    if (row >= reports_.size()) return out;
    const EditorReportRow& rep = reports_[row];
    const auto feeds = [&](const std::string& serial, const std::string& virtId) {
        for (size_t i = 0; i < reports_.size(); ++i)
            if (i != row && reports_[i].name == rep.name && reports_[i].report.Serial == serial &&
                reports_[i].report.VirtID == virtId)
                return true;
        return false;
    };
    for (const EditorSensorRow& s : sensors_) {
        if (s.serial.empty()) continue;
        const auto kinds = ReportKindsOf(CodeFromText(s.dataCode));
        if (std::find(kinds.begin(), kinds.end(), rep.name) == kinds.end()) continue;
        if (feeds(s.serial, "0")) continue;
        out.push_back({s.serialCell, s.serial, "0"});
    }
    const int virtualKind = rep.name == "По топливу"               ? 11
                            : rep.name == "По датчику температуры" ? 51
                                                                   : 0;
    if (virtualKind == 0) return out;
    for (const EditorChannelRow& c : channels_) {
        if (c.parameter.VSID.empty() || c.parameter.VSID == "0") continue;
        const auto v = std::find_if(virtual_.begin(), virtual_.end(),
                                    [&](const auto& v) { return v.sensor.ID == c.parameter.VSID; });
        if (v == virtual_.end() || CodeFromText(v->sensor.Type) != virtualKind) continue;
        if (feeds("0", c.parameter.ID)) continue;
        out.push_back({c.parameter.Alias, "0", c.parameter.ID});
    }
    return out;
}

EditorParts ObjectEditorModel::ChooseReportSource(size_t row, const ReportSource& source) {
    if (row >= reports_.size()) return EditorPart::kNone;
    EditorReportRow& r = reports_[row];
    r.source = source.text;
    r.report.Serial = source.serial;
    r.report.VirtID = source.virtId;
    flags_.reports = true;
    return EditorPart::kReports;
}

EditorParts ObjectEditorModel::RemoveReport(std::optional<size_t> row) {
    if (!row || *row >= reports_.size()) return EditorPart::kNone;
    if (prompt_.ask(PromptIcon::kWarning, "Внимание!",
                    "Вы действительно хотите удалить отчет " + reports_[*row].name + "?") !=
        PromptAnswer::kYes)
        return EditorPart::kNone;
    reports_.erase(reports_.begin() + static_cast<long>(*row));
    flags_.reports = true;
    return EditorPart::kReports;
}

// --- settings ---

bool ObjectEditorModel::fuelSettingsEnabled() const {
    return HasSensorOf([](int code) { return core::IsFuelCode(code); });
}

bool ObjectEditorModel::passengerSettingsEnabled() const {
    return HasSensorOf([](int code) { return code == 19; });
}

EditorParts ObjectEditorModel::SetThreshold(std::string store::DraftThresholds::*field,
                                            const std::string& text) {
    const size_t max = field == &store::DraftThresholds::PsgInt ? 2 : 4;
    std::string digits;
    for (char c : text)
        if (c >= '0' && c <= '9' && digits.size() < max) digits += c;
    if (field == &store::DraftThresholds::FWindow && !digits.empty() && std::stoi(digits) > 15)
        digits = "15";
    thresholds_.*field = digits;
    flags_.thresholds = true;
    return EditorPart::kSettings;
}

EditorParts ObjectEditorModel::DefaultThresholds() {
    thresholds_.Up = "15";
    thresholds_.Down = "15";
    thresholds_.RDown = "50";
    thresholds_.FWindow = "9";
    flags_.thresholds = true;
    return EditorPart::kSettings;
}

analysis::FuelEventRules ObjectEditorModel::fuelEventRules() const {
    return analysis::ParseFuelEventRules(thresholds_.FuelEvents)
        .value_or(analysis::FuelEventRules::kTank);
}

EditorParts ObjectEditorModel::SetFuelEventRules(analysis::FuelEventRules rules) {
    const std::string stored = rules == analysis::FuelEventRules::kClassic
                                   ? std::string(store::kClassicFuelEvents)
                                   : std::string();
    if (stored == thresholds_.FuelEvents) return EditorPart::kNone;
    thresholds_.FuelEvents = stored;
    flags_.thresholds = true;
    return EditorPart::kSettings;
}

bool ObjectEditorModel::SaveTemplate(const std::filesystem::path& file) {
    if (store::SaveThresholdTemplate(file, thresholds_)) return true;
    prompt_.message(PromptIcon::kNone, "Внимание!", store::kTemplateSaveFailed);
    return false;
}

EditorParts ObjectEditorModel::LoadTemplate(const std::filesystem::path& file) {
    const auto t = store::LoadThresholdTemplate(file);
    if (!t) {
        prompt_.message(PromptIcon::kNone, "Внимание!", store::kTemplateLoadFailed);
        return EditorPart::kNone;
    }
    thresholds_ = store::WithTemplate(thresholds_, *t);
    flags_.thresholds = true;
    return EditorPart::kSettings;
}

// --- closing ---

bool ObjectEditorModel::changed() const {
    return flags_.sensors || flags_.virtualSensors || flags_.parameters || flags_.reports ||
           flags_.thresholds ||
           (editing() && editRow_ < objects_.size() &&
            (objects_[*editRow_].Name != name_ || objects_[*editRow_].Channel != channel_));
}

store::ObjectDraft ObjectEditorModel::Draft() const {
    store::ObjectDraft d;
    d.Name = name_;
    d.Channel = std::to_string(channel_);
    for (const EditorSensorRow& r : sensors_) {
        if (r.serial.empty()) continue;
        store::DraftSensor s;
        s.DataCode = r.dataCode;
        s.Serial = r.serial;
        s.SerialText = r.serialCell;
        s.Password = r.password;
        s.Name = r.name;
        s.LoadedDataCode = r.loadedDataCode;
        if (r.hasCalibration()) s.Calibration = store::SortedByRaw(r.calibration.points);
        // A new sensor's file gets its table when it is created; a stored one only when changed.
        s.CalibrationModified = r.calibration.modified || r.loadedSerial.empty();
        d.sensors.push_back(std::move(s));
    }
    for (const EditorVirtualRow& v : virtual_) d.virtualSensors.push_back(v.sensor);
    for (const EditorChannelRow& c : channels_) d.parameters.push_back(c.parameter);
    for (const EditorReportRow& r : reports_) d.reports.push_back(r.report);
    d.thresholds = thresholds_;
    d.changed = flags_;
    d.removedFiles = removedFiles_;
    return d;
}

EditorParts ObjectEditorModel::Ok() {
    if (!sensors_.empty() && sensors_.back().empty()) sensors_.pop_back();
    if (sensors_.empty()) {
        if (!editing()) return EditorPart::kClose;
        MayLeaveSensors();
        return EditorPart::kSensors;
    }
    if (!MayLeaveSensors()) return EditorPart::kSensors;
    EditorParts parts;
    for (size_t i = 0; i < reports_.size();) {
        if (!reports_[i].source.empty()) {
            ++i;
            continue;
        }
        if (prompt_.ask(PromptIcon::kWarning, "Внимание",
                        "Для отчета ''" + reports_[i].name +
                            "'' не выбран источник. Отчет будет удалён. Продолжить?") !=
            PromptAnswer::kYes)
            return parts;
        reports_.erase(reports_.begin() + static_cast<long>(i));
        flags_.reports = true;
        parts |= EditorPart::kReports;
    }
    // The chart and the reports read every channel of a sensor: an object stored without its
    // channels page shown gets them all the same.
    RefillChannels();
    for (EditorChannelRow& c : channels_)
        if (c.parameter.Color.empty()) c.parameter.Color = std::to_string(RandomColour());
    const char* missing = thresholds_.Up.empty() ? "Введите признаки заправки топлива"
                          : thresholds_.Down.empty() || thresholds_.RDown.empty()
                              ? "Введите признаки слива топлива"
                              : nullptr;
    if (missing) {
        prompt_.message(PromptIcon::kNone, "Внимание", missing);
        page_ = EditorPage::kSettings;
        return parts | EditorPart::kPage | EditorPart::kSettings;
    }
    if (thresholds_.PsgInt.empty()) thresholds_.PsgInt = "0";
    if (thresholds_.FWindow.empty()) thresholds_.FWindow = "0";
    store::ObjectDraft draft = Draft();
    store::CommandResult rc;
    if (editing()) {
        rc = store::ReplaceObjectFromDraft(paths_, objects_, *editRow_, std::move(draft), prompt_);
        if (rc == store::CommandResult::kDone) storedRow_ = editRow_;
    } else {
        rc = store::AddObjectFromDraft(paths_, objects_, std::move(draft), prompt_);
        if (rc == store::CommandResult::kDone) storedRow_ = objects_.size() - 1;
    }
    if (rc != store::CommandResult::kDone) return parts;
    saved_ = true;
    flags_ = {};
    return parts | EditorPart::kClose | EditorPart::kSaved;
}

EditorParts ObjectEditorModel::Close() {
    if (saved_ || !changed()) return EditorPart::kClose;
    switch (prompt_.ask(PromptIcon::kWarning, "Внимание",
                        "Настройки были изменены.\nСохранить изменения?", true)) {
        case PromptAnswer::kYes:
            return Ok();
        case PromptAnswer::kNo:
            return EditorPart::kClose;
        default:
            return EditorPart::kNone;
    }
}

}  // namespace tv::window
