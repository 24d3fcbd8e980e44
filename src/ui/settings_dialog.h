#pragma once
// "Общие настройки": the pages of the settings dialog over its window model.
#include <QDialog>

#include "window/settings_dialog_model.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QTabWidget;

namespace tv::ui {

class SettingsDialog : public QDialog {
    Q_OBJECT
  public:
    SettingsDialog(window::SettingsDialogModel& model, QWidget* parent);

    // The controls, for the tests.
    QLineEdit *newPassword, *confirmPassword, *time, *duration;
    QCheckBox *showPassword, *autoUpdate, *autostart, *autoclose, *autoread, *scheduler;
    QCheckBox *useTray, *minOnStart, *showBaloon;
    QComboBox *cycle, *day, *week, *searchTries, *language;
    QLabel* languageNote;
    QTabWidget* pages;

    void accept() override;
    void reject() override;

  private:
    void build();
    QWidget* generalPage();
    QWidget* automationPage();
    QWidget* interfacePage();
    QWidget* readingPage();
    void connectControls();
    // Controls → model (every field but the passwords and the immediate effects).
    void take();
    // Model → controls.
    void refresh();
    void closeEvent(QCloseEvent* e) override;

    window::SettingsDialogModel& model_;
    bool showing_ = false;
};

}  // namespace tv::ui
