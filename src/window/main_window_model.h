#pragma once
// The main window without its controls: the object list with its status texts, the sensor list
// with the progress of a reading, the period choice and pickers, the administrator unlock, the
// report and chart of the shown object, the state of the toolbar buttons, and the reading itself:
// the model owns the reader scan, the reading controller and the reading's options.
//
// The Qt window shows this model and forwards the user's actions to it. Every operation returns
// what it changed; the window applies that in one refresh. Whatever changes on a worker thread
// (a reading's notifications, the reader scan) is run on the window's thread through
// WindowThread, and what it changed reaches the window through MainWindowHost::Refresh.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/datetime.h"
#include "core/prompt.h"
#include "core/settings.h"
#include "radio/link.h"
#include "radio/scan.h"
#include "reading/controller.h"
#include "report/report_assembly.h"
#include "store/objects.h"
#include "store/paths.h"
#include "window/auto_reading.h"
#include "window/changes.h"
#include "window/chart_view_model.h"
#include "window/lifecycle.h"
#include "window/period.h"
#include "window/reading_relay.h"
#include "window/settings_dialog_model.h"
#include "window/window_thread.h"

namespace tv::window {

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

// What the last report rebuild was asked to do.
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
    // What a worker thread's notification changed, on the window's thread.
    virtual void Refresh(Changes changes) = 0;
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

// Shown where the report tabs were when they have nothing to show.
inline constexpr const char* kNoReportData = "Нет данных за выбранный период";
inline constexpr const char* kReadingFailedNoData =
    "Считывание объекта завершилось с ошибкой.\nДанных за выбранный период нет.";
inline constexpr const char* kReadingInProgress = "Идёт считывание…";
std::string ReportFailureText(int result);

class MainWindowModel : public reading::ReadingObserver,
                        public reading::ReadingHost,
                        private radio::ReaderObserver,
                        private AutoReadingHost,
                        private SettingsDialogHost {
  public:
    MainWindowModel(store::DataPaths paths, core::Prompt& prompt, MainWindowHost& host,
                    WindowThread& thread,
                    radio::ReaderScan::PortLister ports = radio::SurveySerialPorts);
    ~MainWindowModel() override;

    const store::DataPaths& paths() const { return paths_; }
    core::SettingsFile& settings() { return settings_; }
    // The clock of the period presets (tests fix it).
    void SetClock(std::function<core::DateTime()> now) { now_ = std::move(now); }
    core::DateTime Now() const { return now_(); }

    // --- start and end ---
    // The second half of the program's start: the settings, the period choice, the objects with
    // the first one shown, the reader scan, the first journal entry.
    Changes Start();
    const MainWindowSettings& windowSettings() const { return windowSettings_; }
    const core::Settings& programSettings() const { return programSettings_; }
    // The end of the run: the bars go, the periods and the window's settings are saved, the
    // workers end, the reader is left as the scan last found it, the last journal entry.
    void ShutDown(const WindowPlacement& placement, const LayoutRatios& ratios);
    // Ends the reader scan and a running reading; nothing waits for the window afterwards.
    void StopWorkers();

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
    Changes SelectObject(int row, bool windowVisible = true);
    // A click on the status column opens the journal of that object instead of selecting it.
    Changes ClickStatusCell(int row);
    // Object number → name, for the journal viewer.
    std::map<std::string, std::string> objectNames() const;
    // After a restore: the object list loaded again from the main database and its first object
    // shown; false (after "Невозможно загрузить базу данных") when it cannot be loaded.
    bool ReloadObjects();
    // The object editor stored the object: the next selection of its row loads it afresh.
    void SetForceReload() { forceReload_ = true; }
    // The object editor stored the object at 0-based `index` of objects(): a new one (appended
    // by the store) gets its row, the last ten days as its period and is shown; an edited one is
    // shown afresh.
    Changes ObjectStored(size_t index, bool added);

    // --- sensors ---
    const std::vector<SensorRow>& sensors() const { return sensors_; }
    std::optional<reading::SensorBar> headerBar() const { return headerBar_; }
    Changes SetSensors(std::vector<SensorRow> rows);
    // Removes the progress bars and shows every identifier again.
    Changes RestoreSensorNames();
    // The hint of the identifier cell: the last status text when it does not fit the cell.
    std::string SensorHint(size_t sensor, bool textWiderThanCell) const;

    // --- period ---
    int periodChoice() const { return periodChoice_; }
    core::DateTime periodStart() const { return start_; }
    core::DateTime periodEnd() const { return end_; }
    bool pickersEnabled() const { return periodChoice_ == kPeriodFree; }
    // At start-up, from the settings; nothing is rebuilt.
    void SetInitialPeriodChoice(int choice, core::DateTime now);
    Changes ChangePeriodChoice(int choice, core::DateTime now);
    // The user set a picker. A value past the other picker is refused with a warning and the
    // picker is put back: the changes then hold no report.
    Changes ChangeStartPicker(core::DateTime value);
    Changes ChangeEndPicker(core::DateTime value);
    // The drop-down calendar of a picker closed: a correction made while it was open is made
    // once more (the calendar may have set its value again).
    Changes PickerCalendarClosed(bool startPicker);

    // --- administrator, delete, print, help ---
    bool adminUnlocked() const { return adminUnlocked_; }
    bool RequestAdminUnlock(AdminAction action, PasswordInput& input);
    // The delete flow after the password: question, store, new selection. Nothing changed when
    // the object stayed.
    Changes DeleteSelectedObject();
    // Print: true when the print preview may open (messages otherwise).
    bool MayPrint(bool anyReportTabVisible);
    // The first help file that exists, nullopt when none.
    std::optional<std::filesystem::path> HelpFile() const;
    // The help file to open; when there is none, says so.
    std::optional<std::filesystem::path> Help();
    // The desktop has no program that opens the help file: says so, and where the file is.
    void HelpNotOpened(const std::filesystem::path& file);

    // --- report and chart ---
    const report::ObjectReport& report() const { return report_; }
    report::ObjectReport& report() { return report_; }
    // What the report area says instead of the tabs: a failed rebuild, a failed reading, no data;
    // empty while tabs are shown.
    std::string reportNote() const;
    // How the last rebuild went: the request and the assembly's result, and how many there were.
    const std::optional<RebuildRequest>& lastRebuild() const { return lastRebuild_; }
    int lastRebuildResult() const { return lastRebuildResult_; }
    size_t rebuildCount() const { return rebuildCount_; }
    // Empties the report grids and the chart.
    Changes ClearReportView();
    // The user chose a report tab: it stays chosen when the report is built again.
    Changes ActivateReportTab(analysis::ReportTab tab);
    ChartViewModel& chart() { return chart_; }
    const ChartViewModel& chart() const { return chart_; }
    bool legendVisible() const { return chart_.legendVisible(); }
    bool pointsShown() const { return chart_.pointsShown(); }
    bool noChartData() const { return chart_.noData(); }
    void SetNoChartData(bool none) { chart_.SetNoData(none); }
    void SetChartOptions(bool legend, bool points) { chart_.SetOptions(legend, points); }
    // "Отображать легенду": refused with a message when no data is on the chart.
    Changes ToggleLegend();
    Changes TogglePoints();
    // The legend's check boxes changed: every series whose check differs from its stored
    // visibility stores it, and the value axis fits the checked series.
    Changes LegendChecksChanged();
    // A report cell's moment is shown on the chart.
    Changes ShowMomentOnChart(const std::string& cellText);
    // "Задать как начальную дату" / "… конечную дату": as if the picker had been set to the
    // clicked moment.
    Changes TakeClickedMoment(bool asStart);
    // The view of the chart remembered for the object at 0-based index; the shown object's is
    // the chart's current view.
    ChartViewSlot chartView(size_t object) const;

    // --- reading ---
    ReadingButtons readingButtons() const;
    bool reading() const { return reading_; }
    bool readingRunning() const;
    // Starts a reading of the selected or of all objects; while one runs, stops it.
    Changes ReadPressed(bool allObjects);
    bool readerPresent() const { return readerPresent_; }
    // The link and the scan, for the reader window: it pauses the scan while it is open.
    radio::RadioLink& readerLink() { return link_; }
    radio::ReaderScan* readerScan() { return scan_.get(); }
    // The reader label: three blanks, the status text, two blanks.
    std::string readerLabel() const { return "   " + readerText_ + "  "; }
    Changes SetReaderState(bool present, const std::string& text);
    // The automatic reading holds the buttons back while it is pending.
    void SetAutoReadingPending(bool pending) { autoReadingPending_ = pending; }
    bool autoReadingPending() const { return autoReadingPending_ || automation_.pending(); }

    // --- automatic reading and settings ---
    AutoReading& automation() { return automation_; }
    const AutoReading& automation() const { return automation_; }
    // Once the window is shown: the countdown to the next automatic reading begins.
    Changes StartAutomation();
    // The settings dialog edits the program's settings block and tells the model through this.
    core::Settings& editableSettings() { return programSettings_; }
    SettingsDialogHost& settingsDialogHost() { return *this; }
    // After the settings dialog closed: what its "OK" changed.
    Changes TakeChanges() { return Take(); }
    // What a reading needs of each object, in list order.
    std::vector<reading::ReadingObject> ReadingObjects() const;
    // The search animation: a one-second timer while searching.
    bool searchAnimation() const { return searchAnimation_; }
    Changes AdvanceSearchAnimation();

    // What the reading controller notifies: the relay that runs each notification below on the
    // window's thread and hands what it changed to MainWindowHost::Refresh.
    reading::ReadingObserver& readingObserver() { return relay_; }

    // ReadingObserver: the reading's notifications, run on the window's thread by the relay.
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

    // ReadingHost: on the window's thread, except OnReadingThreadEnded.
    void OnReadingThreadEnded() override;
    void ShowMessage(const std::string& caption, const std::string& text, bool error) override;
    void SetReadingMode(bool reading, bool allObjects) override;
    // An all-objects reading moved on to this object: its sensors are shown.
    void SelectObject(size_t object) override;
    // The object's own period end moves to `now` after a reading (free period only).
    void ExtendPeriod(size_t object, core::DateTime now) override;
    void ClearReports() override;
    // After a reading: the object's report is built again with the new data.
    void ReloadObject(size_t object) override;
    // The reading is over: the shown object's report is built again unless a reload already
    // did, keeping the reading's bars.
    void ReadingFinished(reading::ReadingResult last) override;

    // --- shutdown ---
    // SaveObjectPeriods; "666666" when it fails.
    void SavePeriods();

  private:
    // ReaderObserver: from the scan thread.
    void OnReaderState(bool present, const std::string& statusText) override;
    // AutoReadingHost
    bool StartAllObjectsReading() override;
    void AutomationChanged(Changes changes) override;
    // SettingsDialogHost
    void StopScheduler() override { automation_.StopScheduler(); }
    void ScheduleChanged() override { Mark(automation_.SettingsSaved()); }

    void Mark(Changes c) { pending_ |= c; }
    Changes Take() { return std::exchange(pending_, Changes{}); }
    // Sends what a worker's call changed to the window.
    void Flush();

    // The private halves of operations: they change and mark, the operations take the changes.
    void PutSensors(std::vector<SensorRow> rows);
    void RemoveBars();
    void ShowObject(size_t index, bool restoreView, bool removeBars);
    void PeriodFromObject(store::ObjectEntry& object);
    void ApplyPeriodChoiceToPickers(core::DateTime now);
    void WritePickersToRow();
    void Rebuild(bool objectChanged, bool restoreView, bool removeBars);
    void ClearReport();
    void PickerChanged(bool start, core::DateTime value);
    void ShowSelectedAfterDelete(size_t deletedIndex);
    void ClearSelection();
    void SaveShownView();
    ChartViewSlot& viewSlot(size_t object);

    store::DataPaths paths_;
    core::SettingsFile settings_;
    std::function<core::DateTime()> now_ = core::Now;
    core::Prompt& prompt_;
    MainWindowHost& host_;
    WindowThread& thread_;
    Changes pending_;

    MainWindowSettings windowSettings_;
    core::Settings programSettings_;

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
    int reportObject_ = -1;       // the object the report was last built for, -1 when none
    bool reportCleared_ = false;  // emptied since it was built
    std::optional<RebuildRequest> lastRebuild_;
    int lastRebuildResult_ = 0;
    size_t rebuildCount_ = 0;
    ChartViewModel chart_;

    bool reading_ = false;
    bool readingAll_ = false;
    bool stopPressed_ = false;
    bool readerPresent_ = false;
    std::string readerText_ = radio::kNoReaderText;
    bool autoReadingPending_ = false;
    AutoReading automation_;

    // Declared last: their threads end before anything they report to goes.
    radio::RadioLink link_;
    ReadingRelay relay_;
    std::unique_ptr<radio::ReaderScan> scan_;
    std::unique_ptr<reading::ReadingController> controller_;
};

}  // namespace tv::window
