#pragma once
// The settings page of the object editor: the thresholds by which refuellings, drains and
// passengers are found, the rules of the fuel events, and the template files that carry the
// numbers from one object to another.
#include <filesystem>
#include <string>

#include "analysis/fuel_settings.h"
#include "window/object_editor_draft.h"

namespace tv::window {

class ThresholdsModel {
  public:
    ThresholdsModel(EditorDraft& draft, EditorContext& context)
        : draft_(draft), context_(context) {}

    const ThresholdFields& values() const { return draft_.thresholds; }
    bool fuelSettingsEnabled() const;
    bool passengerSettingsEnabled() const;
    // A threshold field: digits only, at most four (two for the minutes).
    EditorParts setThreshold(std::string ThresholdFields::*field, const std::string& text);
    // "По умолчанию": the default numbers. The choice of rules stays: it is made to keep the
    // object's past reports as they were, not to tune the numbers.
    EditorParts setDefaults();
    // "Поиск сливов и заправок".
    analysis::FuelEventRules fuelEventRules() const;
    EditorParts setFuelEventRules(analysis::FuelEventRules rules);
    // Where the template dialogs start: the program folder's templates folder, and for a save
    // the object's template in it (the folder made when missing).
    std::filesystem::path templateFolder() const;
    std::filesystem::path templateToSave();
    // A template file: false after the message. A template carries numbers only; the object
    // keeps its rules.
    bool saveTemplate(const std::filesystem::path& file);
    EditorParts loadTemplate(const std::filesystem::path& file);
    // "OK": the message of a fuel threshold left empty, or nullptr; the others empty are 0.
    const char* completed();

  private:
    EditorDraft& draft_;
    EditorContext& context_;
};

}  // namespace tv::window
