#pragma once
// The main window of the program. For now it only shows the program's caption; its object list,
// sensor list, report tabs and chart are built on it.
#include <QMainWindow>

namespace tv::ui {

class MainWindow : public QMainWindow {
    Q_OBJECT
  public:
    explicit MainWindow(QWidget* parent = nullptr);
};

// "Tankview v." + the program version.
QString MainWindowCaption();

}  // namespace tv::ui
