#pragma once
// "Параметры печати": a preview of one page at a time with its slider, as large as the window
// lets it and zoomed in and out by its buttons and Ctrl + wheel; the printer (the system's
// printers and "PDF"), copies, margins, font sizes, page numbering and whether the chart is
// printed; "Печать" prints the report of the shown object (or the fleet overview) through the
// same page layout and painter as the preview.
#include <QDialog>

#include <array>
#include <functional>
#include <vector>

#include "analysis/report_tabs.h"
#include "core/prompt.h"
#include "ui/editor_dialogs.h"
#include "window/print_dialog_model.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QScrollArea;
class QSlider;
class QSpinBox;
class QToolButton;
class QWheelEvent;

namespace tv::ui {

// The printers of the system (CUPS through Qt's print support).
std::vector<std::string> SystemPrinters();

class PrintDialog : public QDialog {
    Q_OBJECT
  public:
    PrintDialog(window::PrintDialogModel& model, const report::ReportHeading& heading,
                const analysis::ReportTabs& tabs, EditorFiles files, core::Prompt& prompt,
                QWidget* parent = nullptr);
    // Any document of tables: the fleet overview's.
    PrintDialog(window::PrintDialogModel& model, window::PrintedDocument printed, EditorFiles files,
                core::Prompt& prompt, QWidget* parent = nullptr);

    QLabel* preview() const { return preview_; }
    QScrollArea* previewArea() const { return previewArea_; }
    QToolButton* zoomInButton() const { return zoomIn_; }
    QToolButton* zoomOutButton() const { return zoomOut_; }
    QToolButton* zoomFitButton() const { return zoomFit_; }
    QCheckBox* chartBox() const { return chart_; }
    QSlider* pageSlider() const { return slider_; }
    QLabel* pageLabel() const { return pageLabel_; }
    QComboBox* printerBox() const { return printers_; }
    QSpinBox* field(window::PrintField f) const { return fields_[static_cast<size_t>(f)]; }
    QCheckBox* numbering() const { return numbering_; }
    QPushButton* printButton() const { return print_; }

    // Lays out the report for the chosen output and shows the selected page.
    void drawPreview();
    // Draws the selected page of the last layout at the size the room and the zoom give.
    void showPage();
    // Prints on the chosen printer, or writes the PDF file the user names. False when nothing was
    // printed (cancelled or failed, after saying so).
    bool printReport();

  protected:
    void done(int result) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

  private:
    QGroupBox* previewGroup();
    QGroupBox* printerGroup();
    QGroupBox* marginGroup();
    QGroupBox* fontGroup();
    QGroupBox* moreGroup();
    QHBoxLayout* buttonRow();
    // A field's box, kept in fields_.
    QSpinBox* spinBox(window::PrintField f);
    void connectControls();
    // A wheel step over the page: with Ctrl it zooms; otherwise it turns the page where the whole
    // page is in sight, and scrolls it where it is larger. True when it was taken.
    bool previewWheel(const QWheelEvent& e);

    window::PrintDialogModel& model_;
    window::PrintedDocument printed_;
    EditorFiles files_;
    core::Prompt& prompt_;
    bool ready_ = false;

    std::vector<exchange::PrintPage> pages_;
    QSize pageSize_;  // the page's pixels at the preview's resolution
    QLabel* preview_;
    QScrollArea* previewArea_;
    QToolButton* zoomIn_;
    QToolButton* zoomOut_;
    QToolButton* zoomFit_;
    QCheckBox* chart_;
    QSlider* slider_;
    QLabel* pageLabel_;
    QComboBox* printers_;
    std::array<QSpinBox*, 8> fields_{};
    QCheckBox* numbering_;
    QPushButton* print_;
    QPushButton* cancel_;
};

}  // namespace tv::ui
