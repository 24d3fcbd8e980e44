// The main window's layout: its least size, the panels that follow the window's size in their
// ratios, the chart's hint that goes with the mouse, and the window going to the tray and back.
#include <QApplication>
#include <QSplitter>
#include <QTimer>

#include "ui/chart_widget.h"
#include "ui/dialog_place.h"
#include "ui/main_window.h"

namespace tv::ui {

void MainWindow::fitMinimumSize() {
    // Until the window manager has framed the window, its frame reads as none: the guess stands.
    window::FrameMargins margins = isVisible() ? FrameMarginsOf(this) : window::FrameMargins{};
    if (margins == window::FrameMargins{}) margins = window::kTypicalFrame;
    const window::WindowSize least = window::MinimumWindowSize(AvailableArea(this), margins);
    setMinimumSize(least.width, least.height);
}

void MainWindow::showEvent(QShowEvent* e) {
    QMainWindow::showEvent(e);
    // The window manager's frame is known once it has framed the window.
    QTimer::singleShot(500, this, [this] { fitMinimumSize(); });
}

bool MainWindow::eventFilter(QObject* watched, QEvent* e) {
    // The readout's hint goes as soon as the mouse is back over the lists.
    if (watched == upperSplitter_ && e->type() == QEvent::Enter) chart_->hideHint();
    return QMainWindow::eventFilter(watched, e);
}

void MainWindow::mousePressEvent(QMouseEvent* e) {
    chart_->hideHint();
    QMainWindow::mousePressEvent(e);
}

void MainWindow::resizeEvent(QResizeEvent* e) {
    QMainWindow::resizeEvent(e);
    applyLayout();
}

void MainWindow::applyLayout() {
    const int w = width(), h = height();
    if (!resizeBlocked_ && !window::BelowMinimumSize(w, h)) {
        const int upperWidth = upperSplitter_->width() > 0 ? upperSplitter_->width() : w;
        // The sensor list's columns are seen whole: its panel's need, counted in the window's
        // width, includes what the splitters' handles and the window's frame take.
        const int handles = 2 * upperSplitter_->handleWidth() + (w - upperWidth);
        const window::PanelSizes p = window::PanelsFor(
            w, h, ratios_, {objectsPanel_->minimumWidth(), sensors_->neededWidth() + handles});
        stackLists(p.listsStacked);
        const int lists = std::max(1, upperWidth - p.periodWidth);
        upperSplitter_->setSizes({lists, p.periodWidth});
        if (!p.listsStacked)
            listsSplitter_->setSizes({p.objectsWidth, std::max(1, lists - p.objectsWidth)});
        mainSplitter_->setSizes(
            {p.upperHeight, std::max(1, mainSplitter_->height() - p.upperHeight)});
        const QList<int> main = mainSplitter_->sizes();
        if (p.listsStacked) {
            // The stacked lists are as wide as they need: the width ratios are kept for a window
            // wide enough to have the lists side by side again.
            ratios_ = window::RatiosOf(w, h, {0, 0, main[0]}, ratios_);
        } else {
            // A period panel narrowed for the object list keeps its ratio: a larger window gives
            // it back its width.
            const bool periodGave = p.periodWidth < window::PanelsFor(w, h, ratios_).periodWidth;
            ratios_ = window::RatiosOf(
                w, h,
                {listsSplitter_->sizes()[0], periodGave ? 0 : upperSplitter_->sizes()[1], main[0]},
                ratios_);
        }
    }
    objects_->fitColumns();
    sensors_->fitColumns();
    reports_->fitColumns();
    periodPanel_->setMinimumWidth(static_cast<int>(0.25 * w));
    if (!isMinimized()) wasMaximized_ = isMaximized();
}

void MainWindow::stackLists(bool stacked) {
    const Qt::Orientation wanted = stacked ? Qt::Vertical : Qt::Horizontal;
    if (listsSplitter_->orientation() == wanted) return;
    listsSplitter_->setOrientation(wanted);
    // Stacked, the two lists share the upper panel's height evenly until the user moves them.
    if (stacked) listsSplitter_->setSizes({1000, 1000});
}

void MainWindow::splitterMoved() {
    const int upper = mainSplitter_->sizes()[0];
    // Stacked, only the upper panel's height is the user's: the lists keep the width they need.
    if (listsSplitter_->orientation() == Qt::Vertical)
        ratios_ = window::RatiosOf(width(), height(), {0, 0, upper}, ratios_);
    else
        ratios_ = window::RatiosOf(width(), height(),
                                   {listsSplitter_->sizes()[0], upperSplitter_->sizes()[1], upper},
                                   ratios_);
    applyLayout();
}

void MainWindow::changeEvent(QEvent* e) {
    QMainWindow::changeEvent(e);
    if (e->type() != QEvent::WindowStateChange) return;
    if (!isMinimized()) {
        wasMaximized_ = isMaximized();
        return;
    }
    if (model_.programSettings().useTray) {
        QTimer::singleShot(0, this, [this] {
            hide();
            tray_->show();
        });
    }
}

void MainWindow::restoreFromTray() {
    if (wasMaximized_)
        showMaximized();
    else
        showNormal();
    raise();
    activateWindow();
    tray_->hide();
    refresh(model_.automation().showWindowsAgain());
}

}  // namespace tv::ui
