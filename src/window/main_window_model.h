#pragma once
// The main window without its controls. Its parts each keep one concern: the object list
// (ObjectListModel), the period and the report of the shown object with its chart
// (MainWindowReport, over PeriodModel and ShownReport), the reading with its reader, its progress
// on the lists and the drains it found (MainWindowReading), the automatic reading and the close
// countdown (AutoReading), the administrator (AdminAccess), the help (HelpModel) and the
// program's own services: autostart, update, restart (ProgramServices). This model ties them
// together: showing an object, deleting, what a reading does to the shown object, the settings,
// start and end.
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
#include "radio/scan.h"
#include "store/paths.h"
#include "window/admin_access.h"
#include "window/auto_reading.h"
#include "window/changes.h"
#include "window/help_model.h"
#include "window/lifecycle.h"
#include "window/main_window_reading.h"
#include "window/main_window_report.h"
#include "window/object_list_model.h"
#include "window/period.h"
#include "window/program_services.h"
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

class MainWindowModel : private ReadingWindow, private AutoReadingHost, private SettingsDialogHost {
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
    // The period and the report of the shown object, with the operations on them; its own
    // parts are at hand here too.
    const MainWindowReport& report() const { return view_; }
    MainWindowReport& report() { return view_; }
    const PeriodModel& period() const { return view_.period(); }
    const ShownReport& shownReport() const { return view_.shownReport(); }
    ShownReport& shownReport() { return view_.shownReport(); }
    const MainWindowReading& reading() const { return reading_; }
    MainWindowReading& reading() { return reading_; }
    AutoReading& automation() { return automation_; }
    const AutoReading& automation() const { return automation_; }
    AdminAccess& admin() { return admin_; }
    HelpModel& help() { return help_; }
    // The program itself: the system services that start it, the update, the restart.
    ProgramServices& program() { return program_; }
    const ProgramServices& program() const { return program_; }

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

    // --- settings ---
    // The settings dialog edits the program's settings block and tells the model through this.
    core::Settings& editableSettings() { return programSettings_; }
    SettingsDialogHost& settingsDialogHost() { return *this; }
    // After the settings dialog closed: what its "OK" changed.
    Changes takeChanges() { return take(); }

  private:
    // ReadingWindow: what a reading does to the shown object, on the window's thread.
    void selectReadObject(size_t object) override;
    void extendPeriod(size_t object, core::DateTime now) override;
    void clearReports() override;
    void reloadObject(size_t object) override;
    void readingFinished() override;
    Changes take() override {
        return std::exchange(pending_, Changes{}) | view_.takeChanges() | reading_.takeChanges();
    }
    // Sends what a worker's call changed to the window.
    void flush() override;

    // AutoReadingHost
    bool startAllObjectsReading() override;
    void automationChanged(Changes changes) override;
    // SettingsDialogHost
    void stopScheduler() override { automation_.stopScheduler(); }
    void scheduleChanged() override { mark(automation_.settingsSaved()); }

    void mark(Changes c) { pending_ |= c; }

    // The private halves of operations: they change and mark, the operations take the changes.
    void showObject(size_t index, bool restoreView, bool removeBars);
    void showSelectedAfterDelete(size_t deletedIndex);
    void clearSelection();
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
    MainWindowReport view_;
    AdminAccess admin_;
    HelpModel help_;
    AutoReading automation_;
    ProgramServices program_;

    // Declared last: its threads end before anything they report to goes.
    MainWindowReading reading_;
};

}  // namespace tv::window
