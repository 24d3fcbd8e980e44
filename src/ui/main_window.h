#pragma once
// The main window: toolbar, menus, object list, sensor list, period row, the report tabs and the
// chart, with the tray icon. It is a view of the MainWindowModel, which holds the rules and runs
// the reader scan and the readings: the user's actions go to the model, and what each one changed
// comes back to refresh, the one place that redraws.
#include <QMainWindow>
#include <QPointer>
#include <QSystemTrayIcon>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "analysis/report_tabs.h"
#include "core/prompt.h"
#include "ui/drains_panel.h"
#include "ui/editor_dialogs.h"
#include "ui/grid_delegates.h"
#include "ui/main_actions.h"
#include "ui/message_box_prompt.h"
#include "ui/object_list.h"
#include "ui/period_bar.h"
#include "ui/program_tray.h"
#include "ui/report_tabs_view.h"
#include "ui/sensor_panel.h"
#include "ui/ui_calls.h"
#include "window/changes.h"
#include "window/journal_viewer_model.h"
#include "window/layout.h"
#include "window/main_window_model.h"
#include "window/report_export.h"
#include "window/update_window_model.h"

class QAction;
class QComboBox;
class QDateTimeEdit;
class QLabel;
class QMenu;
class QSplitter;
class QTabWidget;
class QTableWidget;
class QTimer;

