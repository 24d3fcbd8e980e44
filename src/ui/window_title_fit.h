#pragma once
// Dialogs as wide as their title: a window manager cuts a title wider than its window in the
// middle ("Пароль а…стратора"), and a dialog laid out for a short form is narrower than its title.
#include <QObject>

class QApplication;
class QWidget;

namespace tv::ui {

// Room the window manager takes beside the title text: the icon, the buttons, the margins.
inline constexpr int kTitleDecorationWidth = 150;

// Widens every dialog, when it is shown, to its title plus the decorations, never beyond the
// available screen; a user's resizing afterwards is left alone.
// The width a window needs for its whole title in the title bar, within the screen and the
// window's maximum; 0 without a title.
int WidthForTitle(const QWidget& window);

class TitleFitter : public QObject {
  public:
    explicit TitleFitter(QObject* parent) : QObject(parent) {}

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// Installs one TitleFitter on the application.
void FitDialogsToTheirTitles(QApplication& app);

}  // namespace tv::ui
