#pragma once
// The object editor without its controls: the name and channel, the sensor grid with the
// calibration table of every fuel sensor, the virtual sensors, the chart channels, the report list
// and the thresholds, all held in memory until "OK" hands them to the object store as a draft,
// the same way `tankview-cli object add/edit` does.
//
// The dialog forwards the user's edits to the operations below; every operation returns which
// parts of the dialog it changed, and messages and questions go through the prompt.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "analysis/fuel_settings.h"
#include "core/prompt.h"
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

// The sensor types offered, in the order of the drop-down list.
const std::vector<std::string>& SensorTypeNames();

inline constexpr const char* kPasswordMask = "********";
inline constexpr const char* kNewObjectName = "Новый объект";

// The entries of "Поиск сливов и заправок" on the settings page, in the order of the rules.
inline constexpr std::array<const char*, 2> kFuelEventRuleTitles = {
    "По баку (рекомендуется)", "Прежний (как в ранних отчётах)"};

// The pages, in their order.
enum class EditorPage { kSensors, kVirtual, kChannels, kReports, kSettings };

// A calibration table as the editors hold it: the points and whether the user changed them.
struct CalibrationTable {
    std::vector<store::CalibrationPoint> points;
    bool modified = false;
};

struct EditorSensorRow {
    std::string typeName;      // the drop-down's text
    std::string serialCell;    // as shown: six digits
    std::string passwordCell;  // "********" once entered
    std::string dataCode;      // of the type
    std::string password;      // as entered
    std::string serial;        // as accepted, plain decimal
    std::string name;
    std::string loadedDataCode;  // editing: when loaded
    std::string loadedSerial;
    CalibrationTable calibration;

    bool hasCalibration() const;  // fuel sensors have the "Настройка" button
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

// A choice of the report row's source list.
struct ReportSource {
    std::string text;
    std::string serial;  // "0" for a virtual channel
    std::string virtId;  // "0" for a sensor
};

class ObjectEditorModel {
  public:
    // Add mode when `editRow` is empty; else the object at that index of `objects` is edited.
    ObjectEditorModel(store::DataPaths paths, store::ObjectList& objects, core::Prompt& prompt,
                      std::optional<size_t> editRow = {});

    // Fills the grids: the object's configuration when editing, a free name when adding. False
    // after the store's message when the object cannot be loaded.
    bool Open();
    bool editing() const { return editRow_.has_value(); }
    std::string caption() const;

    // Colours of new channels: three random values (tests fix them).
    void SetColourSource(std::function<uint32_t()> random) { random_ = std::move(random); }

    // --- header ---
    const std::string& name() const { return name_; }
    int channel() const { return channel_; }
    EditorParts SetName(const std::string& name);
    EditorParts SetChannel(int channel);
    // The password note, empty when hidden.
    std::string passwordNote() const;

    // --- sensors ---
    const std::vector<EditorSensorRow>& sensors() const { return sensors_; }
    EditorParts AddSensor();
    // Typing in a cell: a text too long or not a number loses its last character, with the
    // message. Returns the text the cell keeps.
    std::string TypedSerial(const std::string& text);
    std::string TypedPassword(const std::string& text);
    std::string TypedName(const std::string& text);
    // Leaving an edited cell.
    EditorParts CommitSerial(size_t row, const std::string& text);
    EditorParts CommitPassword(size_t row, const std::string& text);
    EditorParts CommitName(size_t row, const std::string& text);
    EditorParts ChooseType(size_t row, const std::string& typeName);
    // "Настройка": the caption of the calibration editor for the row, or nullopt after a message.
    std::optional<std::string> CalibrationCaption(size_t row);
    CalibrationTable& calibration(size_t row) { return sensors_.at(row).calibration; }
    // The calibration editor stored a changed table.
    EditorParts CalibrationChanged(size_t row);
    EditorParts RemoveSensor(std::optional<size_t> row);
    // Leaving the sensor page: false after a message when the last row is incomplete.
    bool MayLeaveSensors();
    EditorParts ShowPage(EditorPage page);
    EditorPage page() const { return page_; }

