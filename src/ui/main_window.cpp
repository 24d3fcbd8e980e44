/*
 * Builds the main window's panels and connects every control to one operation of
 * window::MainWindowModel; each operation returns the Changes it caused, and refresh updates only
 * the widgets those changes name. The constructor wires the model to prompt_, calls_ and the
 * window itself, then builds the actions, panels, tray, countdown windows and timers before any
 * signal is connected. startWork runs once after construction: it starts the model, places the
 * window and, 300 ms later, lays out the panels and starts automation. Closing, whether by the
 * window, the tray or an expired countdown, leads to shutDown, which runs once, saves placement
 * and ratios, stops timers and workers and may start a pending restart. Dialogs are run with exec
 * over models that live only for that call.
 */
#include "ui/main_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QInputDialog>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QSplitter>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include "core/journal.h"
#include "core/program_folder.h"
#include "core/version.h"
#include "ui/auto_reading_windows.h"
#include "ui/chart_widget.h"
#include "ui/dialog_place.h"
#include "ui/editor_dialogs.h"
#include "ui/exchange_dialogs.h"
#include "ui/fleet_window.h"
#include "ui/grid_delegates.h"
#include "ui/print_dialog.h"
#include "ui/qt_convert.h"
#include "ui/settings_dialog.h"
#include "ui/update_dialogs.h"
#include "window/report_export.h"

