#pragma once
// Dialogs as wide as their title: a window manager cuts a title wider than its window in the
// middle ("Пароль а…стратора"), and a dialog laid out for a short form is narrower than its title.
#include <QObject>

class QApplication;

namespace tv::ui {

// Room the window manager takes beside the title text: the icon, the buttons, the margins.
inline constexpr int kTitleDecorationWidth = 150;

// Widens every dialog, when it is shown, to its title plus the decorations, never beyond the
// available screen; a user's resizing afterwards is left alone.
class TitleFitter : public QObject {
  public:
    explicit TitleFitter(QObject* parent) : QObject(parent) {}

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// Installs one TitleFitter on the application.
void FitDialogsToTheirTitles(QApplication& app);

}  // namespace tv::ui
