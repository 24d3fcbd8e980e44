#pragma once
// The object list of the main window: one row per object with its name, the time of its newest
// data and its status, the status drawn as a link to the object's journal.
#include <QTableWidget>

namespace tv::window {
class ObjectListModel;
}

namespace tv::ui {

class ObjectList : public QTableWidget {
    Q_OBJECT
  public:
    static constexpr int kStatusColumn = 3;

    explicit ObjectList(QWidget* parent = nullptr);
    void refresh(const window::ObjectListModel& model);
    // The name, date and status columns: a third, a third and the rest, each as wide as it needs.
    void fitColumns();

  signals:
    // A click, or a keyboard move, on a cell (0-based row and column).
    void cellChosen(int row, int column);

  private:
    int hoveredStatusRow_ = 0;  // 1-based, 0 when none
};

}  // namespace tv::ui
