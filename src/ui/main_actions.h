#pragma once
// The main window's commands: the toolbar, the main menu and the object list's pop-up menu, and
// which of them are enabled for the model's state.
#include <QObject>

class QAction;
class QLabel;
class QMainWindow;
class QMenu;
class QToolBar;
class QWidget;

namespace tv::window {
class MainWindowModel;
}

namespace tv::ui {

class ClickableLabel;
class ElidedLabel;

// "О программе": the program, its version (the title bar's, core::ProgramVersion, in every
// language) and whom to ask.
QString AboutText();
void ShowAboutBox(QWidget* parent);

class MainActions : public QObject {
    Q_OBJECT
  public:
    // Builds the actions, the menu bar and the toolbar of `window`.
    explicit MainActions(QMainWindow* window);
    void refresh(const window::MainWindowModel& model);
    // Shares the room the toolbar's buttons leave between its two labels (after a text changes;
    // the toolbar's resizes call it by themselves).
    void fitLabels() const;

    // Toolbar.
    QAction *add, *remove, *edit, *settings, *readOne, *readAll, *exit;
    // "Сводка по автопарку": in the toolbar and the tools menu.
    QAction* fleet;
    // Main menu.
    QAction *exportExcel, *exportCalc, *print, *journal, *import, *backup;
    QAction *legend, *points, *help, *about, *update, *settingsItem;
    // The object list's pop-up menu and its Delete key.
    QAction *objectAdd, *objectRemove, *objectEdit;
    ClickableLabel* readerLabel;
    ElidedLabel* nextReadingLabel;

  protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

  private:
    void buildMenus(QMainWindow* window);
    void buildToolBar(QMainWindow* window);

    QToolBar* bar_{};
    QAction *readerItem_{}, *nextReadingItem_{};

    QMenu *fileMenu_{}, *toolsMenu_{}, *chartMenu_{}, *helpMenu_{};
};

}  // namespace tv::ui
