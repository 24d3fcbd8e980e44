/*
 * ThresholdsModel edits the thresholds part of the shared EditorDraft. Each setter writes the
 * draft's strings, marks changed.thresholds and returns the editor parts to redraw: kSettings, or
 * kNone when nothing changed. Template files go through the store functions, and a loaded template
 * is merged into the draft's current thresholds. completed is the check before the editor's OK: it
 * names an empty fuel threshold and fills the other empty thresholds with "0".
 */
#include "window/thresholds_model.h"

#include "core/catalogue.h"
#include "core/translation.h"
#include "store/object_template.h"

namespace tv::window {

using core::PromptIcon;

bool ThresholdsModel::fuelSettingsEnabled() const {
    // The fuel controls are enabled when the draft has any sensor whose code is a fuel code.
    return draft_.hasSensorOf([](int code) { return core::IsFuelCode(code); });
}

bool ThresholdsModel::passengerSettingsEnabled() const {
    return draft_.hasSensorOf(
        [](int code) { return core::KindOf(code) == core::SensorKind::kPassenger; });
}

EditorParts ThresholdsModel::setThreshold(std::string ThresholdFields::*field,
                                          const std::string& text) {
    // Non-digits are dropped and digits beyond the limit are cut. For example "1a2345" in a
    // four-digit field gives "1234". With at most four digits, std::stoi never gets more than
    // 9999.
    const size_t max = field == &ThresholdFields::PsgInt ? 2 : 4;
    std::string digits;
    for (char c : text)
        if (c >= '0' && c <= '9' && digits.size() < max) digits += c;
    // FWindow is capped at 15, so "40" becomes "15". An empty field stays empty, and completed
    // turns it into "0".
    if (field == &ThresholdFields::FWindow && !digits.empty() && std::stoi(digits) > 15)
        digits = "15";
    draft_.thresholds.*field = digits;
    draft_.changed.thresholds = true;
    return EditorPart::kSettings;
}

EditorParts ThresholdsModel::setDefaults() {
    // PsgInt and FuelEvents are left as they are.
    ThresholdFields& t = draft_.thresholds;
    t.Up = "15";
    t.Down = "15";
    t.RDown = "50";
    t.FWindow = "9";
    draft_.changed.thresholds = true;
    return EditorPart::kSettings;
}

analysis::FuelEventRules ThresholdsModel::fuelEventRules() const {
    // Text that does not parse gives the tank rules.
    return analysis::ParseFuelEventRules(draft_.thresholds.FuelEvents)
        .value_or(analysis::FuelEventRules::kTank);
}

EditorParts ThresholdsModel::setFuelEventRules(analysis::FuelEventRules rules) {
    // The classic rules are stored as store::kClassicFuelEvents, and the other rules as an empty
    // string.
    const std::string stored = rules == analysis::FuelEventRules::kClassic
                                   ? std::string(store::kClassicFuelEvents)
                                   : std::string();
    // An unchanged choice marks nothing changed and redraws nothing.
    if (stored == draft_.thresholds.FuelEvents) return EditorPart::kNone;
    draft_.thresholds.FuelEvents = stored;
    draft_.changed.thresholds = true;
    return EditorPart::kSettings;
}

std::filesystem::path ThresholdsModel::templateFolder() const {
    return store::TemplateFolder(context_.paths);
}

std::filesystem::path ThresholdsModel::templateToSave() {
    const std::filesystem::path folder = templateFolder();
    std::error_code ec;
    // A failure to create the folder is ignored here; the path is returned anyway, and
    // saveTemplate reports whatever then fails.
    std::filesystem::create_directories(folder, ec);
    return folder / store::TemplateFileName(draft_.name);
}

bool ThresholdsModel::saveTemplate(const std::filesystem::path& file) {
    core::FileError error;
    // Only the numbers from thresholds() are written, never FuelEvents.
    if (store::SaveThresholdTemplate(file, draft_.thresholds.thresholds(), &error)) return true;
    context_.prompt.message(
        PromptIcon::kNone, core::Translate("Внимание!"),
        core::WithFileError(core::Translate(store::kTemplateSaveFailed), error));
    return false;
}

EditorParts ThresholdsModel::loadTemplate(const std::filesystem::path& file) {
    const auto t = store::LoadThresholdTemplate(file);
    if (!t) {
        context_.prompt.message(PromptIcon::kNone, core::Translate("Внимание!"),
                                core::Translate(store::kTemplateLoadFailed));
        return EditorPart::kNone;
    }
    // The draft's current thresholds go into WithTemplate together with the template.
    draft_.thresholds =
        ThresholdFields::of(store::WithTemplate(draft_.thresholds.thresholds(), *t));
    draft_.changed.thresholds = true;
    return EditorPart::kSettings;
}

const char* ThresholdsModel::completed() {
    ThresholdFields& t = draft_.thresholds;
    // Up is checked before Down and RDown. The text is returned untranslated for the caller to
    // translate.
    if (t.Up.empty()) return core::TranslateLater("Введите признаки заправки топлива");
    if (t.Down.empty() || t.RDown.empty())
        return core::TranslateLater("Введите признаки слива топлива");
    // The empty optional fields are filled in the draft itself, without marking it changed.
    if (t.PsgInt.empty()) t.PsgInt = "0";
    if (t.FWindow.empty()) t.FWindow = "0";
    return nullptr;
}

}  // namespace tv::window
