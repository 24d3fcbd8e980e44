#pragma once
// The object editor, the calibration table editor and the virtual sensor editor: thin dialogs
// over their window models. Every control forwards to the model and redraws what the model says
// it changed.
#include <QDialog>

#include <filesystem>
#include <functional>
#include <memory>

#include "core/prompt.h"
#include "core/settings.h"
#include "window/calibration_editor_model.h"
#include "window/object_editor_model.h"
#include "window/virtual_sensor_editor_model.h"

class QCheckBox;
class QComboBox;
class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTableWidget;
class QTableWidgetItem;
class QListWidget;
class QGroupBox;

namespace tv::ui {

// The file dialogs of the editors; tests answer them.
struct EditorFiles {
    // The chosen file, or empty when cancelled.
    std::function<std::filesystem::path(QWidget*, const QString& title, const QString& start,
                                        const QString& filter, bool save)>
        choose;
};
EditorFiles DefaultEditorFiles();

class CalibrationDialog : public QDialog {
    Q_OBJECT
  public:
    CalibrationDialog(window::CalibrationEditorModel& model, core::Prompt& prompt,
                      const QString& caption, EditorFiles files, QWidget* parent = nullptr);
    QCheckBox* useBox() const { return use_; }
    QTableWidget* grid() const { return grid_; }
    QPushButton* button(const char* text) const;

  protected:
    // Enter in the grid is the grid's: it never reaches the dialog's default button.
    void keyPressEvent(QKeyEvent* e) override;

  private:
    void connectButtons(QDialogButtonBox* box);
    void connectGrid();
    void showRows();
    void gridEnter();
    window::CalibrationEditorModel& model_;
    EditorFiles files_;
    QCheckBox* use_;
    QTableWidget* grid_;
    std::vector<QPushButton*> buttons_;
    bool filling_ = false;
};

class VirtualSensorDialog : public QDialog {
    Q_OBJECT
  public:
    VirtualSensorDialog(window::VirtualSensorEditorModel& model, QWidget* parent = nullptr);
    QLineEdit* nameEdit() const { return name_; }
    QListWidget* memberList() const { return members_; }
    QPushButton* confirmButton() const { return confirm_; }
    // The ticked tanks in different units; hidden when they add up.
    QLabel* unitsNote() const { return unitsNote_; }

  private:
    void showMembers();
    void showUnitsNote();
    window::VirtualSensorEditorModel& model_;
    QLineEdit* name_;
    QComboBox* category_;
    QListWidget* members_;
    QLabel* unitsNote_;
    QPushButton* confirm_;
};

class ObjectEditorDialog : public QDialog {
    Q_OBJECT
  public:
    ObjectEditorDialog(window::ObjectEditorModel& model, core::Prompt& prompt, EditorFiles files,
                       QWidget* parent = nullptr);

    QLineEdit* nameEdit() const { return name_; }
    QTabWidget* pages() const { return pages_; }
    QTableWidget* sensorGrid() const { return sensors_; }
    QTableWidget* virtualGrid() const { return virtual_; }
    // Under the virtual sensors: the sums whose tanks are in different units.
    QLabel* virtualNote() const { return virtualNote_; }
    QTableWidget* channelGrid() const { return channels_; }
    QTableWidget* reportGrid() const { return reports_; }
    QComboBox* fuelEventsBox() const { return fuelEvents_; }
    QPushButton* button(const char* text) const;
    // The calibration and virtual sensor editors open modally; a test reaches them through this.
    std::function<void(QDialog&)> beforeSubDialog;
    // Where the calibration editor keeps its place (nowhere when null).
    core::SettingsFile* places = nullptr;

    // What the buttons of the pages do.
    void addSensorRow();
    void openCalibration(int row);
    void openVirtual(bool create);
    void addReport(const QString& name);

  protected:
    void done(int result) override;
    void closeEvent(QCloseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

  private:
    void apply(window::EditorParts parts);
    // The sensors' and the channels' columns sized to what they show, the rest shared.
    void fitEditorGrids();
    void showSensors();
    void showVirtual();
    void showChannels();
    void showReports();
    void showSettings();
    void sensorCellChanged(QTableWidgetItem* item);
    QWidget* buildSensorsPage();
    QWidget* buildVirtualPage();
    QWidget* buildChannelsPage();
    QWidget* buildReportsPage();
    QWidget* buildSettingsPage();
    int currentRow(QTableWidget* grid) const;

    window::ObjectEditorModel& model_;
    core::Prompt& prompt_;
    EditorFiles files_;
    QLineEdit* name_;
    QComboBox* channel_;
    QTabWidget* pages_;
    QTableWidget *sensors_{}, *virtual_{}, *channels_{}, *reports_{};
    QLabel* note_;
    QLabel* virtualNote_{};
    QGroupBox *fuelGroup_, *passengerGroup_;
    QLineEdit *up_, *down_, *rdown_, *minutes_;
    QComboBox *filter_, *fuelEvents_;
    std::vector<QPushButton*> buttons_;
    bool filling_ = false;
    bool closing_ = false;
};

}  // namespace tv::ui
