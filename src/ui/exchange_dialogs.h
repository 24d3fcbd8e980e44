#pragma once
// The windows of "Инструменты": the import wizard, the backup window and the journal viewer, each
// over its window model.
#include <QDialog>

#include "core/settings.h"
#include "window/backup_window_model.h"
#include "window/import_wizard_model.h"
#include "window/journal_viewer_model.h"
#include "window/layout.h"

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

    void done(int r) override;

  private:
    void NextPressed();
    void BackPressed();
    void Show();
    void Poll();

    window::ImportWizardModel& model_;
    core::SettingsFile& settings_;
    QTimer* timer_;
};

class BackupDialog : public QDialog {
    Q_OBJECT
  public:
    BackupDialog(window::BackupWindowModel& model, core::SettingsFile& settings, QWidget* parent);

    QLineEdit* name;
    QListWidget* list;
    QPushButton *create, *restore, *remove, *exit;

    void done(int r) override;

  private:
    void Show();

    window::BackupWindowModel& model_;
    core::SettingsFile& settings_;
};

class JournalViewerDialog : public QDialog {
    Q_OBJECT
  public:
    JournalViewerDialog(window::JournalViewerModel& model, core::SettingsFile& settings,
                        QWidget* parent);

    QDateTimeEdit *from, *to;
    QComboBox *types, *objects, *sensors;
    QTableView* table;

    void done(int r) override;

  private:
    void Filter();
    void FitColumns();
    void resizeEvent(QResizeEvent* e) override;

    window::JournalViewerModel& model_;
    core::SettingsFile& settings_;
    window::FrameMargins margins_;
    bool filling_ = false;
};

}  // namespace tv::ui
