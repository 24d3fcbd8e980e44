#pragma once
// The sensor list of the shown object under its caption; during a reading each row shows the
// reading's progress over the sensor's identifier, and a failure before any sensor answered is
// shown on the caption.
#include <QWidget>

class QTableWidget;

namespace tv::window {
class ReadingProgress;
}

namespace tv::ui {

class ClickableLabel;

class SensorPanel : public QWidget {
    Q_OBJECT
  public:
    explicit SensorPanel(QWidget* parent = nullptr);
    void refresh(const window::ReadingProgress& model);
    void fitColumns();
    // The width that shows every column whole, no header word broken.
    int neededWidth() const;
    QTableWidget* grid() const { return grid_; }

  signals:
    // "Датчики на объекте" was clicked: the bars are to go.
    void captionClicked();

  private:
    ClickableLabel* caption_;
    QTableWidget* grid_;
};

}  // namespace tv::ui