namespace tv::ui {

class ChartWidget;

// "Tankview v." + the program version.
QString MainWindowCaption();

struct MainWindowOptions {
    std::filesystem::path programFolder;
    // Where the reader scan looks for readers (the machine's serial ports by default).
    radio::ReaderScan::PortLister ports = radio::SurveySerialPorts;
    // Message boxes by default; tests answer from a script.
    core::Prompt* prompt = nullptr;
    window::PasswordInput* password = nullptr;
    // The executable that the autostart entry and the scheduler task start (this one's by
    // default), and what changes them (the crontab and the autostart folder by default).
    std::filesystem::path executable = {};
    platform::SystemAutomation* automation = nullptr;
    // One second of the close countdown (tests shorten it).
    int closeTickMs = 1000;
    // The editors' file dialogs and a look at the object editor before it runs (tests).
    decltype(EditorFiles::choose) files = {};
    std::function<void(QDialog&)> beforeEditor = {};
    // The update window and the reader window before they run (tests), the firmware file
    // dialog, and the restart after an update (the script in Tmp by default).
    std::function<void(QDialog&)> beforeUpdateDialog = {};
    std::function<QString()> chooseFirmware = {};
    window::ProgramServices::RestartRunner runRestart = {};
};

class CountdownWindow;
class FleetWindow;
class CloseWindow;

class MainWindow : public QMainWindow,
                   private window::MainWindowHost,
                   private window::PasswordInput {
    Q_OBJECT
  public:
    explicit MainWindow(MainWindowOptions options, QWidget* parent = nullptr);
    ~MainWindow() override;

    // The second half of the start: settings, placement, periods, objects, reader scan, the
    // first journal entry, the tray. True when the window is to be shown (not only the tray).
    bool startWork();

    window::MainWindowModel& model() { return model_; }
    ChartWidget* chart() const { return chart_; }
    QTableWidget* objectGrid() const { return objects_; }
    QTableWidget* sensorGrid() const { return sensors_->grid(); }
    QTableWidget* reportGrid(analysis::ReportTab tab) const { return reports_->grid(tab); }
    QTabWidget* reportTabs() const { return reports_->tabs(); }
    ReportTabsView* reportView() const { return reports_; }
    QComboBox* periodChoice() const { return period_->choice(); }
    QDateTimeEdit* startPicker() const { return period_->startPicker(); }
    // The fleet overview while it is open (a window of its own), else null.
    FleetWindow* fleetWindow() const;
    QDateTimeEdit* endPicker() const { return period_->endPicker(); }
    QLabel* readerLabel() const { return actions_->readerLabel; }
    const MainActions& actions() const { return *actions_; }
    QAction* readOneAction() const { return actions_->readOne; }
    QAction* readAllAction() const { return actions_->readAll; }
    QAction* deleteAction() const { return actions_->remove; }
    bool readingRunning() const { return model_.reading().readingRunning(); }
    const window::LayoutRatios& ratios() const { return ratios_; }

    // The actions of the toolbar and the menus.
    void readPressed(bool allObjects);
    void deletePressed();
    void printPressed();
    // "Excel (.xlsx)" and "OpenDocument (.ods)" of "Экспорт отчетов": the save dialog, the
    // export, its result.
    void exportPressed(exchange::ExportTarget target);
    // The tray menu's "Закрыть": no question.
    void closeFromTray();
    // "Общие настройки" after the administrator password.
    void settingsPressed();
    CountdownWindow* countdownWindow() const { return countdown_; }
    CloseWindow* closeWindow() const { return closeWindow_; }
    ProgramTray* tray() const { return tray_; }
    // "Проверить обновления": the update window with a check of its own.
    void updatePressed();
    // A click on the reader label while a reader is there.
    void readerLabelClicked();
    const update::RestartPlan& restartPlan() const { return model_.program().restartPlan(); }

  protected:
    void closeEvent(QCloseEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void changeEvent(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;

  private:
    // The least size that lets the whole window, its frame with it, fit the available screen.
    void fitMinimumSize();
    // MainWindowHost
    void showJournal(const window::JournalRequest& request) override;
    void refresh(window::Changes changes) override;
    // PasswordInput
    std::optional<std::string> askPassword(const std::string& caption,
                                           const std::string& prompt) override;

    void connectSignals();
    void connectPanels();
    void buildPanels();
    void openJournal(const window::JournalPresets& presets);
    void openImport();
    void openBackup();
    // "Сводка по автопарку": one window at a time, not modal, for the period shown.
    void openFleet();
    void openObjectEditor(bool edit);
    void applyLayout();
    // The sensor list under the object list, or beside it.
    void stackLists(bool stacked);
    void splitterMoved();
    void restoreFromTray();
    void shutDown();
    void showAutomation();
    // The new drains' panel, and their balloon while the window is in the tray.
    void showDrains();
    // The update window over a model that has checked or is checking.
    void openUpdateWindow(window::UpdateWindowModel& model);
    // With AutoUpdate on: a silent check, and the window only when it found an update.
    void startSilentUpdateCheck();

    MainWindowOptions options_;
    MessageBoxPrompt boxes_;
    core::Prompt& prompt_;
    UiCalls calls_;
    window::MainWindowModel model_;
    // The silent check at start-up; it posts to calls_, so it ends before them.
    std::unique_ptr<window::UpdateWindowModel> startupCheck_;
    bool updateDialogOpen_ = false;
    bool silentCheckDone_ = false;

    MainActions* actions_{};
    ObjectList* objects_{};
    SensorPanel* sensors_{};
    PeriodBar* period_{};
    ReportTabsView* reports_{};
    ChartWidget* chart_{};
    QWidget* objectsPanel_{};
    QWidget* periodPanel_{};
    // The upper panel: the lists (objects and sensors, side by side or stacked), then the period
    // panel with the report.
    QSplitter* upperSplitter_{};
    QSplitter* listsSplitter_{};
    QSplitter* mainSplitter_{};
    QTimer* searchTimer_{};
    ProgramTray* tray_{};
    DrainsPanel* drains_{};
    CountdownWindow* countdown_{};
    CloseWindow* closeWindow_{};
    QPointer<FleetWindow> fleet_;
    QTimer* closeTimer_{};
    bool settingsOpen_ = false;
    int printPage_ = 1;     // the page the print preview showed last
    QString exportFolder_;  // where the last export went; the save dialog starts there

    window::LayoutRatios ratios_;
    bool resizeBlocked_ = true;
    int sensorsNeed_ = 0;  // the sensor list's width for its columns, when last laid out
    bool wasMaximized_ = false;
    bool trayClose_ = false;
    bool shutDown_ = false;
    bool started_ = false;
};

}  // namespace tv::ui
