// The main window's windows of the whole fleet: the overview of every object, and the panel and
// the balloon of the drains the readings found.
#include <QSystemTrayIcon>

#include "ui/fleet_window.h"
#include "ui/main_window.h"
#include "ui/qt_convert.h"

namespace tv::ui {

void MainWindow::showDrains() {
    drains_->refresh(model_.reading().drains());
    // Never a box: the panel waits in the window, the balloon tells the tray.
    if (auto balloon = model_.reading().drains().takeBalloon(); balloon && tray_->isVisible())
        tray_->showMessage(QStringLiteral("Tankview"), Q(*balloon), QSystemTrayIcon::Warning,
                           model_.programSettings().baloonTimeOut * 1000);
}

FleetWindow* MainWindow::fleetWindow() const {
    return fleet_;
}

void MainWindow::openFleet() {
    if (fleet_) {
        fleet_->raise();
        fleet_->activateWindow();
        return;
    }
    const window::PeriodModel& period = model_.period();
    fleet_ = new FleetWindow(model_.paths(), {period.start(), period.end()},
                             model_.program().fleetStaleDays(), prompt_,
                             options_.files ? EditorFiles{options_.files} : DefaultEditorFiles(),
                             model_.settings(), this);
    fleet_->openObject = [this](int64_t objectId, const analysis::ReportPeriod& shown) {
        refresh(model_.showObjectForPeriod(objectId, shown));
        raise();
        activateWindow();
    };
    fleet_->show();
}

}  // namespace tv::ui
