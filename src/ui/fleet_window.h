#pragma once
// "Сводка по автопарку": the fleet overview's window over FleetWindowModel. The period, a build
// with its progress and a stop, the table sorted by a click on a column's header with the totals
// row below the objects; a double click on an object's row asks the main window to show that
// object's report for the same period. The window is not modal: the main window stays usable.
#include <QDialog>

#include <cstdint>
#include <functional>

#include "ui/ui_calls.h"
#include "window/fleet_window_model.h"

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
    FleetWindow(const store::DataPaths& paths, const analysis::ReportPeriod& period, int staleDays,
                QWidget* parent);
    ~FleetWindow() override;

    // A double click on an object's row: the object's ID and the period the rows were built for.
    std::function<void(int64_t objectId, const analysis::ReportPeriod& period)> openObject;

    window::FleetWindowModel& model() { return model_; }
    QDateTimeEdit *from, *to;
    QPushButton *build, *stop;
    QProgressBar* progress;
    QLabel* status;
    QTableWidget* table;

  private:
    void startPressed();
    void refresh();
    void fillTable();

    // Declared before the model: the model's worker ends before the calls it posts to go.
    UiCalls calls_;
    window::FleetWindowModel model_;
    int staleDays_;
};

}  // namespace tv::ui