namespace tv::ui {
namespace {

using window::Change;
using window::Changes;

}  // namespace

// The window title: a fixed name followed by core::ProgramVersion.
QString MainWindowCaption() {
    return QStringLiteral("Tankview v.") + QString::fromStdString(core::ProgramVersion());
}

// prompt_ is the prompt from options_ when one is given, otherwise boxes_; the model receives that
// prompt, this window and calls_.
MainWindow::MainWindow(MainWindowOptions options, QWidget* parent)
    : QMainWindow(parent),
      options_(std::move(options)),
      boxes_(this),
      prompt_(options_.prompt ? *options_.prompt : boxes_),
      calls_(this),
      model_(store::DataPaths{options_.programFolder}, prompt_, *this, calls_, options_.ports) {
    model_.program().setProgram(options_.executable, options_.automation);
    setWindowTitle(MainWindowCaption());
    setWindowIcon(ProgramIcon());
    fitMinimumSize();
    // The window starts at its minimum size; startWork later places it as remembered.
    resize(minimumSize());
    actions_ = new MainActions(this);
    buildPanels();
    tray_ = new ProgramTray(this);
    searchTimer_ = new QTimer(this);
    // Each second while the search animation runs, advanceSearchAnimation moves it on; refresh
    // starts and stops this timer.
    searchTimer_->setInterval(1000);
    countdown_ = new CountdownWindow(this);
    closeWindow_ = new CloseWindow(this);
    closeTimer_ = new QTimer(this);
    // The close countdown ticks at the interval given in options_, each tick calling closeTick.
    closeTimer_->setInterval(options_.closeTickMs);
    // Connected only now, because the handlers reach the actions, panels, tray, timers and
    // countdown windows built above.
    connectSignals();
    connectPanels();
}

MainWindow::~MainWindow() {
    // The fleet overview is a window of its own; it goes with the main window.
    delete fleet_.data();
    // However the window ends, no worker may outlive it or wait for it.
    calls_.close();
    model_.stopWorkers();
}

// --- building ---

void MainWindow::buildPanels() {
    objectsPanel_ = new QWidget;
    auto* ol = new QVBoxLayout(objectsPanel_);
    ol->setContentsMargins(2, 2, 2, 2);
    ol->addWidget(new QLabel(QTranslate("Список объектов")));
    objects_ = new ObjectList;
    // The pop-up actions belong to the list widget itself, which is where the Delete shortcut of
    // objectRemove takes effect.
    objects_->addActions({actions_->objectAdd, actions_->objectRemove, actions_->objectEdit});
    ol->addWidget(objects_);
    objectsPanel_->setMinimumWidth(240);

    sensors_ = new SensorPanel;

    periodPanel_ = new QWidget;
    auto* pl = new QVBoxLayout(periodPanel_);
    pl->setContentsMargins(2, 2, 2, 2);
    drains_ = new DrainsPanel;
    pl->addWidget(drains_);
    period_ = new PeriodBar;
    pl->addWidget(period_);
    reports_ = new ReportTabsView;
    // Height the panel gains goes to the report, never to the drains' notice above it.
    pl->addWidget(reports_, 1);

    listsSplitter_ = new QSplitter(Qt::Horizontal);
    listsSplitter_->addWidget(objectsPanel_);
    listsSplitter_->addWidget(sensors_);
    // No splitter lets a panel be dragged down to nothing.
    listsSplitter_->setChildrenCollapsible(false);
    upperSplitter_ = new QSplitter(Qt::Horizontal);
    upperSplitter_->installEventFilter(this);
    upperSplitter_->addWidget(listsSplitter_);
    upperSplitter_->addWidget(periodPanel_);
    upperSplitter_->setChildrenCollapsible(false);

    // The chart draws the chart data that the model's shown report keeps.
    chart_ = new ChartWidget(model_.shownReport().chart());
    mainSplitter_ = new QSplitter(Qt::Vertical);
    mainSplitter_->addWidget(upperSplitter_);
    mainSplitter_->addWidget(chart_);
    mainSplitter_->setChildrenCollapsible(false);
    setCentralWidget(mainSplitter_);
}

// Every control's signal goes to one model operation, and what it changed to refresh: first the
// toolbar's and the menus' actions.
void MainWindow::connectSignals() {
    MainActions& a = *actions_;
    // The window is the connection's context, so a handler never runs after the window is gone.
    auto on = [this](QAction* action, auto handler) {
        connect(action, &QAction::triggered, this, handler);
    };
    on(a.add, [this] {
        // Adding, editing and settings first put back the sensors' own names and refresh, then
        // open their dialog.
        refresh(model_.reading().progress().restoreSensorNames());
        openObjectEditor(false);
    });
    on(a.edit, [this] {
        refresh(model_.reading().progress().restoreSensorNames());
        openObjectEditor(true);
    });
    on(a.settings, [this] {
        refresh(model_.reading().progress().restoreSensorNames());
        settingsPressed();
    });
    on(a.remove, [this] { deletePressed(); });
    on(a.readOne, [this] { readPressed(false); });
    on(a.readAll, [this] { readPressed(true); });
    on(a.exit, [this] { close(); });
    on(a.exportExcel, [this] { exportPressed(exchange::ExportTarget::kExcel); });
    on(a.exportCalc, [this] { exportPressed(exchange::ExportTarget::kCalc); });
    on(a.print, [this] { printPressed(); });
    on(a.journal, [this] { openJournal({}); });
    on(a.fleet, [this] { openFleet(); });
    on(a.import, [this] { openImport(); });
    on(a.backup, [this] { openBackup(); });
    on(a.legend, [this] { refresh(model_.report().toggleLegend()); });
    on(a.points, [this] { refresh(model_.report().togglePoints()); });
    on(a.help, [this] {
        // fileToOpen may give no file; when the desktop cannot open the one it gives, the model's
        // notOpened reports that.
        if (const auto file = model_.help().fileToOpen())
            if (!QDesktopServices::openUrl(
                    QUrl::fromLocalFile(QString::fromStdString(file->string()))))
                model_.help().notOpened(*file);
    });
    on(a.about, [this] { ShowAboutBox(this); });
    on(a.update, [this] { updatePressed(); });
    connect(a.readerLabel, &ClickableLabel::clicked, this, [this] { readerLabelClicked(); });
}

// The panels' signals, the chart's requests and the timers.
void MainWindow::connectPanels() {
    window::MainWindowModel& m = model_;
    connect(drains_, &DrainsPanel::dismissRequested, this,
            [this] { refresh(model_.reading().dismissDrains()); });
    connect(objects_, &ObjectList::cellChosen, this, [this](int row, int column) {
        if (column == ObjectList::kStatusColumn) {
            // The widget counts rows from 0 and the model from 1: widget row 0 is object 1. A
            // click in the status column goes to clickStatusCell instead of selecting.
            refresh(model_.clickStatusCell(row + 1));
            return;
        }
        refresh(model_.selectObject(row + 1, isVisible()));
        // With the legend hidden, the chart is repainted 10 ms later.
        if (!model_.shownReport().chart().legendVisible())
            QTimer::singleShot(10, chart_, [this] { chart_->update(); });
    });
    connect(sensors_, &SensorPanel::captionClicked, this,
            [this] { refresh(model_.reading().progress().restoreSensorNames()); });
    connect(period_, &PeriodBar::choiceActivated, this,
            [this, &m](int choice) { refresh(m.report().changePeriodChoice(choice, m.now())); });
    connect(period_, &PeriodBar::pickerEdited, this, [this](bool start, core::DateTime value) {
        refresh(start ? model_.report().changeStartPicker(value)
                      : model_.report().changeEndPicker(value));
    });
    connect(period_, &PeriodBar::calendarClosed, this,
            [this](bool start) { refresh(model_.report().pickerCalendarClosed(start)); });
    connect(reports_, &ReportTabsView::tabChosen, this,
            [this](analysis::ReportTab tab) { refresh(model_.report().activateReportTab(tab)); });
    connect(reports_, &ReportTabsView::momentDoubleClicked, this, [this](const QString& text) {
        refresh(model_.report().showMomentOnChart(text.toStdString()));
    });
    connect(chart_, &ChartWidget::legendToggled, this,
            [this] { refresh(model_.report().legendChecksChanged()); });
    connect(chart_, &ChartWidget::toggleLegendRequested, this,
            [this] { refresh(model_.report().toggleLegend()); });
    connect(chart_, &ChartWidget::togglePointsRequested, this,
            [this] { refresh(model_.report().togglePoints()); });
    connect(chart_, &ChartWidget::takeMomentRequested, this,
            [this](bool asStart) { refresh(model_.report().takeClickedMoment(asStart)); });
    connect(searchTimer_, &QTimer::timeout, this,
            [this] { refresh(model_.reading().progress().advanceSearchAnimation()); });
    window::AutoReading& automation = model_.automation();
    connect(countdown_, &CountdownWindow::cancelRequested, this,
            [this, &automation] { refresh(automation.cancelCountdown()); });
    connect(countdown_, &CountdownWindow::continueRequested, this,
            [this, &automation] { refresh(automation.hideCountdown()); });
    connect(closeWindow_, &CloseWindow::cancelRequested, this,
            [this, &automation] { refresh(automation.cancelClose()); });
    connect(closeWindow_, &CloseWindow::continueRequested, this,
            [this, &automation] { refresh(automation.hideClose()); });
    connect(closeTimer_, &QTimer::timeout, this,
            [this, &automation] { refresh(automation.closeTick()); });
    connect(tray_, &ProgramTray::restoreRequested, this, &MainWindow::restoreFromTray);
    connect(tray_, &ProgramTray::closeRequested, this, &MainWindow::closeFromTray);
    // All three splitters report moves to one handler.
    connect(upperSplitter_, &QSplitter::splitterMoved, this, &MainWindow::splitterMoved);
    connect(listsSplitter_, &QSplitter::splitterMoved, this, &MainWindow::splitterMoved);
    connect(mainSplitter_, &QSplitter::splitterMoved, this, &MainWindow::splitterMoved);
}

// --- the one refresh ---

void MainWindow::refresh(Changes c) {
    // Each Change flag updates only its widgets; one widget may answer several flags.
    if (c.has(Change::kObjects)) objects_->refresh(model_.objectList());
    if (c.has(Change::kSensors)) {
        sensors_->refresh(model_.reading().progress());
        // Another object's sensors may need another width to be seen whole.
        if (sensors_->neededWidth() != sensorsNeed_) {
            sensorsNeed_ = sensors_->neededWidth();
            applyLayout();
        }
    }
    // The period bar depends on the commands' state as well as on the period.
    if (c.has(Change::kPeriod) || c.has(Change::kCommands)) period_->refresh(model_);
    if (c.has(Change::kReport))
        reports_->refresh(model_.shownReport().report(), model_.objectList().selected() >= 0,
                          Q(model_.report().reportNote()));
    if (c.has(Change::kCommands) || c.has(Change::kReader) || c.has(Change::kChartOptions)) {
        actions_->refresh(model_);
        // The object list takes no clicks while a reading runs.
        objects_->setEnabled(!model_.reading().progress().reading());
        // A pending automatic reading holds back whatever could start something else.
        const bool pending = model_.reading().autoReadingPending();
        readerLabel()->setEnabled(!pending);
        chart_->setEnabled(!pending);
    }
    if (c.has(Change::kAutomation)) showAutomation();
    if (c.has(Change::kDrains)) showDrains();
    if (c.has(Change::kChart) || c.has(Change::kChartOptions)) chart_->seriesChanged();
    if (c.has(Change::kSearchAnimation)) {
        // The search timer runs exactly while the model says the animation is on.
        if (model_.reading().progress().searchAnimation())
            searchTimer_->start();
        else
            searchTimer_->stop();
    }
}

// --- user actions ---

void MainWindow::readPressed(bool allObjects) {
    refresh(model_.reading().readPressed(allObjects));
}

void MainWindow::deletePressed() {
    // Without the administrator's unlock nothing is deleted.
    if (!model_.admin().requestUnlock(window::AdminAction::kObjects, *this)) return;
    refresh(model_.deleteSelectedObject());
}

void MainWindow::printPressed() {
    // The model is told whether any report tab is shown and may refuse to print.
    if (!model_.mayPrint(!reports_->shownTabs().empty())) return;
    window::PrintDialogModel dialogModel(model_.settings(), SystemPrinters(), printPage_);
    dialogModel.offerChart(model_.shownReport().chart().toPrint());
    PrintDialog dialog(
        dialogModel, window::ShownReportHeading(model_), model_.shownReport().report().tabs,
        options_.files ? EditorFiles{options_.files} : DefaultEditorFiles(), prompt_, this);
    KeepDialogPlace(dialog, &model_.settings(), window::places::kPrintDialog);
    dialog.exec();
    // The page chosen is kept, so the next print dialog opens on it.
    printPage_ = dialogModel.selectedPage();
}

void MainWindow::exportPressed(exchange::ExportTarget target) {
    const std::optional<window::ExportDialog> d = window::StartExport(model_, target, prompt_);
    if (!d) return;
    // The first export suggests the home folder; later ones the folder of the last exported file.
    if (exportFolder_.isEmpty()) exportFolder_ = QDir::homePath();
    const auto choose = options_.files ? options_.files : DefaultEditorFiles().choose;
    const std::filesystem::path chosen = choose(
        this, Q(d->title), QDir(exportFolder_).filePath(Q(d->suggestedName + "." + d->extension)),
        Q(d->filter), true);
    // An empty path means the choice was cancelled.
    if (chosen.empty()) return;
    // The window takes no input and shows the wait cursor while the export runs; both are undone
    // in reverse order.
    setEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const window::ExportOutcome done = window::ExportShownReport(model_, target, chosen, prompt_);
    QApplication::restoreOverrideCursor();
    setEnabled(true);
    exportFolder_ = Q(done.file.parent_path().string());
    // The folder is opened only when the export asks for it; failing to open it is reported
    // through prompt_.
    if (done.openFolder && !QDesktopServices::openUrl(QUrl::fromLocalFile(exportFolder_)))
        window::FolderNotOpened(prompt_, done.file.parent_path());
}

void MainWindow::settingsPressed() {
    if (!model_.admin().requestUnlock(window::AdminAction::kSettings, *this)) return;
    platform::SystemAutomation& automation = model_.program().systemAutomation();
    window::SettingsDialogModel dialogModel(model_.settings(), model_.editableSettings(),
                                            model_.paths().mainDatabase(), prompt_, automation,
                                            model_.settingsDialogHost());
    SettingsDialog dialog(dialogModel, this);
    KeepDialogPlace(dialog, &model_.settings(), window::places::kSettingsDialog);
    // settingsOpen_ tells showAutomation that the settings dialog is open while it runs.
    settingsOpen_ = true;
    dialog.exec();
    settingsOpen_ = false;
    // The dialog may change commands and automation besides what the model recorded, so both are
    // refreshed in any case.
    refresh(model_.takeChanges() | Change::kCommands | Change::kAutomation);
}

void MainWindow::showAutomation() {
    window::AutoReading& a = model_.automation();
    actions_->nextReadingLabel->setText(Q(a.statusText()));
    // The new status text changes the label's width, so the toolbar labels are fitted again.
    actions_->fitLabels();
    // A hidden window means the program sits in the tray; messages then go to the tray instead of
    // boxes.
    const bool inTray = !isVisible();
    // The model offers the countdown's balloon only when balloons are on; the close
    // countdown's always.
    if (auto balloon = a.takeBalloon(); balloon && inTray)
        tray_->showMessage(QStringLiteral("Tankview"), Q(*balloon), QSystemTrayIcon::Information,
                           model_.programSettings().baloonTimeOut * 1000);
    // An unattended reading's warnings: never a box that waits for a click.
    if (auto notice = a.takeNotice()) {
        if (inTray) {
            tray_->showMessage(QStringLiteral("Tankview"), Q(*notice), QSystemTrayIcon::Warning,
                               model_.programSettings().baloonTimeOut * 1000);
        } else {
            // A non-modal box that deletes itself when closed, so nothing waits for the user.
            auto* box = new QMessageBox(QMessageBox::Warning, QTranslate("Внимание!"), Q(*notice),
                                        QMessageBox::Ok, this);
            box->setAttribute(Qt::WA_DeleteOnClose);
            box->setWindowModality(Qt::NonModal);
            box->show();
        }
    }
    // The countdown shows only while the window is visible; its second argument is true when the
    // settings dialog or another modal window is open.
    if (a.countdownWindowShown() && !inTray)
        countdown_->showText(Q(a.countdownText()),
                             settingsOpen_ || (QApplication::activeModalWidget() &&
                                               QApplication::activeModalWidget() != countdown_));
    else if (countdown_->isVisible())
        countdown_->hide();
    // Started only when not already running, so a refresh does not restart the tick.
    if (a.closeCountdownRunning() && !closeTimer_->isActive()) closeTimer_->start();
    if (!a.closeCountdownRunning()) closeTimer_->stop();
    if (a.closeWindowShown() && !inTray)
        closeWindow_->showText(Q(a.closeText()));
    else if (closeWindow_->isVisible())
        closeWindow_->hide();
    // Deferred with a zero timer so the close happens after this refresh has returned.
    if (a.autoCloseDue() && !shutDown_) {
        // The countdown ran out: the program ends without the exit question.
        QTimer::singleShot(0, this, [this] {
            close();
            // When close did not shut the program down, such as for a hidden window without a
            // close event of its own, it is shut down and the application quits here.
            if (!shutDown_) {
                shutDown();
                QApplication::quit();
            }
        });
    }
}

void MainWindow::openObjectEditor(bool edit) {
    if (!model_.admin().requestUnlock(window::AdminAction::kObjects, *this)) return;
    std::optional<size_t> row;
    if (edit) {
        // Editing with no object selected does nothing.
        if (model_.objectList().selected() < 0) return;
        row = static_cast<size_t>(model_.objectList().selected());
    }
    // row stays empty for a new object.
    window::ObjectEditorModel editor(model_.paths(), model_.objectList().objects(), prompt_, row);
    if (!editor.open()) return;
    ObjectEditorDialog dialog(
        editor, prompt_, options_.files ? EditorFiles{options_.files} : DefaultEditorFiles(), this);
    KeepDialogPlace(dialog, &model_.settings(), window::places::kObjectEditor);
    dialog.places = &model_.settings();
    // An optional hook from options_ sees the dialog before it runs.
    if (options_.beforeEditor) options_.beforeEditor(dialog);
    dialog.exec();
    // The model hears of the object only when it was saved and its row is known; !edit tells it
    // the object is new.
    if (editor.saved() && editor.storedRow())
        refresh(model_.objectStored(*editor.storedRow(), !edit));
}

void MainWindow::showJournal(const window::JournalRequest& request) {
    // An empty type preset becomes "0"; the object's identifier goes in as text.
    openJournal({request.objectName, std::to_string(request.objectId),
                 request.typePreset.empty() ? "0" : request.typePreset});
}

void MainWindow::openJournal(const window::JournalPresets& presets) {
    window::JournalViewerModel viewer;
    // When the journal cannot be opened, an error message is shown and no dialog appears.
    if (!viewer.open(core::JournalFilePath(model_.paths().programFolder),
                     model_.objectList().names(), presets)) {
        prompt_.message(core::PromptIcon::kError, core::Translate("Ошибка"),
                        core::Translate(window::kJournalOpenFailed));
        return;
    }
    JournalViewerDialog dialog(viewer, model_.settings(), this);
    dialog.exec();
}

void MainWindow::openImport() {
    if (!model_.admin().requestUnlock(window::AdminAction::kObjects, *this)) return;
    window::ImportWizardModel wizard(model_.paths(), prompt_);
    if (!wizard.open()) return;
    ImportWizardDialog dialog(wizard, model_.settings(), this);
    dialog.exec();
}

void MainWindow::openBackup() {
    if (!model_.admin().requestUnlock(window::AdminAction::kObjects, *this)) return;
    window::BackupWindowModel backups(
        model_.paths(), prompt_, [this] { return model_.reading().readingRunning(); }, core::Now);
    BackupDialog dialog(backups, model_.settings(), this);
    dialog.exec();
    // The objects on the screen are those of the data that were replaced.
    if (backups.restored()) {
        // The objects are read again from the restored data and every part of the window is
        // refreshed.
        model_.reloadObjects();
        refresh(window::kEverything);
    }
}

std::optional<std::string> MainWindow::askPassword(const std::string& caption,
                                                   const std::string& prompt) {
    // A password source from options_ answers instead of the dialog. Cancelling gives no value; an
    // empty text confirmed with OK is returned as an empty string.
    if (options_.password) return options_.password->askPassword(caption, prompt);
    bool ok = false;
    const QString text =
        QInputDialog::getText(this, Q(caption), Q(prompt), QLineEdit::Password, QString(), &ok);
    if (!ok) return std::nullopt;
    return text.toStdString();
}

// --- start and shutdown ---

bool MainWindow::startWork() {
    // Only the first call starts anything; later calls report whether the window is visible.
    if (started_) return isVisible();
    started_ = true;
    const Changes changes = model_.start();
    const window::MainWindowSettings& s = model_.windowSettings();
    // Kept for shutDown, which cannot ask a hidden window whether it is maximized.
    wasMaximized_ = s.placement.maximized;
    // A first start takes most of the screen; a place remembered on a larger screen comes back
    // whole on this one.
    if (!s.placement.maximized) PlaceMainWindow(*this, s.placement);
    // The panels' ratios applyLayout follows; shutDown hands them back to the model.
    ratios_ = s.ratios;
    refresh(changes);

    const core::Settings& program = model_.programSettings();
    if (model_.settings().read(core::keys::kAutoUpdate)) startSilentUpdateCheck();
    // The program starts in the tray only when the tray is used and minimizing at start is on.
    const bool toTray = program.useTray && program.minOnStart;
    if (toTray) tray_->show();
    // Resizing follows the ratios only once the window has its first size; the same moment
    // greets the user from the tray.
    QTimer::singleShot(300, this, [this] {
        // Unblocked only now, after the first size has been given.
        resizeBlocked_ = false;
        applyLayout();
        refresh(model_.startAutomation());
        if (tray_->isVisible())
            tray_->showMessage(QStringLiteral("Tankview"), QTranslate("Приложение запущено"));
    });
    // false means the window is to stay hidden in the tray; true means it is to be shown.
    if (toTray) return false;
    if (s.placement.maximized) setWindowState(windowState() | Qt::WindowMaximized);
    return true;
}

void MainWindow::closeFromTray() {
    // trayClose_ reaches MayClose in the same field as the closeWithoutQuestion property.
    trayClose_ = true;
    close();
    // A hidden window gets no close event of its own from the tray.
    if (!shutDown_) {
        shutDown();
        QApplication::quit();
    }
}

void MainWindow::closeEvent(QCloseEvent* e) {
    if (!shutDown_) {
        const bool signalled = property("closeWithoutQuestion").toBool();
        const bool countdownOver = model_.automation().autoCloseDue();
        // MayClose weighs a pending restart, an expired countdown and a close from the tray or
        // signalled; a refusal keeps the window open and nothing is saved.
        if (!window::MayClose(
                {model_.program().restartPlan().pending(), countdownOver, trayClose_ || signalled},
                prompt_)) {
            e->ignore();
            return;
        }
        shutDown();
    }
    // Done on every accepted close, including one after shutDown has already run.
    if (fleet_) fleet_->close();
    tray_->hide();
    e->accept();
}

void MainWindow::shutDown() {
    // The flag makes shutDown run once, whichever path calls it first.
    if (shutDown_) return;
    shutDown_ = true;
    window::WindowPlacement placement;
    // A hidden window counts as maximized when it was maximized at start.
    placement.maximized = isMaximized() || (isHidden() && wasMaximized_);
    placement.width = width();
    placement.height = height();
    placement.top = y();
    placement.left = x();
    // No worker may wait for this window any more.
    calls_.close();
    searchTimer_->stop();
    closeTimer_->stop();
    // A check still running ends here; an open update window keeps its model until it closes.
    if (!updateDialogOpen_) startupCheck_.reset();
    model_.shutDown(placement, ratios_);
    // The very last step: the new executable starts once this process is gone.
    model_.program().restartIfPending(options_.runRestart);
}

}  // namespace tv::ui
