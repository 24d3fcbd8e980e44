/*
 * Declares three dialogs, each built over a window model held by reference, so each model must
 * outlive its dialog. Their controls are public pointers so that tests can drive them. The import
 * wizard moves through the pages of a stacked widget with back, next and cancel buttons, and keeps
 * a timer beside its poll step. The backup window has a name field, a list and four buttons. The
 * journal viewer has a time range, three combo boxes and a table, with a filter step and column
 * fitting on resize.
 */
#pragma once
// The windows of "Инструменты": the import wizard, the backup window and the journal viewer, each
// over its window model.
#include <QDialog>

#include "core/settings.h"
#include "window/backup_window_model.h"
#include "window/import_wizard_model.h"
#include "window/journal_viewer_model.h"

class QComboBox;
class QDateTimeEdit;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QTableView;
class QTableWidget;
class QTimer;

namespace tv::ui {

class ImportWizardDialog : public QDialog {
    Q_OBJECT
  public:
    // `settings` is not kept as a member, so only the constructor can read it.
    ImportWizardDialog(window::ImportWizardModel& model, core::SettingsFile& settings,
                       QWidget* parent);
    ~ImportWizardDialog() override;

    // The controls, for the tests.
    QLabel* heading;
    QStackedWidget* pages;
    QTableWidget* sensors;
    QLineEdit* file;
    QTableView* rows;
    QLabel *countLine, *confirmation, *result;
    QProgressBar* progress;
    QPushButton *back, *next, *cancel;

    // Overrides QDialog::done, which accept, reject and closing the window all pass through.
    void done(int r) override;

  private:
    QWidget* sensorPage();
    QWidget* filePage();
    QWidget* countPage();
    void nextPressed();
    void backPressed();
    void refresh();
    void poll();

    window::ImportWizardModel& model_;
    QTimer* timer_;
};

class BackupDialog : public QDialog {
    Q_OBJECT
  public:
    BackupDialog(window::BackupWindowModel& model, core::SettingsFile& settings, QWidget* parent);

    QLineEdit* name;
    QListWidget* list;
    QPushButton *create, *restore, *remove, *exit;

  private:
    void refresh();

    window::BackupWindowModel& model_;
};

class JournalViewerDialog : public QDialog {
    Q_OBJECT
  public:
    JournalViewerDialog(window::JournalViewerModel& model, core::SettingsFile& settings,
                        QWidget* parent);

    QDateTimeEdit *from, *to;
    QComboBox *types, *objects, *sensors;
    QTableView* table;

  private:
    void filter();
    void fitColumns();
    void resizeEvent(QResizeEvent* e) override;

    window::JournalViewerModel& model_;
    bool filling_ = false;
};

}  // namespace tv::ui
