#pragma once
// What the pages of the object editor share: the rows of every page held in memory until "OK",
// which of them changed, and the prompt, the program folder and the colour source they work with.
// Each page has its own model (sensor_grid_model.h, virtual_sensor_list_model.h,
// channel_grid_model.h, report_list_model.h, thresholds_model.h) over this one draft; the
// object editor (object_editor_model.h) opens it, moves between the pages and stores it.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/prompt.h"
#include "core/translation.h"
#include "store/objects.h"
#include "store/paths.h"
#include "window/changes.h"

namespace tv::window {

enum class EditorPart : uint16_t {
    kNone = 0,
    kName = 1 << 0,
    kSensors = 1 << 1,
    kVirtual = 1 << 2,
    kChannels = 1 << 3,
    kReports = 1 << 4,
    kSettings = 1 << 5,
    kNote = 1 << 6,   // the password note under the pages
    kPage = 1 << 7,   // the page shown
    kClose = 1 << 8,  // the dialog closes
    kSaved = 1 << 9,  // the object was stored
};

using EditorParts = FlagSet<EditorPart>;

constexpr EditorParts operator|(EditorPart a, EditorPart b) {
    return EditorParts(a) | EditorParts(b);
}

// The sensor types offered, in the order of the drop-down list, in the user's language.
std::vector<std::string> SensorTypeNames();
// The data code of a drop-down text, in the user's language or as the catalogue names the model;
// 0 for any other text.
int SensorTypeCode(const std::string& name);
// A type as the drop-down shows it, every one in one form: the model and what it is ("QX-140 —
// датчик уровня топлива, только уровень"); a name that says it in brackets ("QU-325(Датчик
// температуры)") is shown in the same form ("QU-325 — датчик температуры").
std::string SensorTypeLabel(const std::string& name);

inline constexpr const char* kPasswordMask = "********";
inline constexpr const char* kNewObjectName = core::TranslateLater("Новый объект");

// The entries of "Поиск сливов и заправок" on the settings page, in the order of the rules.
inline constexpr std::array<const char*, 2> kFuelEventRuleTitles = {
    core::TranslateLater("По баку (рекомендуется)"),
    core::TranslateLater("Прежний (как в ранних отчётах)")};

// The pages, in their order.
enum class EditorPage { kSensors, kVirtual, kChannels, kReports, kSettings };

// The object editor's draft of a sensor's calibration table, stored when the object is saved: the
// points and whether the user changed them.
struct CalibrationDraft {
    std::vector<store::CalibrationPoint> points;
    bool modified = false;
};

struct EditorSensorRow {
    std::string typeName;              // the drop-down's text
    std::string serialCell;            // as shown: six digits
    std::string passwordCell;          // "********" once entered
    int code = 0;                      // the data code of the type; 0 before one is chosen
    std::optional<uint32_t> password;  // as entered
    uint32_t serial = 0;               // as accepted; 0 before one is (serials start at 1)
    std::string name;
    std::optional<int> loadedCode;  // editing: the data code the row had when loaded
    uint32_t loadedSerial = 0;      // editing: the serial it had; 0 for a row added
    // A row added has been given the reports its kind has by default (once: a report the user
    // removes stays removed).
    bool reportsGiven = false;
    CalibrationDraft calibration;

    bool hasCalibration() const;  // fuel sensors have the "Настройка" button
    // How lists of the editor name the sensor: its display name with the serial beside it
    // ("Бак (300301)"), the serial alone while it has no name.
    std::string label() const;
    // Levels in litres: a table of two points or more. Below that the reports keep the sensor's
    // raw readings ("ед. (без тарировки)").
    bool inLitres() const { return calibration.points.size() >= 2; }
    bool empty() const {
        return typeName.empty() && serialCell.empty() && passwordCell.empty() && name.empty();
    }
};

struct EditorVirtualRow {
    store::DraftVirtualSensor sensor;
    std::string category;  // "ДУТ", "Датчик температуры", "QP-210"
};

struct EditorChannelRow {
    std::string title;  // parameter name + " (" + serial or name + ")"
    store::DraftParameter parameter;
};

struct EditorReportRow {
    std::string name;
    store::DraftReport report;
    std::string source;  // the chosen sensor's six digits or the virtual channel's name
};

// The fields of the settings page as typed: digits, or empty until "OK".
struct ThresholdFields {
    std::string Up, Down, RDown, FWindow, PsgInt;
    std::string FuelEvents;  // as store::DraftThresholds keeps it

    static ThresholdFields of(const store::DraftThresholds& t);
    // The store's thresholds; a field left empty is 0.
    store::DraftThresholds thresholds() const;
    bool operator==(const ThresholdFields&) const = default;
};

// The rows of every page, as the user left them.
struct EditorDraft {
    std::string name;
    int channel = 1;
    std::vector<EditorSensorRow> sensors;
    std::vector<EditorVirtualRow> virtualSensors;
    std::vector<EditorChannelRow> channels;
    std::vector<EditorReportRow> reports;
    ThresholdFields thresholds = ThresholdFields::of({});
    // File stems of the stored sensors removed: their files go when the object is saved.
    std::vector<std::string> removedFiles;
    store::DraftChanges changed;

    // Whether a row of the sensor grid has a code that `kind` takes.
    bool hasSensorOf(const std::function<bool(int)>& kind) const;
};

// What every page works with besides the rows.
struct EditorContext {
    store::DataPaths paths;
    core::Prompt& prompt;
    bool editing = false;
    // Colours of new channels: three random values (tests fix them).
    std::function<uint32_t()> random;

    uint32_t randomColour() const;
};

// A sensor's serial as its cell shows it: six digits.
std::string SixDigits(uint32_t serial);

// A digits-only field: a text too long loses its last characters, a text with other characters
// keeps only its digits; each with the field's message.
std::string TypedDigits(core::Prompt& prompt, const std::string& text, size_t maxDigits,
                        const char* field);
// A display name: control characters and what is beyond 50 characters are dropped, with the
// message.
std::string TypedName(core::Prompt& prompt, const std::string& text);

// Everything that names the sensor of `serial` goes: its channels, its reports and its places in
// the member lists of the virtual sensors.
EditorParts RemoveSensorLinks(EditorDraft& draft, uint32_t serial);

}  // namespace tv::window
