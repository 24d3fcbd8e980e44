#pragma once
// The main window: toolbar, menus, object list, sensor list, period choice and pickers, the report
// tabs and the chart, with the tray icon. It shows the MainWindowModel, which holds the rules, and
// runs the reader scan and the readings, whose notifications it carries onto its own thread.
#include <QMainWindow>
#include <QSystemTrayIcon>

#include <array>
#include <filesystem>
#include <memory>
#include <string>

#include "analysis/report_tabs.h"
#include "core/prompt.h"
#include "radio/link.h"
#include "radio/scan.h"
#include "reading/controller.h"
#include "ui/layout.h"
#include "ui/lifecycle.h"
#include "ui/main_window_model.h"
#include "ui/message_box_prompt.h"
#include "ui/ui_calls.h"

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
class ClickableLabel;

// "Tankview v." + the program version.
QString MainWindowCaption();

struct MainWindowOptions {
    std::filesystem::path programFolder;
    // Where the reader scan looks for readers (the machine's serial ports by default).
    radio::ReaderScan::PortLister ports = radio::SurveySerialPorts;
    // Message boxes by default; tests answer from a script.
    core::Prompt* prompt = nullptr;
    PasswordInput* password = nullptr;
};

class MainWindow : public QMainWindow,
                   private MainWindowHost,
                   private PasswordInput,
                   private reading::ReadingObserver,
                   private reading::ReadingHost,
                   private radio::ReaderObserver {
    Q_OBJECT
  public:
    explicit MainWindow(MainWindowOptions options, QWidget* parent = nullptr);
    ~MainWindow() override;

    // The second half of the start: settings, placement, periods, objects, reader scan, the
    // first journal entry, the tray. True when the window is to be shown (not only the tray).
    bool StartWork();

    MainWindowModel& model() { return model_; }
    ChartWidget* chart() const { return chart_; }
    QTableWidget* objectGrid() const { return objectGrid_; }
    QTableWidget* sensorGrid() const { return sensorGrid_; }
    QTableWidget* reportGrid(analysis::ReportTab tab) const;
    QTabWidget* reportTabs() const { return tabs_; }
    QComboBox* periodChoice() const { return periodCombo_; }
    QDateTimeEdit* startPicker() const { return startPicker_; }
    QDateTimeEdit* endPicker() const { return endPicker_; }
    QLabel* readerLabel() const;
    QAction* readOneAction() const { return readOne_; }
    QAction* readAllAction() const { return readAll_; }
    QAction* deleteAction() const { return delete_; }
    bool readingRunning() const;
    const LayoutRatios& ratios() const { return ratios_; }

    // The actions of the toolbar and the menus.
    void ReadPressed(bool allObjects);
    void DeletePressed();
    void PrintPressed();
    // The tray menu's "Закрыть": no question.
    void CloseFromTray();

  protected:
    void closeEvent(QCloseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void changeEvent(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;

  private:
    // MainWindowHost
    void ShowJournal(const JournalRequest& request) override;
    void ReportRebuilt(const RebuildRequest& request, int result) override;
    void ClearReportView() override;
    // PasswordInput
    std::optional<std::string> AskPassword(const std::string& caption,
                                           const std::string& prompt) override;
    // ReadingObserver: from the reading thread, shown on the window's thread.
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
    // ReadingHost: on the window's thread, except OnMajorEnded.
    void OnMajorEnded() override;
    void ShowMessage(const std::string& caption, const std::string& text, bool error) override;
    void SetReadingMode(bool reading, bool allObjects) override;
    void SelectObject(size_t object) override;
    void ExtendPeriod(size_t object, core::DateTime now) override;
    void ClearReports() override;
    void ReloadObject(size_t object) override;
    void ReadingFinished(reading::ReadingResult last) override;
    // ReaderObserver: from the scan thread.
    void OnReaderState(bool present, const std::string& statusText) override;

    void BuildActions();
    void BuildMenus();
    void BuildToolBar();
    void BuildPanels();
    void BuildTray();

    // Every thread's notification ends here, on the window's thread.
    void Notify(std::function<void()> change);
    void RefreshObjects();
    void RefreshSensors();
    void RefreshReport();
    void RefreshPeriod();
    void RefreshCommands();
    void RefreshReader();
    void RefreshChartActions();

    void ObjectCellClicked(int row, int column);
    void ReportCellDoubleClicked(analysis::ReportTab tab, int row, int column);
    void PickerEdited(bool start);
    void LegendToggled();
    void ToggleLegend();
    void TogglePoints();
    void NotYetAvailable(const char* what);
    void AdminThenNotYet(AdminAction action, const char* what);
    void ApplyLayout();
    void SplitterMoved();
    void RestoreFromTray();
    void ShutDown();
    void ShowAbout();

    MainWindowOptions options_;
    MessageBoxPrompt boxes_;
    core::Prompt& prompt_;
    MainWindowModel model_;
    UiCalls calls_;

    radio::RadioLink link_;
    std::unique_ptr<radio::ReaderScan> scan_;
    std::unique_ptr<reading::ReadingController> reading_;

    // Controls.
    QAction *add_{}, *delete_{}, *edit_{}, *settings_{}, *readOne_{}, *readAll_{}, *exit_{};
    QAction *exportExcel_{}, *exportCalc_{}, *print_{}, *journal_{}, *import_{}, *backup_{};
    QAction *legendMenu_{}, *pointsMenu_{}, *help_{}, *about_{}, *update_{};
    QAction *objectAdd_{}, *objectDelete_{}, *objectEdit_{};
    QMenu *fileMenu_{}, *chartMenu_{}, *toolsMenu_{}, *helpMenu_{};
    ClickableLabel* readerLabel_{};
    QLabel* nextReadingLabel_{};
    QTableWidget* objectGrid_{};
    QTableWidget* sensorGrid_{};
    ClickableLabel* sensorCaption_{};
    QComboBox* periodCombo_{};
    QDateTimeEdit* startPicker_{};
    QDateTimeEdit* endPicker_{};
    QLabel *periodCaption_{}, *fromLabel_{}, *toLabel_{};
    QWidget* periodPanel_{};
    QTabWidget* tabs_{};
    std::array<QTableWidget*, analysis::kReportTabCount> grids_{};
    ChartWidget* chart_{};
    QSplitter* upperSplitter_{};
    QSplitter* mainSplitter_{};
    QTimer* searchTimer_{};
    QTimer* pickerTimer_{};
    bool pickerStartPending_ = false, pickerEndPending_ = false;
    QSystemTrayIcon* tray_{};
    QMenu* trayMenu_{};

    // State.
    LayoutRatios ratios_;
    core::Settings programSettings_;
    bool resizeBlocked_ = true;
    bool wasMaximized_ = false;
    bool trayClose_ = false;
    bool shutDown_ = false;
    bool started_ = false;
    int hoveredStatusRow_ = 0;
};

}  // namespace tv::ui
