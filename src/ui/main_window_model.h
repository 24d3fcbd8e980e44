#pragma once
// The main window without its controls: the object list with its status texts, the sensor list
// with the progress of a reading, the period choice and pickers, the administrator unlock, the
// report and chart of the shown object, and the state of the toolbar buttons. The Qt window shows
// this model and forwards the user's actions to it; the reading's notifications reach it on the
// window's thread.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/datetime.h"
#include "core/prompt.h"
#include "core/settings.h"
#include "reading/controller.h"
#include "report/report_assembly.h"
#include "store/objects.h"
#include "store/paths.h"
#include "ui/chart_view_model.h"
#include "ui/period.h"

namespace tv::ui {

// The status column of an object row. Until a reading or the journal says otherwise it invites
// to open the object's journal.
inline constexpr const char* kJournalStatusText = "Журнал";

struct ObjectRowState {
    std::string statusText = kJournalStatusText;
    uint8_t status = reading::kObjectNone;  // 1 read, 3 error, 4 critical, 5 stopped
};

// One row of the sensor list.
struct SensorRow {
    std::string serialText;  // six digits at least
    std::string alias;       // the identifier, restored from here after a reading
    std::string aliasShown;  // what the identifier cell shows now (the signal level while reading)
    std::string name;        // display name
    int code = 0;
    uint32_t serial = 0;
    std::optional<reading::SensorBar> bar;  // the progress bar over the identifier cell
    std::string lastStatus;                 // the last status text of a reading, for the hint
    std::string searchResult;
};

// The journal viewer opened from a status cell: that object's entries, errors or critical
// errors preset when the object's status says so.
struct JournalRequest {
    std::string objectName;
    uint32_t objectId = 0;
    std::string typePreset;  // "2", "3" or empty
};

// What the report rebuild is asked to do.
struct RebuildRequest {
    size_t object = 0;
    bool objectChanged = false;  // refill the sensor list
    bool restoreView = false;    // the object's remembered chart view instead of the whole period
    bool removeBars = false;
};

// The window's services the model needs beyond its own state.
class MainWindowHost {
  public:
    virtual ~MainWindowHost() = default;
    // The journal viewer, modal; returns when it is closed.
    virtual void ShowJournal(const JournalRequest& request) = 0;
    // The report of the shown object was built afresh (or failed: `result` not 0); the grids and
    // the chart show it now.
    virtual void ReportRebuilt(const RebuildRequest& request, int result) = 0;
    // Empties the chart and the report grids.
    virtual void ClearReportView() = 0;
};

// The administrator password input box: nullopt when cancelled.
class PasswordInput {
  public:
    virtual ~PasswordInput() = default;
    virtual std::optional<std::string> AskPassword(const std::string& caption,
                                                   const std::string& prompt) = 0;
};

// Which action asks for the administrator: the settings have error codes of their own.
enum class AdminAction { kObjects, kSettings };

// The toolbar's two reading buttons.
struct ReadingButtons {
    bool oneEnabled = false;
    bool allEnabled = false;
    bool oneIsStop = false;  // the pressed button stops the reading
    bool allIsStop = false;
    std::string oneHint = "Считать с выбранного объекта";
    std::string allHint = "Считать со всех объектов";
};

class MainWindowModel : public reading::ReadingObserver {
  public:
    MainWindowModel(store::DataPaths paths, core::Prompt& prompt, MainWindowHost& host);

    const store::DataPaths& paths() const { return paths_; }
    core::SettingsFile& settings() { return settings_; }
    // The clock of the period presets (tests fix it).
    void SetClock(std::function<core::DateTime()> now) { now_ = std::move(now); }
    core::DateTime Now() const { return now_(); }

    // --- objects ---
    // LoadObjects at start-up: on failure "Невозможно загрузить базу данных" and an empty list.
    bool LoadObjectList();
    const store::ObjectList& objects() const { return objects_; }
    store::ObjectList& objects() { return objects_; }
    const std::vector<ObjectRowState>& objectRows() const { return rows_; }
    // 0-based index of the shown object, -1 when none.
    int selected() const { return selected_; }
    bool hasObjects() const { return !objects_.empty(); }

    // Shows the object of the 1-based grid row (the header is row 0). windowVisible: false while
    // the program is starting, when no remembered chart view is restored.
    void SelectObject(int row, bool windowVisible = true);
    // A click on the status column opens the journal of that object instead of selecting it.
    void ClickStatusCell(int row);
    // The object editor stored the object: the next selection of its row loads it afresh.
    void SetForceReload() { forceReload_ = true; }

    // --- sensors ---
    const std::vector<SensorRow>& sensors() const { return sensors_; }
    std::optional<reading::SensorBar> headerBar() const { return headerBar_; }
    void SetSensors(std::vector<SensorRow> rows);
    // Removes the progress bars and shows every identifier again.
    void RestoreSensorNames();
    // The hint of the identifier cell: the last status text when it does not fit the cell.
    std::string SensorHint(size_t sensor, bool textWiderThanCell) const;

    // --- period ---
    int periodChoice() const { return periodChoice_; }
    core::DateTime periodStart() const { return start_; }
    core::DateTime periodEnd() const { return end_; }
    bool pickersEnabled() const { return periodChoice_ == kPeriodFree; }
    // At start-up, from the settings; nothing is rebuilt.
    void SetInitialPeriodChoice(int choice, core::DateTime now);
    void ChangePeriodChoice(int choice, core::DateTime now);
    // The user set a picker. False when the value was refused (the picker was put back).
    bool ChangeStartPicker(core::DateTime value);
    bool ChangeEndPicker(core::DateTime value);
    // The drop-down calendar of a picker closed: a correction made while it was open is made
    // once more (the calendar may have set its value again).
    void PickerCalendarClosed(bool startPicker);
    // The object's own period end moves to `now` after a reading (free period only).
    void ExtendPeriod(size_t object, core::DateTime now);
    // After a reading: the object's report is built again with the new data.
    void ReloadObject(size_t object);
    // The reading is over: a report it emptied and nothing rebuilt (a failed reading) is shown
    // again, keeping the reading's bars.
    void ReshowAfterReading();
    // An all-objects reading moved on to this object: its sensors are shown.
    void ShowObjectForReading(size_t object);

