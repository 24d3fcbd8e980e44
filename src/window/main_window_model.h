#pragma once
// The main window without its controls. Its parts each keep one concern: the object list
// (ObjectListModel), the period (PeriodModel), the reading as it shows on the lists
// (ReadingProgress), the report and chart of the shown object (ShownReport), the automatic
// reading and the close countdown (AutoReading), the administrator (AdminAccess) and the help
// (HelpModel). This model ties them together: showing an object, a period change that builds the
// report again, deleting, the reading itself (it owns the reader scan, the reading controller and
// the reading's options), the settings, start and end.
//
// The Qt window shows these models and forwards the user's actions to them. Every operation
// returns what it changed; the window applies that in one refresh. Whatever changes on a worker
// thread (a reading's notifications, the reader scan) is run on the window's thread through
// WindowThread, and what it changed reaches the window through MainWindowHost::refresh.
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "analysis/trips.h"
#include "core/datetime.h"
#include "core/prompt.h"
#include "core/settings.h"
#include "platform/automation.h"
#include "radio/link.h"
#include "radio/scan.h"
#include "reading/controller.h"
#include "store/paths.h"
#include "window/admin_access.h"
#include "window/auto_reading.h"
#include "window/changes.h"
#include "window/drains_notice.h"
#include "window/help_model.h"
#include "window/lifecycle.h"
#include "window/object_list_model.h"
#include "window/period.h"
#include "window/reader_window_model.h"
#include "window/reading_progress.h"
#include "window/reading_relay.h"
#include "window/settings_dialog_model.h"
#include "window/shown_report.h"
#include "window/update_window_model.h"
#include "window/window_thread.h"

namespace tv::window {

// The window's services the model needs beyond its own state.
class MainWindowHost {
  public:
    virtual ~MainWindowHost() = default;
    // The journal viewer, modal; returns when it is closed.
    virtual void showJournal(const JournalRequest& request) = 0;
    // What a worker thread's notification changed, on the window's thread.
    virtual void refresh(Changes changes) = 0;
};

class MainWindowModel : private reading::ReadingHost,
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
    void setClock(std::function<core::DateTime()> now) { now_ = std::move(now); }
    core::DateTime now() const { return now_(); }

    // --- the parts ---
    const ObjectListModel& objectList() const { return objects_; }
    ObjectListModel& objectList() { return objects_; }
    const PeriodModel& period() const { return period_; }
    const ReadingProgress& progress() const { return progress_; }
    ReadingProgress& progress() { return progress_; }
    const ShownReport& shownReport() const { return report_; }
    ShownReport& shownReport() { return report_; }
    AutoReading& automation() { return automation_; }
    const AutoReading& automation() const { return automation_; }
    AdminAccess& admin() { return admin_; }
    HelpModel& help() { return help_; }
    DrainsNotice& drains() { return drains_; }
    const DrainsNotice& drains() const { return drains_; }
    // The new drains' panel closed: its drains are not listed again (a message when the record
    // could not be written).
    Changes dismissDrains();

    // --- start and end ---
    // The second half of the program's start: the settings, the period choice, the objects with
    // the first one shown, the reader scan, the first journal entry.
    Changes start();
    const MainWindowSettings& windowSettings() const { return windowSettings_; }
    const core::Settings& programSettings() const { return programSettings_; }
    // The end of the run: the bars go, the periods and the window's settings are saved, the
    // workers end, the reader is left as the scan last found it, the last journal entry.
    void shutDown(const WindowPlacement& placement, const LayoutRatios& ratios);
    // Ends the reader scan and a running reading; nothing waits for the window afterwards.
    void stopWorkers();
    // Once the window is shown: the countdown to the next automatic reading begins.
    Changes startAutomation();
    // SaveObjectPeriods; "666666" when it fails.
    void savePeriods();

