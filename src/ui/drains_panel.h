#pragma once
// The new drains' panel above the report: its title, a line per drain and the button that
// dismisses them. It asks nothing and holds nothing up.
#include <QFrame>

class QLabel;
class QListWidget;

namespace tv::window {
class DrainsNotice;
}

namespace tv::ui {

class DrainsPanel : public QFrame {
    Q_OBJECT
  public:
    explicit DrainsPanel(QWidget* parent = nullptr);
    // Shown while the notice lists drains.
    void refresh(const window::DrainsNotice& notice);

  signals:
    // "Скрыть": the drains are seen.
    void dismissRequested();

  private:
    QLabel* title_{};
    QListWidget* list_{};
};

}  // namespace tv::ui