    // --- administrator, delete, print, help ---
    bool adminUnlocked() const { return adminUnlocked_; }
    bool RequestAdminUnlock(AdminAction action, PasswordInput& input);
    // The delete flow after the password: question, store, new selection. True when deleted.
    bool DeleteSelectedObject();
    // Print: true when the print preview may open (messages otherwise).
    bool MayPrint(bool anyReportTabVisible);
    // The first help file that exists, nullopt when none.
    std::optional<std::filesystem::path> HelpFile() const;

    // --- report and chart ---
    const report::ObjectReport& report() const { return report_; }
    report::ObjectReport& report() { return report_; }
    // Empties the report grids and the chart (the window's part is the host's).
    void ClearReportView();
    ChartViewModel& chart() { return chart_; }
    const ChartViewModel& chart() const { return chart_; }
    bool legendVisible() const { return legendVisible_; }
    bool pointsShown() const { return pointsShown_; }
    bool noChartData() const { return noChartData_; }
    void SetNoChartData(bool none) { noChartData_ = none; }
    void SetChartOptions(bool legend, bool points) {
        legendVisible_ = legend, pointsShown_ = points;
    }
    // "Отображать легенду": refused with a message when no data is on the chart.
    bool ToggleLegend();
    void TogglePoints();
    // The legend's check boxes changed: every series whose check differs from its stored
    // visibility stores it, and the value axis fits the checked series.
    void LegendChecksChanged();
    // "Задать как начальную дату" / "… конечную дату".
    bool TakeClickedMoment(bool asStart);
    // The view of the chart remembered for the object at 0-based index; the chart keeps it up
    // to date after every drawing.
    ChartViewSlot& chartView(size_t object);
    void RememberChartView();

    // --- reading ---
    ReadingButtons readingButtons() const;
    bool reading() const { return reading_; }
    // Pressing a reading button while a reading runs stops it.
    void SetReadingMode(bool reading, bool allObjects);
    void StopPressed() { stopPressed_ = true; }
    bool readerPresent() const { return readerPresent_; }
    // The reader label: three blanks, the status text, two blanks.
    std::string readerLabel() const { return "   " + readerText_ + "  "; }
    void SetReaderState(bool present, const std::string& text);
    // The automatic reading holds the buttons back while it is pending.
    void SetAutoReadingPending(bool pending) { autoReadingPending_ = pending; }
    // What a reading needs of each object, in list order.
    std::vector<reading::ReadingObject> ReadingObjects() const;
    // The search animation: a one-second timer while searching.
    bool searchAnimation() const { return searchAnimation_; }
    void AdvanceSearchAnimation();

    // Notifications of the reading, on the window's thread.
    void OnReadingStart() override;
    void OnAllObjectsWaiting() override;
    void OnAllSensorBars(const reading::SensorBar& bar) override;
    void OnSearchAnimation(bool running) override;
    void OnObjectStatusText(size_t object, const std::string& text) override;
    void OnSearchResults(const std::vector<reading::SearchOutcome>& results) override;
    void OnSignalLevel(size_t sensor, uint8_t level) override;
    void OnSensorBar(std::optional<size_t> sensor, const reading::SensorBar& bar) override;
    void OnAliasRestored(size_t sensor, const std::string& alias) override;
    void OnObjectState(size_t object, uint8_t state) override;
    void OnLastDataTime(size_t object, core::DateTime t) override;

    // --- shutdown ---
    // SaveObjectPeriods; "666666" when it fails.
    void SavePeriods();

  private:
    void ApplyPeriodChoiceToPickers(core::DateTime now);
    void WritePickersToRow();
    void Rebuild(bool objectChanged, bool restoreView, bool removeBars);
    bool PickerChanged(bool start, core::DateTime value);
    void ShowSelectedAfterDelete(size_t deletedIndex);
    void ClearSelection();

    store::DataPaths paths_;
    core::SettingsFile settings_;
    std::function<core::DateTime()> now_ = core::Now;
    core::Prompt& prompt_;
    MainWindowHost& host_;

    store::ObjectList objects_;
    std::vector<ObjectRowState> rows_;
    std::vector<ChartViewSlot> chartViews_;  // per object row, the header row's first
    int selected_ = -1;
    bool forceReload_ = false;

    std::vector<SensorRow> sensors_;
    std::optional<reading::SensorBar> headerBar_;
    int searchCounter_ = 0;
    bool searchAnimation_ = false;

    int periodChoice_ = kPeriodDay;
    core::DateTime start_ = 0, end_ = 0;
    // A picker put back after a refused value, to be put back again when its calendar closes.
    std::optional<core::DateTime> startCorrection_, endCorrection_;

    bool adminUnlocked_ = false;

    report::ObjectReport report_;
    bool reportCleared_ = false;  // emptied since the last rebuild
    ChartViewModel chart_;
    bool legendVisible_ = false;
    bool pointsShown_ = false;
    bool noChartData_ = true;

    bool reading_ = false;
    bool readingAll_ = false;
    bool stopPressed_ = false;
    bool readerPresent_ = false;
    std::string readerText_ = "Радиосчитыватель не подключен";
    bool autoReadingPending_ = false;
};

}  // namespace tv::ui