    // --- the program itself ---
    // The executable that the autostart entry, the scheduler task and the update concern (this
    // process's when empty), and what changes the crontab and the autostart folder (the
    // desktop's when null, made when first needed).
    void setProgram(std::filesystem::path executable, platform::SystemAutomation* automation);
    platform::SystemAutomation& systemAutomation();
    // What the update window checks: this program, its folder, and the update server that
    // Config.ini or the environment names.
    UpdateWindowModel::Options updateOptions() const;
    // Days without a reading after which the fleet overview warns of a sensor.
    int fleetStaleDays() const;
    // An update installed and waiting for the program to end.
    update::RestartPlan& restartPlan() { return restart_; }
    const update::RestartPlan& restartPlan() const { return restart_; }
    using RestartRunner = std::function<bool(const update::RestartPlan&)>;
    // The very last step, after shutDown: with an update waiting, the new executable is started
    // once this process is gone (by `run` when given). A failure goes to the journal.
    void restartIfPending(const RestartRunner& run = {});

    // --- objects ---
    // LoadObjects at start-up: on failure "Невозможно загрузить базу данных" and an empty list.
    bool loadObjectList();
    // Shows the object of the 1-based grid row (the header is row 0). windowVisible: false while
    // the program is starting, when no remembered chart view is restored.
    Changes selectObject(int row, bool windowVisible = true);
    // Another window asks for an object's report for a period (the fleet overview's double
    // click): the object of that ID is shown for the period, which becomes the free choice and
    // that object's own period. Nothing changes for an ID no longer in the list or an empty period.
    Changes showObjectForPeriod(int64_t objectId, const analysis::ReportPeriod& period);
    // A click on the status column opens the journal of that object instead of selecting it.
    Changes clickStatusCell(int row);
    // After a restore: the object list loaded again from the main database and its first object
    // shown; false (after "Невозможно загрузить базу данных") when it cannot be loaded.
    bool reloadObjects();
    // The object editor stored the object at 0-based `index` of the list: a new one (appended
    // by the store) gets its row, the last ten days as its period and is shown; an edited one is
    // shown afresh.
    Changes objectStored(size_t index, bool added);
    // The delete flow after the password: question, store, new selection. Nothing changed when
    // the object stayed.
    Changes deleteSelectedObject();
    // Print: true when the print preview may open (messages otherwise).
    bool mayPrint(bool anyReportTabVisible);

    // --- period ---
    // At start-up, from the settings; nothing is rebuilt.
    void setInitialPeriodChoice(int choice, core::DateTime now);
    Changes changePeriodChoice(int choice, core::DateTime now);
    // The user set a picker. A value past the other picker is refused with a warning and the
    // picker is put back: the changes then hold no report.
    Changes changeStartPicker(core::DateTime value);
    Changes changeEndPicker(core::DateTime value);
    Changes pickerCalendarClosed(bool startPicker);

    // --- report and chart ---
    // What the report area says instead of the tabs; empty while tabs are shown.
    std::string reportNote() const;
    Changes activateReportTab(analysis::ReportTab tab);
    // "Отображать легенду": refused with a message when no data is on the chart.
    Changes toggleLegend();
    Changes togglePoints();
    // The legend's check boxes changed: the shown object stores them, the value axis fits.
    Changes legendChecksChanged();
    // A report cell's moment is shown on the chart.
    Changes showMomentOnChart(const std::string& cellText);
    // "Задать как начальную дату" / "… конечную дату": as if the picker had been set to the
    // clicked moment.
    Changes takeClickedMoment(bool asStart);
    // The view of the chart remembered for the object at 0-based index; the shown object's is
    // the chart's current view.
    ChartViewSlot chartView(size_t object) const;

