#pragma once
// The period row above the report tabs: the caption "Период", the period choice, and the "с" and
// "по" pickers, on one row where they fit and on two where they do not. A picker's edits reach
// the model once the typing rests, or at once when its calendar closes.
#include <QWidget>

#include "core/datetime.h"

class QComboBox;
class QDateTimeEdit;
class QLabel;
class QTimer;

namespace tv::window {
class MainWindowModel;
}

namespace tv::ui {

class PeriodBar : public QWidget {
    Q_OBJECT
  public:
    explicit PeriodBar(QWidget* parent = nullptr);

    void refresh(const window::MainWindowModel& model);
    // Places the controls for the bar's width; returns the height they need.
    int arrange(int width);

    QComboBox* choice() const { return choice_; }
    QDateTimeEdit* startPicker() const { return start_; }
    QDateTimeEdit* endPicker() const { return end_; }

  signals:
    void choiceActivated(int choice);
    void pickerEdited(bool start, core::DateTime value);
    // A picker's calendar closed, after any edit made in it was sent.
    void calendarClosed(bool start);

  protected:
    bool eventFilter(QObject* watched, QEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

  private:
    // Sends the edits that wait for the typing to rest.
    void sendPendingEdits();

    QLabel *caption_, *fromLabel_, *toLabel_;
    QComboBox* choice_;
    QDateTimeEdit *start_, *end_;
    QTimer* typing_;
    bool startPending_ = false, endPending_ = false;
};

}  // namespace tv::ui
