#pragma once
// The program's icon in the system tray while the window is minimised there, with its menu
// "Развернуть" and "Закрыть".
#include <QSystemTrayIcon>

namespace tv::ui {

// The tray's and the window's icon: a fuel drop, drawn rather than shipped.
QIcon ProgramIcon();

class ProgramTray : public QSystemTrayIcon {
    Q_OBJECT
  public:
    explicit ProgramTray(QObject* parent);

  signals:
    // A click on the icon or "Развернуть".
    void restoreRequested();
    // "Закрыть": the program ends without the exit question.
    void closeRequested();
};

}  // namespace tv::ui
