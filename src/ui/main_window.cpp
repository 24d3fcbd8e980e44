#include "ui/main_window.h"

#include "core/version.h"

namespace tv::ui {

QString MainWindowCaption() {
    return QStringLiteral("Tankview v.") + QString::fromStdString(core::ProgramVersion());
}

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent) {
    setWindowTitle(MainWindowCaption());
    resize(800, 600);
}

}  // namespace tv::ui
