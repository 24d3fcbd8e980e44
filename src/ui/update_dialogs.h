#pragma once
// "Обновление" and "Информация о радиосчитывателе": the update window and the reader window, each
// a thin view of its window model.
#include <QDialog>

#include <functional>

#include "core/settings.h"
#include "window/reader_window_model.h"
#include "window/update_window_model.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTextEdit;

namespace tv::ui {

class UpdateDialog : public QDialog {
    Q_OBJECT
  public:
    // `restartNow` closes the main window once the new executable is in place.
    UpdateDialog(window::UpdateWindowModel& model, core::SettingsFile& settings,
                 std::function<void()> restartNow, QWidget* parent);
    ~UpdateDialog() override;

    QLabel* heading;
    QTextEdit* text;
    QProgressBar* bar;
    QPushButton *updateButton, *cancelButton;
    QCheckBox* autoUpdate;

    void reject() override;

  private:
    void refresh();

    window::UpdateWindowModel& model_;
    core::SettingsFile& settings_;
    std::function<void()> restartNow_;
    bool closing_ = false;
};

class ReaderDialog : public QDialog {
    Q_OBJECT
  public:
    // `chooseFile` asks for a firmware file (a file dialog by default; tests give a path).
    ReaderDialog(window::ReaderWindowModel& model, std::function<QString()> chooseFile,
                 QWidget* parent);

    QLabel *serial, *version, *fileVersion;
    QLineEdit* path;
    QPushButton *browseButton, *updateButton;
    QProgressBar* bar;

  private:
    void refresh();

    window::ReaderWindowModel& model_;
    std::function<QString()> chooseFile_;
};

}  // namespace tv::ui