    // --- reading ---
    ReadingButtons readingButtons() const;
    bool readingRunning() const;
    // Starts a reading of the selected or of all objects; while one runs, stops it.
    Changes readPressed(bool allObjects);
    // The link and the scan, for the reader window: it pauses the scan while it is open.
    radio::RadioLink& readerLink() { return link_; }
    radio::ReaderScan* readerScan() { return scan_.get(); }
    // A click on the reader label: the reader window over the reader the scan found, or null
    // while there is no reader or a reading runs.
    std::unique_ptr<ReaderWindowModel> openReaderWindow();
    Changes setReaderState(bool present, const std::string& text);
    // The automatic reading holds the buttons back while it is pending.
    void setAutoReadingPending(bool pending) { autoReadingPending_ = pending; }
    bool autoReadingPending() const { return autoReadingPending_ || automation_.pending(); }
    // What a reading needs of each object, in list order.
    std::vector<reading::ReadingObject> readingObjects() const;
    // What the reading controller notifies: the relay that runs each notification on the
    // window's thread against the reading's progress and hands what it changed to
    // MainWindowHost::refresh.
    reading::ReadingObserver& readingObserver() { return relay_; }

    // --- settings ---
    // The settings dialog edits the program's settings block and tells the model through this.
    core::Settings& editableSettings() { return programSettings_; }
    SettingsDialogHost& settingsDialogHost() { return *this; }
    // After the settings dialog closed: what its "OK" changed.
    Changes takeChanges() { return take(); }

    // What the reading controller asks of the window (the tests call it as the controller does).
    reading::ReadingHost& readingHost() { return *this; }

  private:
    // ReadingHost: on the window's thread, except onReadingThreadEnded.
    void onReadingThreadEnded() override;
    void showMessage(const std::string& caption, const std::string& text, bool error) override;
    void setReadingMode(bool reading, bool allObjects) override;
    // An all-objects reading moved on to this object: its sensors are shown.
    void selectReadObject(size_t object) override;
    // The object's own period end moves to `now` after a reading (free period only).
    void extendPeriod(size_t object, core::DateTime now) override;
    void clearReports() override;
    // After a reading: the object's report is built again with the new data.
    void reloadObject(size_t object) override;
    // The reading is over: the shown object's report is built again unless a reload already
    // did, keeping the reading's bars.
    void readingFinished(reading::ReadingResult last) override;

    // ReaderObserver: from the scan thread.
    void onReaderState(bool present, const std::string& statusText) override;
    // AutoReadingHost
    bool startAllObjectsReading() override;
    void automationChanged(Changes changes) override;
    // SettingsDialogHost
    void stopScheduler() override { automation_.stopScheduler(); }
    void scheduleChanged() override { mark(automation_.settingsSaved()); }

    void mark(Changes c) { pending_ |= c; }
    Changes take() { return std::exchange(pending_, Changes{}) | progress_.takeChanges(); }
    // Sends what a worker's call changed to the window.
    void flush();

    // The private halves of operations: they change and mark, the operations take the changes.
    void showObject(size_t index, bool restoreView, bool removeBars);
    void showSelectedAfterDelete(size_t deletedIndex);
    void clearSelection();
    void periodFromObject(store::ObjectEntry& object);
    void showPeriodOnChart();
    void pickerChanged(bool start, core::DateTime value);
    void rebuild(bool objectChanged, bool restoreView, bool removeBars);
    void clearReport();
    int selected() const { return objects_.selected(); }

    store::DataPaths paths_;
    core::SettingsFile settings_;
    std::function<core::DateTime()> now_ = core::Now;
    core::Prompt& prompt_;
    MainWindowHost& host_;
    WindowThread& thread_;
    Changes pending_;

    MainWindowSettings windowSettings_;
    core::Settings programSettings_;

    ObjectListModel objects_;
    PeriodModel period_;
    ShownReport report_;
    AdminAccess admin_;
    HelpModel help_;
    ReadingProgress progress_;
    bool autoReadingPending_ = false;
    AutoReading automation_;
    std::filesystem::path executable_;
    platform::SystemAutomation* systemAutomation_ = nullptr;
    std::unique_ptr<platform::SystemAutomation> ownAutomation_;
    update::RestartPlan restart_;
    DrainsNotice drains_;

    // Declared last: their threads end before anything they report to goes.
    radio::RadioLink link_;
    ReadingRelay relay_;
    std::unique_ptr<radio::ReaderScan> scan_;
    std::unique_ptr<reading::ReadingController> controller_;
};

}  // namespace tv::window
