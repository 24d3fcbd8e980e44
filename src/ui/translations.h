#pragma once
// Qt's own dialogs and controls in Russian: the buttons of message boxes ("Отмена", "Да"), the
// calendar's months and weekdays, the context menus of text fields.
class QCoreApplication;

namespace tv::ui {

// Loads Qt's Russian translations and makes Russian the default locale. False when the
// translations are not installed (the texts then stay English).
bool InstallRussian(QCoreApplication& app);

}  // namespace tv::ui
