#pragma once
// "Сводка по автопарку": the fleet overview's window over FleetWindowModel. The period, a build
// with its progress and a stop, the table sorted by a click on a column's header with the totals
// row below the objects; a double click on an object's row asks the main window to show that
// object's report for the same period; "Экспорт…" writes the overview to a workbook and
// "Печать…" prints it through the report's print dialog. The window is not modal: the main window
// stays usable. It is a window of its own (the main window closes it), sized to fit the screen.
#include <QDialog>

#include <cstdint>
#include <functional>

#include "core/prompt.h"
#include "core/settings.h"
#include "ui/editor_dialogs.h"
#include "ui/ui_calls.h"
#include "window/fleet_window_model.h"

class QAction;
class QDateTimeEdit;
class QLabel;
class QProgressBar;
class QPushButton;
class QTableWidget;

namespace tv::ui {

class FleetWindow : public QDialog {
    Q_OBJECT
  public:
    // `period` is the one the main window shows; `staleDays` the setting of days without a
    // reading after which a sensor is named. The build starts at once.
    // `prompt`, `files` and `settings` are the main window's: its messages, its file dialogs, and
    // the settings file the print dialog keeps its choices in.
    FleetWindow(const store::DataPaths& paths, const analysis::ReportPeriod& period, int staleDays,
                core::Prompt& prompt, EditorFiles files, core::SettingsFile& settings,
                QWidget* owner);
    ~FleetWindow() override;

    // A double click on an object's row: the object's ID and the period the rows were built for.
    std::function<void(int64_t objectId, const analysis::ReportPeriod& period)> openObject;

    window::FleetWindowModel& model() { return model_; }
    QDateTimeEdit *from, *to;
    QPushButton *build, *stop, *exportButton, *printButton;
    // The entries of "Экспорт…": "Excel (.xlsx)", "OpenDocument (.ods)".
    QAction *exportExcel, *exportCalc;
    QProgressBar* progress;
    QLabel* status;
    QTableWidget* table;

    // The save dialog for the target, then the export and its result told.
    void exportPressed(exchange::ExportTarget target);
    // The print dialog over the overview's pages.
    void printPressed();

  private:
    // Within the available part of the owner's screen, over the owner.
    void fitToScreen(QWidget* owner);
    void startPressed();
    void refresh();
    void fillTable();

    // Declared before the model: the model's worker ends before the calls it posts to go.
    UiCalls calls_;
    window::FleetWindowModel model_;
    int staleDays_;
    core::Prompt& prompt_;
    EditorFiles files_;
    core::SettingsFile& settings_;
    QString exportFolder_;
};

}  // namespace tv::ui
