/*
 * Helpers shared by the object editor's pages. A static list of model names, some translated only
 * when used, supplies the drop-down texts, their data codes and a uniform "model — description"
 * label. Two input filters trim a typed digits field or display name and warn through the prompt.
 * ThresholdFields converts between the store's numbers and the settings page's text fields.
 * RemoveSensorLinks clears every channel, report and virtual-sensor membership of a removed
 * serial, marks those parts changed, and returns the page flags the caller must redraw.
 */
#include "window/object_editor_draft.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>

#include "core/catalogue.h"
#include "core/codepage.h"
#include "core/numbers.h"
#include "core/translation.h"
#include "store/object_document.h"

namespace tv::window {
namespace {

using core::PromptIcon;

// The limit counts UTF-8 characters, not bytes, through Utf8Chars.
constexpr size_t kMaxNameChars = 50;

size_t Utf8Chars(std::string_view s) {
    // Counts every byte that is not a continuation byte (10xxxxxx), so each UTF-8 sequence counts
    // once. A two-byte Cyrillic letter counts 1.
    return static_cast<size_t>(
        std::count_if(s.begin(), s.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

// The text without its last character (a whole UTF-8 sequence).
std::string DropLast(std::string s) {
    // Continuation bytes are popped until the lead byte is popped too, so no broken sequence is
    // left behind. An empty text stays empty.
    while (!s.empty()) {
        const char c = s.back();
        s.pop_back();
        if ((c & 0xC0) != 0x80) break;
    }
    return s;
}

bool AllDigits(std::string_view s) {
    // An empty text counts as all digits.
    return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The model names in the drop-down's order, as the catalogue names them.
const std::vector<std::string>& SensorTypeSources() {
    // Built once and kept static. The TranslateLater entries are translated only when shown, so
    // this vector holds the source names, and its order is the drop-down's order.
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
        core::TranslateLater("QU-310 (Датчик температуры)"),
        core::TranslateLater("QU-310 (Датчик вращения)"),
        core::TranslateLater("QU-310 (Датчик контроля моточасов)"),
        "QT-260",
        core::TranslateLater("QU-310 (Датчик угла наклона)"),
        core::TranslateLater("QU-310 (Датчик работы экскаватора)"),
        core::TranslateLater("QU-310 (Датчик выгрузки контейнеров)"),
        core::TranslateLater("QU-320 (Датчик температуры)"),
        core::TranslateLater("QU-320 (Датчик вращения)"),
        core::TranslateLater("QU-320 (Датчик контроля моточасов)"),
        core::TranslateLater("QU-320 (Датчик угла наклона)"),
        core::TranslateLater("QU-320 (Датчик работы экскаватора)"),
        core::TranslateLater("QU-320 (Датчик выгрузки контейнеров)"),
        core::TranslateLater("QU-320 (Датчик качества вождения)"),
        core::TranslateLater("QU-325(Датчик температуры)"),
        core::TranslateLater("QU-325(Датчик вращения)"),
        core::TranslateLater("QU-325(Датчик контроля моточасов)"),
        core::TranslateLater("QU-325(Датчик угла наклона)"),
        core::TranslateLater("QU-325(Датчик работы экскаватора)"),
        core::TranslateLater("QU-325(Датчик выгрузки контейнеров)"),
        core::TranslateLater("QU-325(Датчик качества вождения)"),
        "QD-270",
    };
    return names;
}

}  // namespace

std::vector<std::string> SensorTypeNames() {
    std::vector<std::string> shown;
    // Each call translates again, so the list follows the current language.
    for (const std::string& name : SensorTypeSources()) shown.push_back(core::Translate(name));
    return shown;
}

int SensorTypeCode(const std::string& name) {
    // The catalogue's own model name is tried first. Otherwise each source name is translated and
    // compared with the text, and the first match's source name gives the code.
    if (const int code = core::CodeFromModelName(name)) return code;
    for (const std::string& source : SensorTypeSources())
        if (core::Translate(source) == name) return core::CodeFromModelName(source);
    return 0;
}

namespace {

// The first letter in lower case, as the catalogue's descriptions begin ("датчик уровня
// топлива"): Latin, or Cyrillic А–Я in UTF-8.
std::string LowerFirst(std::string text) {
    // Only the first character is changed. An empty text comes back as it is.
    if (text.empty()) return text;
    const auto c0 = static_cast<unsigned char>(text[0]);
    // ASCII goes through tolower, so "Датчик" is left to the branch below and "Level" becomes
    // "level".
    if (c0 < 0x80) {
        text[0] = static_cast<char>(std::tolower(c0));
    } else if (c0 == 0xD0 && text.size() > 1) {
        const auto c1 = static_cast<unsigned char>(text[1]);
        // The lower half of the lead 0xD0 range shifts within the same lead byte, so 0xD0 0x90
        // becomes 0xD0 0xB0.
        if (c1 >= 0x90 && c1 <= 0x9F) {
            text[1] = static_cast<char>(c1 + 0x20);
        } else if (c1 >= 0xA0 && c1 <= 0xAF) {
            // The upper half moves to lead byte 0xD1, so 0xD0 0xA0 becomes 0xD1 0x80.
            text[0] = static_cast<char>(0xD1);
            text[1] = static_cast<char>(c1 - 0x20);
        }
    }
    return text;
}

}  // namespace

std::string SensorTypeLabel(const std::string& name) {
    const int code = SensorTypeCode(name);
    // A text with no data code is shown unchanged.
    if (code == 0) return name;
    const size_t open = name.find('(');
    // With no bracket the catalogue's description of the code is appended, for example "QX-140"
    // plus " — " plus that description.
    if (open == std::string::npos)
        return name + " — " + core::Translate(core::KindDescription(code));
    const size_t close = name.rfind(')');
    std::string model = name.substr(0, open);
    // Trailing spaces before the bracket are trimmed, so "QU-310 (" yields "QU-310", while
    // "QU-325(" needs no trim.
    model.erase(model.find_last_not_of(' ') + 1);
    // A missing closing bracket, or one before the opening one, takes the text to its end.
    const size_t end = close == std::string::npos || close < open ? name.size() : close;
    return model + " — " + LowerFirst(name.substr(open + 1, end - open - 1));
}

ThresholdFields ThresholdFields::of(const store::DraftThresholds& t) {
    // Numbers become their decimal text, so a default DraftThresholds gives "0" in each field, not
    // an empty one.
    return {std::to_string(t.Up),      std::to_string(t.Down),   std::to_string(t.RDown),
            std::to_string(t.FWindow), std::to_string(t.PsgInt), t.FuelEvents};
}

store::DraftThresholds ThresholdFields::thresholds() const {
    // The page keeps at most four digits in a field; an empty one counts as 0.
    const auto number = [](const std::string& digits) {
        // Text that does not parse, including an empty field, becomes 0.
        return core::IntegerFromText<int>(digits).value_or(0);
    };
    return {number(Up), number(Down), number(RDown), number(FWindow), number(PsgInt), FuelEvents};
}

std::string EditorSensorRow::label() const {
    // For example, a name "Бак" and serial cell "300301" give "Бак (300301)".
    return name.empty() ? serialCell : name + " (" + serialCell + ")";
}

bool EditorSensorRow::hasCalibration() const {
    // The row's data code alone decides this, so a row with code 0 has no calibration.
    return core::IsFuelCode(code);
}

bool EditorDraft::hasSensorOf(const std::function<bool(int)>& kind) const {
    // Is false when the grid has no rows.
    return std::any_of(sensors.begin(), sensors.end(),
                       [&](const EditorSensorRow& s) { return kind(s.code); });
}

uint32_t EditorContext::randomColour() const {
    // Each component is 0 to 254. Red goes in the low byte, green in the next and blue in the
    // third.
    const uint32_t r = random() % 255, g = random() % 255, b = random() % 255;
    return r | (g << 8) | (b << 16);
}

std::string SixDigits(uint32_t serial) {
    // Zero-padded to width six: 42 becomes "000042". A wider serial prints all its digits.
    return fmt::format("{:06}", serial);
}

std::string TypedDigits(core::Prompt& prompt, const std::string& text, size_t maxDigits,
                        const char* field) {
    // Size is in bytes. The function calls itself on the text shortened by one character until it
    // fits, then goes on to the digit check.
    if (text.size() > maxDigits) {
        prompt.message(PromptIcon::kWarning, core::Translate("Внимание!"),
                       core::TranslateFormat("Максимальная длина поля ''{}'' - {} знаков",
                                             core::Translate(field), maxDigits));
        return TypedDigits(prompt, DropLast(text), maxDigits, field);
    }
    // When any character is not a digit, the warning names the field and every non-digit is
    // removed rather than the text being refused. For example, "12a4" becomes "124".
    if (AllDigits(text)) return text;
    prompt.message(
        PromptIcon::kWarning, core::Translate("Внимание!"),
        core::TranslateFormat("Поле ''{}'' может содержать только цифры!", core::Translate(field)));
    std::string digits;
    for (char c : text)
        if (c >= '0' && c <= '9') digits += c;
    return digits;
}

std::string TypedName(core::Prompt& prompt, const std::string& typed) {
    std::string text = typed;
    // NameCharacterFault returns an empty text when nothing is refused. Otherwise it is the
    // message shown.
    if (const std::string fault = store::NameCharacterFault(text); !fault.empty()) {
        // Refused as a non-digit is refused in a number: said (the first such character named),
        // and every one of them left out of the cell.
        prompt.message(PromptIcon::kWarning, core::Translate("Внимание!"), fault);
        text = core::WithoutRefusedCharacters(text);
    }
    // The length check runs after the refused characters are removed.
    if (Utf8Chars(text) <= kMaxNameChars) return text;
    prompt.message(PromptIcon::kWarning, core::Translate("Внимание!"),
                   core::Translate("Максимальная длина поля ''Отображаемое имя'' - 50 знаков"));
    while (Utf8Chars(text) > kMaxNameChars) text = DropLast(text);
    return text;
}

EditorParts RemoveSensorLinks(EditorDraft& draft, uint32_t sensor) {
    // Channels and reports are matched by the serial of the parameter or report they store.
    std::erase_if(draft.channels,
                  [&](const EditorChannelRow& c) { return c.parameter.Serial == sensor; });
    std::erase_if(draft.reports,
                  [&](const EditorReportRow& r) { return r.report.Serial == sensor; });
    // VirtList is read as six-digit serials run together. For example, removing 123 turns
    // "000123000045" into "000045". A trailing piece shorter than six is not kept.
    const std::string six = SixDigits(sensor);
    for (EditorVirtualRow& v : draft.virtualSensors) {
        std::string kept;
        for (size_t i = 0; i + 6 <= v.sensor.VirtList.size(); i += 6)
            if (v.sensor.VirtList.compare(i, 6, six) != 0) kept += v.sensor.VirtList.substr(i, 6);
        v.sensor.VirtList = kept;
    }
    // All three are flagged even when nothing matched, so storing will treat them as changed.
    draft.changed.parameters = draft.changed.reports = draft.changed.virtualSensors = true;
    return EditorPart::kChannels | EditorPart::kReports | EditorPart::kVirtual;
}

}  // namespace tv::window