    // --- virtual sensors ---
    const std::vector<EditorVirtualRow>& virtualSensors() const { return virtual_; }
    std::vector<EditorVirtualRow>& virtualSensors() { return virtual_; }
    // The three buttons: more than one sensor of a combinable kind.
    bool virtualButtonsEnabled() const;
    // "Создать" / "Редактировать": may the virtual sensor editor open (messages otherwise).
    bool MayCreateVirtual();
    bool MayEditVirtual(std::optional<size_t> row);
    EditorParts RemoveVirtual(std::optional<size_t> row);
    // What the virtual sensor editor does to the lists.
    EditorParts VirtualAdded(EditorVirtualRow row);
    EditorParts VirtualEdited(size_t row, EditorVirtualRow changed);
    // The next id of a virtual sensor, of a channel: above the database's and the grid's; nullopt
    // after a message when the database fails.
    std::optional<int64_t> NextVirtualId(const char* failureCode);
    std::optional<int64_t> NextChannelId(const char* failureCode);
    uint32_t RandomColour();

    // --- channels ---
    const std::vector<EditorChannelRow>& channels() const { return channels_; }
    std::vector<EditorChannelRow>& channels() { return channels_; }
    EditorParts CommitChannelName(size_t row, const std::string& name);
    EditorParts SetChannelGraph(size_t row, bool graph);
    EditorParts SetChannelColour(size_t row, uint32_t rgb);

    // --- reports ---
    const std::vector<EditorReportRow>& reports() const { return reports_; }
    // The menu of "Добавить отчет": the report kinds that fit the object's sensors.
    std::vector<std::string> ReportMenu() const;
    EditorParts AddReport(const std::string& name);
    std::vector<ReportSource> ReportSources(size_t row) const;
    EditorParts ChooseReportSource(size_t row, const ReportSource& source);
    EditorParts RemoveReport(std::optional<size_t> row);

    // --- settings ---
    const store::DraftThresholds& thresholds() const { return thresholds_; }
    bool fuelSettingsEnabled() const;
    bool passengerSettingsEnabled() const;
    // A threshold field: digits only, at most four (two for the minutes).
    EditorParts SetThreshold(std::string store::DraftThresholds::*field, const std::string& text);
    // "По умолчанию": the default numbers. The choice of rules stays: it is made to keep the
    // object's past reports as they were, not to tune the numbers.
    EditorParts DefaultThresholds();
    // "Поиск сливов и заправок".
    analysis::FuelEventRules fuelEventRules() const;
    EditorParts SetFuelEventRules(analysis::FuelEventRules rules);
    // A template file: false after the message. A template carries numbers only; the object
    // keeps its rules.
    bool SaveTemplate(const std::filesystem::path& file);
    EditorParts LoadTemplate(const std::filesystem::path& file);

    // --- closing ---
    // "OK": the checks, the questions and the store. kClose | kSaved when stored.
    EditorParts Ok();
    // Closing without "OK": Yes runs "OK", No closes, Cancel stays.
    EditorParts Close();
    bool changed() const;
    bool saved() const { return saved_; }
    // The row of the object in the list after a successful "OK".
    std::optional<size_t> storedRow() const { return storedRow_; }

    // The draft "OK" hands to the store.
    store::ObjectDraft Draft() const;

  private:
    std::string TypedDigits(const std::string& text, size_t maxDigits, const char* field);
    EditorParts RemoveSensorLinks(const std::string& serial);
    void RefillChannels();
    bool SensorNameTaken(const std::string& name, size_t except) const;
    std::string SensorIdentifier(const EditorSensorRow& row) const;
    bool HasSensorOf(const std::function<bool(int)>& kind) const;

    store::DataPaths paths_;
    store::ObjectList& objects_;
    core::Prompt& prompt_;
    std::optional<size_t> editRow_;
    std::function<uint32_t()> random_;

    std::string name_;
    int channel_ = 1;
    std::vector<EditorSensorRow> sensors_;
    std::vector<EditorVirtualRow> virtual_;
    std::vector<EditorChannelRow> channels_;
    std::vector<EditorReportRow> reports_;
    store::DraftThresholds thresholds_;
    std::vector<std::string> removedFiles_;
    EditorPage page_ = EditorPage::kSensors;
    store::DraftChanges flags_;
    bool saved_ = false;
    std::optional<size_t> storedRow_;
};

}  // namespace tv::window
