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
        // width, includes what the splitter's handles and the window's frame take.
        const int handles = 2 * upperSplitter_->handleWidth() + (w - upperWidth);
        const window::PanelSizes p = window::PanelsFor(
            w, h, ratios_,
            {upperSplitter_->widget(0)->minimumWidth(), sensors_->neededWidth() + handles});
        upperSplitter_->setSizes({p.objectsWidth,
                                  std::max(1, upperWidth - p.objectsWidth - p.periodWidth),
                                  p.periodWidth});
        mainSplitter_->setSizes(
            {p.upperHeight, std::max(1, mainSplitter_->height() - p.upperHeight)});
        const QList<int> top = upperSplitter_->sizes();
        const QList<int> main = mainSplitter_->sizes();
        // A period panel narrowed for the sensor list keeps its ratio: a larger window gives it
        // back its width.
        const bool periodGave = p.periodWidth < window::PanelsFor(w, h, ratios_).periodWidth;
        ratios_ = window::RatiosOf(w, h, {top[0], periodGave ? 0 : top[2], main[0]}, ratios_);
    }
    objects_->fitColumns();
    sensors_->fitColumns();
    reports_->fitColumns();
    periodPanel_->setMinimumWidth(static_cast<int>(0.25 * w));
    if (!isMinimized()) wasMaximized_ = isMaximized();
}

void MainWindow::splitterMoved() {
    const QList<int> top = upperSplitter_->sizes();
    const QList<int> main = mainSplitter_->sizes();
    ratios_ = window::RatiosOf(width(), height(), {top[0], top[2], main[0]}, ratios_);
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
