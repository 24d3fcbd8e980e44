// The main window's update window, with its silent check at start-up, and the reader window.
#include <QTimer>

#include "ui/main_window.h"
#include "ui/update_dialogs.h"

namespace tv::ui {

void MainWindow::openUpdateWindow(window::UpdateWindowModel& model) {
    bool restart = false;
    {
        UpdateDialog dialog(
            model, model_.settings(), [&restart] { restart = true; }, this);
        if (options_.beforeUpdateDialog) options_.beforeUpdateDialog(dialog);
        updateDialogOpen_ = true;
        dialog.exec();
        updateDialogOpen_ = false;
    }
    // The new executable is in place: the program ends without its question, and restarts.
    if (restart) QTimer::singleShot(0, this, [this] { close(); });
}

void MainWindow::updatePressed() {
    window::UpdateWindowModel model(model_.program().updateOptions(), model_.settings(), prompt_,
                                    calls_, model_.program().restartPlan());
    model.startCheck(false);
    openUpdateWindow(model);
}

void MainWindow::startSilentUpdateCheck() {
    startupCheck_ = std::make_unique<window::UpdateWindowModel>(model_.program().updateOptions(),
                                                                model_.settings(), prompt_, calls_,
                                                                model_.program().restartPlan());
    startupCheck_->setChanged([this] {
        // Once: the window's own changes come through here too until it takes them over.
        if (!startupCheck_->view().checkDone || silentCheckDone_) return;
        silentCheckDone_ = true;
        // Not from inside the model's own call: it may end here.
        QTimer::singleShot(0, this, [this] {
            if (!startupCheck_ || shutDown_) return;
            if (startupCheck_->updateFound()) openUpdateWindow(*startupCheck_);
            startupCheck_.reset();
        });
    });
    startupCheck_->startCheck(true);
}

void MainWindow::readerLabelClicked() {
    const std::unique_ptr<window::ReaderWindowModel> reader = model_.reading().openReaderWindow();
    if (!reader) return;
    ReaderDialog dialog(*reader, options_.chooseFirmware, this);
    if (options_.beforeUpdateDialog) options_.beforeUpdateDialog(dialog);
    dialog.exec();
}

}  // namespace tv::ui
